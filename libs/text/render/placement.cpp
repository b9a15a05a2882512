#include "libs/text/render/placement.hpp"

#include <cmath>
#include <numbers>

namespace marblewick_text::render {

namespace {

constexpr std::array<std::array<double, 2>, 8> kBoldOffsets = {{
    {-1.0, 0.0}, {1.0, 0.0}, {0.0, -1.0}, {0.0, 1.0},
    {0.7, 0.7},  {-0.7, -0.7}, {0.7, -0.7}, {-0.7, 0.7},
}};

}  // namespace

raster::Xform to_xform(const std::array<double, 6>& m) { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }

raster::Xform glyph_matrix(const marblewick_doc::text::CharStyle& style,
                           const layout::GlyphFace& face, const layout::PlacedGlyph& glyph,
                           float scale) {
  const double sx = style.horizontal_scale > 0.0f ? style.horizontal_scale : 1.0;
  const double sy = style.vertical_scale > 0.0f ? style.vertical_scale : 1.0;
  const double angle = double{face.skew} + (style.faux_italic ? 12.0 : 0.0);
  const double t = std::tan(angle * std::numbers::pi / 180.0);
  const double shift = double{style.baseline_shift_pt} * scale;
  const double x = glyph.x, y = glyph.y;
  switch (glyph.kind) {
    case layout::GlyphKind::Upright: return {sx, 0.0, t * sy, -sy, x + shift, y};
    case layout::GlyphKind::Sideways: return {0.0, sx, sy, t * sy, x + shift, y};
    case layout::GlyphKind::Horizontal: break;
  }
  return {sx, 0.0, t * sy, -sy, x, y - shift};
}

std::optional<raster::Xform> on_path(const raster::Xform& matrix, const warp::PathFrame& frame,
                                     const marblewick_doc::text::CharStyle& style,
                                     const layout::PlacedGlyph& glyph, float advance) {
  const double sx = style.horizontal_scale > 0.0f ? style.horizontal_scale : 1.0;
  const double counted = glyph.kind == layout::GlyphKind::Horizontal ? advance : 0.0;
  const double m = sx * counted * 0.5 + glyph.x;
  const double s = frame.offset() + m;
  if (!(s >= 0.0) || s > frame.total_length()) return std::nullopt;
  const auto at = frame.at(s);
  const double dx = at.direction.x, dy = at.direction.y;
  const raster::Xform placed = raster::Xform{dx, dy, -dy, dx, at.position.x, at.position.y}.mul(
      raster::Xform::translate(-m, 0.0));
  return placed.mul(matrix);
}

bool emboldened(const marblewick_doc::text::CharStyle& style, const layout::GlyphFace& face) {
  return face.embolden || style.faux_bold;
}

raster::Xform bold_copy(const raster::Xform& matrix, std::size_t j, float size) {
  const double r = double{size} * 0.036;
  const double u = kBoldOffsets[j][0] * r, v = kBoldOffsets[j][1] * r;
  raster::Xform out = matrix;
  out.e += matrix.a * u + matrix.c * v;
  out.f += matrix.b * u + matrix.d * v;
  return out;
}

}  // namespace marblewick_text::render
