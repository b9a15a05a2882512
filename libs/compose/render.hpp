#pragma once
// The full-resolution render of a document rectangle: the composite of every
// visible layer as RGBA floats. CMYK and Lab documents are first offered to
// the native compositors; otherwise layer effects are prepared in parallel
// and the rectangle is composited in square tiles, band by band, on the pool.

#include <cstdint>
#include <span>

#include "libs/compose/buffer.hpp"

namespace marblewick_doc {
struct Document;
struct Layer;
}  // namespace marblewick_doc

namespace marblewick_compose {

struct Ctx;

// Renders with a fresh context of its own. Over 2^30 pixels: the empty
// buffer; an empty rectangle gives a buffer over it without pixels. Band
// heights below 1 count as 1.
Buffer render_tiled(const marblewick_doc::Document& doc, const marblewick_geom::Rect& rect,
                    std::int32_t band_height);

// The render proper, with a context the caller may keep across renders of
// the same document (effect maps survive; maps cut down to a region are
// dropped when the rectangle changes).
Buffer render_tiled_with(const marblewick_doc::Document& doc, const marblewick_geom::Rect& rect,
                         std::int32_t band_height, const Ctx& ctx);

// Builds, before compositing, the effect maps of every layer whose effects
// will be drawn in `rect`: one pool task per layer when there are several.
void prepare_effects(const marblewick_doc::Document& doc,
                     std::span<const marblewick_doc::Layer> layers,
                     const marblewick_geom::Rect& rect, const Ctx& ctx);

}  // namespace marblewick_compose
