#pragma once
// The walk over a list of sibling layers, bottom first, that every composite
// is built from: it forms clipping groups, picks each base layer's knockout
// target, hands each group to the compositing step and keeps 8- and 16-bit
// documents at their sample precision after adjustment layers. Artboards are
// composited over their background and clipped to their rectangle.

#include <span>

#include "libs/compose/buffer.hpp"

namespace marblewick_doc {
struct Layer;
}
namespace marblewick_doc::comps {
struct Artboard;
}

namespace marblewick_compose {

struct Ctx;

// Composites `layers` (bottom first) onto `dst` in place. `top_level` is set
// for a document's own layer list and a layer rendered alone; `isolated` when
// the list is drawn into a fresh transparent buffer.
void composite_stack_at(std::span<const marblewick_doc::Layer> layers, Buffer& dst,
                        const Ctx& ctx, bool top_level, bool isolated);

// What a deep knockout reveals over `rect`: transparency (a Multichannel
// document's ink image) with the document's background layer composited
// alone.
Buffer deep_knockout_target(const Ctx& ctx, const marblewick_geom::Rect& rect);

// Composites an artboard group (with the layers clipped to it) over its
// background, inside the artboard's rectangle only.
void composite_artboard(const marblewick_doc::Layer& group,
                        const marblewick_doc::comps::Artboard& artboard,
                        std::span<const marblewick_doc::Layer> clipped, Buffer& dst,
                        const Ctx& ctx, bool isolated);

}  // namespace marblewick_compose
