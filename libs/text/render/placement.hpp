#pragma once
// Where every renderer of the engine puts a glyph: the glyph matrix from
// outline pixels (v up) to layout pixels (y down) with the style's scale,
// slant and baseline shift per orientation; rigid placement on a text path;
// the eight offsets of synthetic bold; and the pen set-up that draws an
// outline into a sink, bent through a style warp when there is one.

#include "libs/text/fonts/face.hpp"
#include "libs/text/layout/text_layout.hpp"
#include "libs/text/raster/pen.hpp"
#include "libs/text/raster/xform.hpp"
#include "libs/text/render/sinks.hpp"
#include "libs/text/warp.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace marblewick_text::render {

// The flattening tolerance of every drawing pass.
inline constexpr double kGlyphTolerance = 0.03;

raster::Xform to_xform(const std::array<double, 6>& m);

// The glyph matrix (outline pixels to layout pixels) before path placement.
raster::Xform glyph_matrix(const marblewick_doc::text::CharStyle& style,
                           const layout::GlyphFace& face, const layout::PlacedGlyph& glyph,
                           float scale);

// The matrix on a path: centred at the glyph's point of the path and turned
// to its direction; none when the centre falls off the path. `advance` is
// the glyph's advance in pixels (counted for horizontal glyphs only).
std::optional<raster::Xform> on_path(const raster::Xform& matrix, const warp::PathFrame& frame,
                                     const marblewick_doc::text::CharStyle& style,
                                     const layout::PlacedGlyph& glyph, float advance);

// Whether the glyph is drawn as eight offset copies.
bool emboldened(const marblewick_doc::text::CharStyle& style, const layout::GlyphFace& face);
// The matrix of copy j (0..7) of an emboldened glyph of `size` pixels.
raster::Xform bold_copy(const raster::Xform& matrix, std::size_t j, float size);

// Draws the outline at `size` pixels: through a pen over `sink` with the
// layer transform after the glyph matrix, or, under a style warp, with the
// glyph matrix alone into a warp sink that applies warp and layer transform.
// False when the face has no such glyph.
template <raster::LineSink Sink>
bool draw_outline(const fonts::Face& face, std::uint32_t glyph, float size,
                  const raster::Xform& matrix, const raster::Xform& layer,
                  const warp::Warp* style_warp, Sink& sink) {
  const double units = face.units_per_em();
  if (units <= 0.0) return false;
  const double k = size / units;
  const raster::Xform outline = matrix.mul(raster::Xform{k, 0.0, 0.0, k, 0.0, 0.0});
  if (style_warp) {
    WarpSink<Sink> bent(sink, *style_warp, layer);
    raster::Pen pen(bent, outline, kGlyphTolerance);
    fonts::PenOutline outline_sink(pen);
    return face.draw(glyph, outline_sink);
  }
  raster::Pen pen(sink, layer.mul(outline), kGlyphTolerance);
  fonts::PenOutline outline_sink(pen);
  return face.draw(glyph, outline_sink);
}

}  // namespace marblewick_text::render
