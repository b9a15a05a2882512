#pragma once
// The glyph walk every drawing pass shares: each placed glyph set by the
// placement rules and drawn with one pen, then the decoration bars. Glyphs
// are given the decorations' winding: TrueType and CFF outlines wind
// opposite ways, and coverage is min(|sum|, 1), so an underline through a
// descender of the other winding would cut a hole.

#include "libs/raster/interrupt.hpp"
#include "libs/text/fonts/face.hpp"
#include "libs/text/render/placement.hpp"
#include "libs/text/render/rasterize.hpp"

#include <map>
#include <tuple>
#include <vector>

namespace marblewick_text::render {

// Sends each segment the other way round: the glyph then winds as the
// decorations do, so overlapping ink of one colour adds up instead of
// cancelling (TrueType and CFF outlines wind opposite ways).
template <class Sink>
struct Reversed {
  Sink& inner;
  void line(double x0, double y0, double x1, double y1) { inner.line(x1, y1, x0, y0); }
};

// The signed area of a closed outline (shoelace over its segments).
struct AreaSink {
  double twice_area = 0.0;
  void line(double x0, double y0, double x1, double y1) { twice_area += x0 * y1 - x1 * y0; }
};

using WindingKey = std::tuple<std::uint64_t, std::uint32_t, std::vector<std::int16_t>, std::uint32_t>;

class Windings {
 public:
  // The sign of the glyph's outline area in font units (y up): +1, −1 or 0.
  int sign(const fonts::Face& face, const layout::GlyphFace& gf, std::uint32_t glyph) {
    WindingKey key{gf.font.blob.id(), gf.font.index, gf.coords, glyph};
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    AreaSink area;
    raster::Pen pen(area, raster::Xform::identity(), 1.0);
    fonts::PenOutline outline(pen);
    face.draw(glyph, outline);
    const int s = area.twice_area > 0 ? 1 : (area.twice_area < 0 ? -1 : 0);
    cache_.emplace(std::move(key), s);
    return s;
  }

 private:
  std::map<WindingKey, int> cache_;
};

inline double det(const raster::Xform& m) { return m.a * m.d - m.b * m.c; }

template <class Sink>
void draw_decoration(const layout::DecorationRect& d, const raster::Xform& layer,
                     const warp::Warp* deformation, Sink& sink) {
  if (deformation) {
    WarpSink<Sink> bent(sink, *deformation, layer);
    const double xs[] = {d.x0, d.x1, d.x1, d.x0, d.x0};
    const double ys[] = {d.y0, d.y0, d.y1, d.y1, d.y0};
    for (int i = 0; i < 4; ++i) bent.line(xs[i], ys[i], xs[i + 1], ys[i + 1]);
    return;
  }
  const double xs[] = {d.x0, d.x1, d.x1, d.x0};
  const double ys[] = {d.y1, d.y1, d.y0, d.y0};
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    sink.line(layer.map_x(xs[i], ys[i]), layer.map_y(xs[i], ys[i]), layer.map_x(xs[j], ys[j]),
              layer.map_y(xs[j], ys[j]));
  }
}

// Draws the selected glyphs (and, unless only emboldened copies are
// selected, the decorations) of one colour or all colours into `sink`.
// `cancelled` (may be null) is polled before every glyph; false when it
// answered true.
// `keep(item)` (glyphs numbered first, then decorations) may skip items.
struct KeepAll {
  bool operator()(std::size_t) const { return true; }
};

template <class Sink, class Keep = KeepAll>
bool draw_glyphs(const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
                 Sink& sink, const std::optional<marblewick_color::Color>& only_color,
                 const warp::Warp* deformation, GlyphSelection selection,
                 const marblewick_raster::interrupt::CancelCheck* cancelled, Keep&& keep = {}) {
  const raster::Xform layer = to_xform(transform.m);
  const warp::PathFrame* frame = deformation ? deformation->path_frame() : nullptr;
  const warp::Warp* style_warp = deformation && !frame ? deformation : nullptr;
  // Decorations wind negatively in layout space undeformed, positively
  // when drawn through the warp sink; glyphs are made to match.
  const int decoration_sign = deformation ? 1 : -1;
  Windings windings;
  Reversed<Sink> reversed{sink};
  std::size_t item = 0;
  for (const auto& g : layout.glyphs) {
    if (cancelled && (*cancelled)()) return false;
    if (!keep(item++)) continue;
    if (g.style >= layout.styles.size() || g.face >= layout.faces.size()) continue;
    const auto& style = layout.styles[g.style];
    if (only_color && !(style.color == *only_color)) continue;
    const auto& gf = layout.faces[g.face];
    const bool bold = emboldened(style, gf);
    if (selection.kind == GlyphSelection::Kind::Plain && bold) continue;
    if (selection.kind == GlyphSelection::Kind::Bold && !bold) continue;
    const auto face = fonts::Face::open(gf.font, gf.coords);
    if (!face || g.glyph >= face->glyph_count()) continue;
    raster::Xform matrix = glyph_matrix(style, gf, g, layout.scale);
    if (frame) {
      const double upem = face->units_per_em();
      const float advance =
          upem > 0 ? static_cast<float>(face->advance(g.glyph) * gf.size / upem) : 0.0f;
      const auto placed = on_path(matrix, *frame, style, g, advance);
      if (!placed) continue;
      matrix = *placed;
    }
    const int sign = windings.sign(*face, gf, g.glyph) * (det(matrix) < 0 ? -1 : 1);
    const bool flip = sign != 0 && sign != decoration_sign;
    const auto draw = [&](const raster::Xform& m) {
      if (flip) {
        draw_outline(*face, g.glyph, gf.size, m, layer, style_warp, reversed);
      } else {
        draw_outline(*face, g.glyph, gf.size, m, layer, style_warp, sink);
      }
    };
    switch (selection.kind) {
      case GlyphSelection::Kind::All:
        if (bold) {
          for (std::size_t j = 0; j < 8; ++j) draw(bold_copy(matrix, j, gf.size));
        } else {
          draw(matrix);
        }
        break;
      case GlyphSelection::Kind::Plain: draw(matrix); break;
      case GlyphSelection::Kind::Bold: draw(bold_copy(matrix, selection.bold_offset, gf.size)); break;
    }
  }
  if (selection.kind == GlyphSelection::Kind::Bold) return true;
  for (const auto& d : layout.decorations) {
    if (cancelled && (*cancelled)()) return false;
    if (!keep(item++)) continue;
    if (d.style >= layout.styles.size()) continue;
    if (only_color && !(layout.styles[d.style].color == *only_color)) continue;
    draw_decoration(d, layer, deformation, sink);
  }
  return true;
}


}  // namespace marblewick_text::render
