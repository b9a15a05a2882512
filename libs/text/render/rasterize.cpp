#include "libs/text/render/rasterize.hpp"

#include "libs/base/memory.hpp"
#include "libs/base/parallel.hpp"
#include "libs/raster/pixel.hpp"
#include "libs/text/fonts/face.hpp"
#include "libs/text/render/kernels.hpp"
#include "libs/text/render/draw.hpp"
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
  draw_glyphs(layout, transform, sink, only_color, deformation, selection, nullptr);
}

void draw_pass(const layout::TextLayout& layout, const marblewick_geom::Affine& transform,
               raster::Coverage& sink, const std::optional<marblewick_color::Color>& only_color,
               const warp::Warp* deformation, GlyphSelection selection) {
  draw_glyphs(layout, transform, sink, only_color, deformation, selection, nullptr);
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
