#pragma once
// Whole-layer rasterisation: the drawing passes over a laid-out text (box,
// plain coverage, the eight emboldened copies), the ink rectangle, the
// deformation a layer's text takes, and the rendering of every text colour
// into one surface. Never fails: what cannot or need not be drawn is the
// empty rendering.

#include "libs/color/color.hpp"
#include "libs/doc/text/text_layer.hpp"
#include "libs/geom/affine.hpp"
#include "libs/geom/rect.hpp"
#include "libs/text/layout/text_layout.hpp"
#include "libs/text/raster/bounds.hpp"
#include "libs/text/raster/coverage.hpp"
#include "libs/text/render/rendered.hpp"
#include "libs/text/warp.hpp"

#include <cstddef>
#include <optional>

namespace marblewick_text::render {

// Which glyphs a pass draws: every glyph as drawn (emboldened ones at their
// eight offsets) for boxes; the plain glyphs and decorations; or only the
// emboldened glyphs at offset `bold_offset`.
struct GlyphSelection {
  enum class Kind : std::uint8_t { All, Plain, Bold } kind = Kind::All;
  std::size_t bold_offset = 0;
};

void draw_pass(const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
               raster::Bounds& sink, const std::optional<marblewick_color::Color>& only_color,
               const warp::Warp* deformation, GlyphSelection selection);
void draw_pass(const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
               raster::Coverage& sink, const std::optional<marblewick_color::Color>& only_color,
               const warp::Warp* deformation, GlyphSelection selection);

// The ink rectangle: the box of everything drawn, floor − 1 and ceil + 1,
// empty when nothing is finite or a side exceeds 2^28 pixels.
marblewick_geom::Rect ink_rect_warped(const layout::TextLayout& layout,
                                      const marblewick_geom::Affine& transform,
                                      const warp::Warp* deformation);

// The path frame when the text sits on a path; else a style warp over the
// lines' bounds when the layer has one and the layout a line; else none.
std::optional<warp::Warp> layout_deform(const layout::TextLayout& layout,
                                        const marblewick_doc::TextLayer& layer);

Rendered rasterize_warped(const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
                          const marblewick_color::PixelFormat& format,
                          marblewick_doc::text::AntiAlias antialias, const warp::Warp* deformation);

}  // namespace marblewick_text::render
