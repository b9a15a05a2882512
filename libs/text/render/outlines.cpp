#include "libs/text/render/outlines.hpp"

#include "libs/text/fonts/face.hpp"
#include "libs/text/render/placement.hpp"

namespace marblewick_text::render {

marblewick_geom::Point Recorder::map(float x, float y) const {
  double px = glyph_.map_x(x, y), py = glyph_.map_y(x, y);
  if (warp_) {
    const auto p = warp_->apply(px, py);
    px = p.x;
    py = p.y;
  }
  return {layer_.map_x(px, py), layer_.map_y(px, py)};
}

void Recorder::move_to(float x, float y) { elements_.push_back({PathEl::Kind::MoveTo, {map(x, y)}}); }

void Recorder::line_to(float x, float y) { elements_.push_back({PathEl::Kind::LineTo, {map(x, y)}}); }

void Recorder::quad_to(float cx, float cy, float x, float y) {
  elements_.push_back({PathEl::Kind::QuadTo, {map(cx, cy), map(x, y)}});
}

void Recorder::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  elements_.push_back({PathEl::Kind::CurveTo, {map(c1x, c1y), map(c2x, c2y), map(x, y)}});
}

void Recorder::close() { elements_.push_back({PathEl::Kind::Close, {}}); }

std::vector<std::vector<PathEl>> outlines(const layout::TextLayout& layout,
                                          const marblewick_geom::Affine& transform,
                                          const warp::Warp* deformation) {
  std::vector<std::vector<PathEl>> out;
  const raster::Xform layer = to_xform(transform.m);
  const warp::PathFrame* frame = deformation ? deformation->path_frame() : nullptr;
  const warp::Warp* style_warp = deformation && !frame ? deformation : nullptr;
  for (const auto& g : layout.glyphs) {
    if (g.face >= layout.faces.size()) continue;
    const auto& gf = layout.faces[g.face];
    const auto face = fonts::Face::open(gf.font, gf.coords);
    if (!face || g.glyph >= face->glyph_count() || face->units_per_em() == 0) continue;
    const bool styled = g.style < layout.styles.size();
    raster::Xform matrix =
        styled ? glyph_matrix(layout.styles[g.style], gf, g, layout.scale)
               : raster::Xform{1.0, 0.0, 0.0, -1.0, g.x, g.y};
    if (frame) {
      const double k = gf.size / static_cast<double>(face->units_per_em());
      const marblewick_doc::text::CharStyle plain;
      const auto placed = on_path(matrix, *frame, styled ? layout.styles[g.style] : plain, g,
                                  static_cast<float>(face->advance(g.glyph) * k));
      if (!placed) continue;
      matrix = *placed;
    }
    const double k = gf.size / static_cast<double>(face->units_per_em());
    Recorder recorder(matrix.mul(raster::Xform{k, 0.0, 0.0, k, 0.0, 0.0}), layer, style_warp);
    fonts::PenOutline pen(recorder);
    if (face->draw(g.glyph, pen) && !recorder.elements().empty()) {
      out.push_back(std::move(recorder.elements()));
    }
  }
  return out;
}

}  // namespace marblewick_text::render
