#include "libs/text/render/rasterize.hpp"

#include "libs/base/memory.hpp"
#include "libs/base/parallel.hpp"
#include "libs/raster/pixel.hpp"
#include "libs/text/fonts/face.hpp"
#include "libs/text/render/kernels.hpp"
#include "libs/text/render/placement.hpp"
#include "libs/text/render/zv_text.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <tuple>

namespace marblewick_text::render {

namespace {

using marblewick_geom::Rect;

constexpr std::int64_t kMaxInkPixels = std::int64_t{1} << 28;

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

double det(const raster::Xform& m) { return m.a * m.d - m.b * m.c; }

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

template <class Sink>
void draw_pass_impl(const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
                    Sink& sink, const std::optional<marblewick_color::Color>& only_color,
                    const warp::Warp* deformation, GlyphSelection selection) {
  const raster::Xform layer = to_xform(transform.m);
  const warp::PathFrame* frame = deformation ? deformation->path_frame() : nullptr;
  const warp::Warp* style_warp = deformation && !frame ? deformation : nullptr;
  // Decorations wind negatively in layout space undeformed, positively
  // when drawn through the warp sink; glyphs are made to match.
  const int decoration_sign = deformation ? 1 : -1;
  Windings windings;
  Reversed<Sink> reversed{sink};
  for (const auto& g : layout.glyphs) {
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
  if (selection.kind == GlyphSelection::Kind::Bold) return;
  for (const auto& d : layout.decorations) {
    if (d.style >= layout.styles.size()) continue;
    if (only_color && !(layout.styles[d.style].color == *only_color)) continue;
    draw_decoration(d, layer, deformation, sink);
  }
}

// floor − 1 and ceil + 1 of a box, clamped to 32-bit integers; empty when
// not finite, not positive or larger than 2^28 on a side.
Rect widen(const std::optional<raster::Box>& box) {
  if (!box) return {};
  const auto clamp32 = [](double v) {
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
  };
  const Rect r{clamp32(std::floor(box->min_x) - 1.0), clamp32(std::floor(box->min_y) - 1.0),
               clamp32(std::ceil(box->max_x) + 1.0), clamp32(std::ceil(box->max_y) + 1.0)};
  const std::int64_t w = std::int64_t{r.x1} - r.x0, h = std::int64_t{r.y1} - r.y0;
  if (w <= 0 || h <= 0 || w > kMaxInkPixels || h > kMaxInkPixels) return {};
  return r;
}

Rendered empty(const marblewick_color::PixelFormat& format) {
  return {Rect{}, marblewick_raster::Surface::new_(format)};
}

}  // namespace

void draw_pass(const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
               raster::Bounds& sink, const std::optional<marblewick_color::Color>& only_color,
               const warp::Warp* deformation, GlyphSelection selection) {
  draw_pass_impl(layout, transform, sink, only_color, deformation, selection);
}

void draw_pass(const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
               raster::Coverage& sink, const std::optional<marblewick_color::Color>& only_color,
               const warp::Warp* deformation, GlyphSelection selection) {
  draw_pass_impl(layout, transform, sink, only_color, deformation, selection);
}

Rect ink_rect_warped(const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
                     const warp::Warp* deformation) {
  raster::Bounds bounds;
  draw_pass(layout, transform, bounds, std::nullopt, deformation, {});
  return widen(bounds.box());
}

std::optional<warp::Warp> layout_deform(const layout::TextLayout& layout,
                                        const marblewick_doc::TextLayer& layer) {
  if (const auto* path = std::get_if<marblewick_doc::text::PathText>(&layer.shape)) {
    if (auto w = warp::Warp::on_path(*path)) return w;
  }
  if (!layer.warp || layout.lines.empty()) return std::nullopt;
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& l : layout.lines) {
    x0 = std::min(x0, l.x0);
    x1 = std::max(x1, l.x1);
    y0 = std::min(y0, l.baseline - l.ascent);
    y1 = std::max(y1, l.baseline + l.descent);
  }
  return warp::Warp::new_(*layer.warp, x0, y0, x1, y1);
}

Rendered rasterize_warped(const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
                          const marblewick_color::PixelFormat& format,
                          marblewick_doc::text::AntiAlias antialias, const warp::Warp* deformation) {
  const Rect ink = ink_rect_warped(layout, transform, deformation);
  const std::int64_t width = std::int64_t{ink.x1} - ink.x0, height = std::int64_t{ink.y1} - ink.y0;
  if (width <= 0 || height <= 0 || width * height > kMaxInkPixels) return empty(format);

  std::vector<ZvTextColor> passes;
  for (const auto& g : layout.glyphs) {
    if (g.style >= layout.styles.size() || g.face >= layout.faces.size()) continue;
    const auto& style = layout.styles[g.style];
    if (!(style.color.alpha > 0.0f) || !std::isfinite(style.color.alpha)) continue;
    const auto& gf = layout.faces[g.face];
    const auto face = fonts::Face::open(gf.font, gf.coords);
    if (!face || g.glyph >= face->glyph_count()) continue;
    (void)zv_text_record(passes, style.color, emboldened(style, gf));
  }
  for (const auto& d : layout.decorations) {
    if (d.style >= layout.styles.size()) continue;
    const auto& color = layout.styles[d.style].color;
    if (!(color.alpha > 0.0f) || !std::isfinite(color.alpha)) continue;
    (void)zv_text_record(passes, color, false);
  }
  if (passes.empty()) return empty(format);

  const std::size_t nc = marblewick_color::channels(format.mode);
  const std::uint64_t pixels = static_cast<std::uint64_t>(width * height);
  const bool any_bold = std::any_of(passes.begin(), passes.end(), [](auto& p) { return p.bold; });
  const std::uint64_t sample_bytes = format.sample == marblewick_color::SampleType::U8    ? 1
                                     : format.sample == marblewick_color::SampleType::U16 ? 2
                                                                                           : 4;
  const std::uint64_t estimate = pixels * (any_bold ? 12 : 8) + pixels * (nc + 1) * (4 + sample_bytes);
  if (estimate > (std::uint64_t{1} << 32) || !marblewick_base::fits_in_memory(estimate)) {
    return empty(format);
  }
  std::vector<float> buffer;
  try {
    buffer.assign(pixels * (nc + 1), 0.0f);
  } catch (const std::bad_alloc&) {
    return empty(format);
  }
  marblewick_geom::Affine raster = transform;
  raster.m[4] -= ink.x0;
  raster.m[5] -= ink.y0;
  std::uint64_t cells_total = 0;
  for (const auto& pass : passes) {
    raster::Bounds b;
    draw_pass(layout, raster, b, pass.color, deformation, {});
    Rect r = widen(b.box());
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = static_cast<std::int32_t>(std::min<std::int64_t>(r.x1, width));
    r.y1 = static_cast<std::int32_t>(std::min<std::int64_t>(r.y1, height));
    if (r.x1 <= r.x0 || r.y1 <= r.y0) continue;
    const std::uint64_t w = static_cast<std::uint64_t>(r.x1 - r.x0);
    const std::uint64_t h = static_cast<std::uint64_t>(r.y1 - r.y0);
    cells_total += w * h * (pass.bold ? 9 : 1);
    if (cells_total > (std::uint64_t{1} << 30)) return empty(format);
    marblewick_geom::Affine local = raster;
    local.m[4] -= r.x0;
    local.m[5] -= r.y0;
    auto cov = raster::Coverage::zeroed(w, h);
    if (!cov) return empty(format);
    draw_pass(layout, local, *cov, pass.color, deformation, {GlyphSelection::Kind::Plain, 0});
    auto coverage = std::move(*cov).finish();
    if (!coverage) return empty(format);
    if (pass.bold) {
      for (std::size_t j = 0; j < 8; ++j) {
        auto copy = raster::Coverage::zeroed(w, h);
        if (!copy) return empty(format);
        draw_pass(layout, local, *copy, pass.color, deformation, {GlyphSelection::Kind::Bold, j});
        const auto more = std::move(*copy).finish();
        if (!more) return empty(format);
        for (std::size_t i = 0; i < coverage->size(); ++i) {
          if (!std::isnan((*more)[i])) (*coverage)[i] = std::max((*coverage)[i], (*more)[i]);
        }
      }
    }
    std::vector<float> channels;
    if (pass.color.mode == format.mode) {
      channels.assign(pass.color.c.begin(), pass.color.c.begin() + nc);
    } else {
      const auto rgb = pass.color.to_rgb();
      channels = marblewick_raster::from_rgba(format, {rgb[0], rgb[1], rgb[2], 1.0f});
      channels.resize(std::min(channels.size(), nc));
    }
    const float alpha = std::isnan(pass.color.alpha) ? 0.0f : std::clamp(pass.color.alpha, 0.0f, 1.0f);
    const std::size_t stride = nc + 1;
    marblewick_base::parallel_rows(0, static_cast<std::int64_t>(h), 1, [&](std::int64_t lo, std::int64_t hi) {
     for (std::int64_t y = lo; y < hi; ++y) {
      const std::size_t row = static_cast<std::size_t>(r.y0 + y) * static_cast<std::size_t>(width);
      std::span<float> pixels_row(buffer.data() + (row + static_cast<std::size_t>(r.x0)) * stride,
                                  w * stride);
      std::span<const float> cov_row(coverage->data() + static_cast<std::size_t>(y) * w, w);
      composite(pixels_row, cov_row, nc, antialias, alpha, channels);
     }
    });
  }
  const std::size_t stride = nc + 1;
  marblewick_base::parallel_for(0, static_cast<std::int64_t>(pixels), 4096,
                                [&](std::int64_t lo, std::int64_t hi) {
                                  for (std::int64_t i = lo; i < hi; ++i) {
                                    unpremultiply({buffer.data() + static_cast<std::size_t>(i) * stride, stride},
                                                  nc, format.sample);
                                  }
                                });
  Rendered out{ink, marblewick_raster::Surface::new_(format)};
  out.surface.write_region_par(ink, buffer);
  out.surface.prune();
  return out;
}

}  // namespace marblewick_text::render
