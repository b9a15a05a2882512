#pragma once
// One layer rendered by itself, and the compositor's per-layer building
// blocks: the layer's own pixels with its masks applied, its mask values and
// the tone tables its Levels and Curves layers share within a render.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "libs/compose/buffer.hpp"
#include "libs/doc/adjust.hpp"

namespace marblewick_doc {
struct Document;
struct Layer;
}  // namespace marblewick_doc

namespace marblewick_compose {

struct Ctx;

// The layer composited alone onto transparency over `rect`, without a
// document (RGB, float precision). Over 2^30 pixels: the empty buffer.
Buffer render_layer(const marblewick_doc::Layer& layer, const marblewick_geom::Rect& rect);

// The same inside the document's context: its mode, profile, patterns,
// global light and tones.
Buffer render_layer_in(const marblewick_doc::Document& doc, const marblewick_doc::Layer& layer,
                       const marblewick_geom::Rect& rect);

// The layer's own pixels over `rect` with its masks applied (alpha times the
// mask value); none for an adjustment layer.
std::optional<Buffer> render_content(const marblewick_doc::Layer& layer,
                                     const marblewick_geom::Rect& rect, const Ctx& ctx);

// The layer's pixel and vector masks combined over `rect`, one value 0..1 per
// pixel, row by row; none when the layer has neither mask. Feathered masks
// come from the process-wide combined-mask cache.
std::optional<std::vector<float>> mask_vals(const marblewick_doc::Layer& layer,
                                            const marblewick_geom::Rect& rect, const Ctx& ctx);

// The Levels and Curves adjustments of the visible layers, bottom first,
// descending into visible groups while `depth` is below 64; at most
// MAX_PREPARED_TONES (16), later layers are not examined.
std::vector<const marblewick_doc::adjust::Adjustment*> prepare_tones(
    std::span<const marblewick_doc::Layer> layers, std::size_t depth);

}  // namespace marblewick_compose
