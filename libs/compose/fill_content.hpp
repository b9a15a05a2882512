#pragma once
// Fill layers' frames and pixels, and three measurements of shape and effect
// geometry: the hard-edged frame of a soft shape, the frame a gradient
// stroke effect is laid out on, and a shape layer's fill and stroke rendered
// apart.

#include <optional>
#include <vector>

#include "libs/color/color.hpp"
#include "libs/compose/buffer.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_doc {
struct Document;
struct Fill;
struct Layer;
}  // namespace marblewick_doc
namespace marblewick_doc::pattern {
struct Pattern;
}
namespace marblewick_doc::effects {
struct StrokeFx;
}
namespace marblewick_doc::vector {
struct ShapeLayer;
}

namespace marblewick_compose {

struct Ctx;
namespace pattern {
class PreparedPatterns;
}

// The rectangle a layer's fill is laid out on: the canvas, narrowed by a
// hide-all pixel mask's content and an enabled vector mask's path (solid and
// pattern fills, and aligned gradients).
marblewick_geom::Rect fill_frame(const marblewick_doc::Layer& layer,
                                 const marblewick_geom::Rect& canvas);

// The fill's pixels over `rect`, laid out on `frame`; gradients rounded to
// `levels` when given. Never fails: a missing pattern or a failed generator
// gives transparency.
Buffer render_fill(const marblewick_doc::Fill& fill, const marblewick_geom::Rect& rect,
                   const marblewick_geom::Rect& frame, pattern::PreparedPatterns& patterns,
                   std::optional<float> levels);

// The fill rendered for export over `rect` (which is also the canvas), with
// patterns of its own and no rounding.
Buffer render_fill_content(const marblewick_doc::Layer& layer, const marblewick_doc::Fill& fill,
                           const marblewick_geom::Rect& rect,
                           std::span<const marblewick_doc::pattern::Pattern> patterns,
                           marblewick_color::ColorMode mode);

// The tight bounds of a soft shape's hard-edged pixels (its path filled and
// stroked at full density without feather) within `clip`.
std::optional<marblewick_geom::Rect> soft_shape_frame(const marblewick_doc::vector::ShapeLayer& shape,
                                                      const marblewick_color::PixelFormat& format,
                                                      const marblewick_geom::Rect& clip);

// The frame a gradient stroke effect of `layer` is laid out on: the outline
// frame of the layer's effect maps at the stroke's distance.
std::optional<marblewick_geom::Rect> stroke_frame(const marblewick_doc::Document& doc,
                                                  const marblewick_doc::Layer& layer,
                                                  const marblewick_doc::effects::StrokeFx& stroke);

// A shape layer's fill and stroke rendered apart over one rectangle, with the
// layer's mask values there.
struct SplitParts {
  Buffer fill;
  Buffer stroke;
  std::optional<std::vector<float>> mask;
};

// The split parts of a stroked shape layer over `rect`; none for other
// layers or when the shape cannot be split.
std::optional<SplitParts> split_parts(const marblewick_doc::Layer& layer,
                                      const marblewick_geom::Rect& rect, const Ctx& ctx);

}  // namespace marblewick_compose
