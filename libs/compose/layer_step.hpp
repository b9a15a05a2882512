#pragma once
// The layer compositing step: one base layer and the run of layers clipped
// to it, drawn onto a destination buffer with clipping, knockout, adjustment
// layers, pass-through and isolated groups, effects, split shape layers and
// plain pixel layers, then channel restriction and blend-if.

#include <span>

#include "libs/compose/buffer.hpp"

namespace marblewick_doc {
struct Layer;
}

namespace marblewick_compose {

struct Ctx;

// Composites `layer` and its clipped run onto `dst`. `knockout` is the
// buffer a knocking-out layer shows through (over dst's rectangle), or null.
void composite_layer(const marblewick_doc::Layer& layer,
                     std::span<const marblewick_doc::Layer> clipped, Buffer& dst, const Ctx& ctx,
                     const Buffer* knockout, bool top_level, bool isolated);

// The layer itself by its kind, with its clipped run, effects and masks, but
// without knockout, channel restriction or blend-if.
void composite_layer_plain(const marblewick_doc::Layer& layer,
                           std::span<const marblewick_doc::Layer> clipped, Buffer& dst,
                           const Ctx& ctx, bool isolated);

// Draws a clipped layer onto its base as if the base were opaque; the base's
// alpha never changes.
void composite_atop(const marblewick_doc::Layer& layer, Buffer& base, const Ctx& ctx);

}  // namespace marblewick_compose
