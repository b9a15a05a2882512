#pragma once
// Where a layer's pixels lie and what a change to it can touch, answered from
// the layer tree without rendering: its own content, its reach on the
// composite, the pixels its effects read, whether it draws nothing in a
// rectangle, the damage of an edit and whether it hides what lies below.
//
// Every answer is conservative: a rectangle may be larger than the pixels
// that change, never smaller. An absent rectangle means unbounded.

#include <optional>

#include "libs/color/color.hpp"
#include "libs/geom/rect.hpp"
#include "libs/vector/compiled_shape.hpp"

namespace marblewick_doc {
struct Document;
struct Layer;
}  // namespace marblewick_doc
namespace marblewick_doc::vector {
struct Path;
struct ShapeLayer;
}  // namespace marblewick_doc::vector

namespace marblewick_compose {

// The whole plane where a rectangle is required: −2^29 to 2^29 − 1 on both
// axes, as a compiled shape's unbounded extent.
inline constexpr marblewick_geom::Rect UNBOUNDED_RECT = marblewick_vector::UNBOUNDED_EXTENT;

// The document's rectangle (0, 0, width, height), each side limited to
// 2,147,483,647.
marblewick_geom::Rect canvas_of(const marblewick_doc::Document& doc);

// The bounds of the layer's own content; masks and effects are not included,
// except that a layer whose effects or knockout fill its transparency covers
// the canvas.
marblewick_geom::Rect layer_bounds(const marblewick_doc::Layer& layer,
                                   const marblewick_geom::Rect& canvas);

// The pixels a shape's fill and stroke can cover; none when it draws nothing.
// A fill that shows outside its path (density below 1, or an inverted path)
// covers the whole plane.
std::optional<marblewick_geom::Rect> shape_bounds(const marblewick_doc::vector::ShapeLayer& shape);

// A shape layer's path control bounds rounded down; none for other layers and
// for paths without knots.
std::optional<marblewick_geom::Rect> paint_bounds(const marblewick_doc::Layer& layer);

// The frame a layer's effects are laid out on: a shape's paint_bounds, else
// its layer_bounds.
marblewick_geom::Rect effects_frame(const marblewick_doc::Layer& layer,
                                    const marblewick_geom::Rect& canvas);

// The shape layer's path when its effects are built from the vector outline
// instead of its pixels.
const marblewick_doc::vector::Path* effect_outline(const marblewick_doc::Layer& layer);

// Whether every pixel outside the layer's stored content is transparent.
bool transparent_outside(const marblewick_doc::Layer& layer);

// The region of the composite the layer can change, effects included,
// clipped to the canvas.
std::optional<marblewick_geom::Rect> composite_bounds(const marblewick_doc::Layer& layer,
                                                      const marblewick_geom::Rect& canvas);

// The region of pixels the layer's effects are computed from.
marblewick_geom::Rect effect_source_bounds(const marblewick_doc::Layer& layer,
                                           const marblewick_geom::Rect& canvas);

// The frame outlined by the stroke effect of a plain layer whose only live
// effects are strokes; none when the layer does not qualify.
std::optional<marblewick_geom::Rect> shapeless_stroke_bounds(const marblewick_doc::Layer& layer);

// True when the layer contributes nothing inside `rect`.
bool empty_in(const marblewick_doc::Layer& layer, const marblewick_geom::Rect& rect);

// The extra region to redraw because effects laid out on a layer's frame moved
// with that frame between the two documents.
marblewick_geom::Rect relayout_damage(const marblewick_doc::Document& before,
                                      const marblewick_doc::Document& after);

// Whether the layer paints every canvas pixel fully opaque in Normal mode.
bool occludes_below(const marblewick_doc::Layer& layer, marblewick_color::ColorMode mode);

}  // namespace marblewick_compose
