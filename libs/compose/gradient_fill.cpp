// Gradient fills as pixels: ramp preparation (sorting, conversion), ramp
// evaluation, and the row loop shared by the RGB and CMYK renders.

#include "libs/compose/gradient_fill.hpp"

#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "libs/color/dither.hpp"
#include "libs/compose/buffer.hpp"
#include "libs/compose/effects/gradient_t.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace marblewick_compose::gradient_fill {
namespace {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_geom::Rect;

// A signed key whose order is the IEEE total order of the float: negative
// values (NaN included) have every bit but the sign flipped.
std::int32_t total_order_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

template <class Pair>
void sort_by_position(std::vector<Pair>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Pair& a, const Pair& b) {
    return total_order_key(a.first) < total_order_key(b.first);
  });
}

// The segment's bend: positions below the midpoint stretch over the first
// half of the interpolation, the rest over the second.
float bend(float f, float midpoint) {
  const float m = midpoint < 0.05f ? 0.05f : (midpoint > 0.95f ? 0.95f : midpoint);
  if (!(std::fabs(m - 0.5f) >= 0.000001f)) return f;
  return f <= m ? f * 0.5f / m : (f - m) * 0.5f / (1.0f - m) + 0.5f;
}

// Linear opacity at t; opacity stops have no midpoints.
float opacity_at(const std::vector<std::pair<float, float>>& stops, float t) {
  if (stops.empty()) return 1.0f;
  if (t <= stops.front().first) return stops.front().second;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const auto [p1, o1] = stops[i];
    if (p1 >= t) {
      const auto [p0, o0] = stops[i - 1];
      const float f = p1 > p0 ? (t - p0) / (p1 - p0) : 0.0f;
      return o0 + (o1 - o0) * f;
    }
  }
  return stops.back().second;
}

// Clamped to 0..1, NaN to 0.
float unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

template <std::size_t N>
std::optional<Ramp<N>> Ramp<N>::with_colors(
    const marblewick_doc::Fill& fill,
    marblewick_base::FunctionRef<std::array<float, N - 1>(const Color&)> convert) {
  const auto* g = std::get_if<marblewick_doc::Fill::Gradient>(&fill.value);
  if (g == nullptr) return std::nullopt;
  Ramp ramp;
  ramp.stops.reserve(g->stops.size());
  for (const auto& [position, color] : g->stops) {
    const std::array<float, N - 1> channels = convert(color);
    Values values{};
    std::copy(channels.begin(), channels.end(), values.begin());
    values[N - 1] = color.alpha;
    ramp.stops.emplace_back(position, values);
  }
  sort_by_position(ramp.stops);
  ramp.opacity_stops.assign(g->opacity_stops.begin(), g->opacity_stops.end());
  sort_by_position(ramp.opacity_stops);
  ramp.midpoints = g->midpoints;
  return ramp;
}

template <std::size_t N>
std::optional<Ramp<N>> Ramp<N>::new_(const marblewick_doc::Fill& fill)
  requires(N == 4)
{
  return with_colors(fill, [](const Color& c) { return c.to_rgb(); });
}

template <std::size_t N>
typename Ramp<N>::Values Ramp<N>::evaluate(float t) const {
  if (stops.empty()) return Values{};
  Values out = stops.back().second;
  if (t <= stops.front().first) {
    out = stops.front().second;
  } else {
    for (std::size_t i = 1; i < stops.size(); ++i) {
      const auto& [p1, c1] = stops[i];
      if (p1 >= t) {
        const auto& [p0, c0] = stops[i - 1];
        const std::size_t segment = i - 1;
        float f = p1 > p0 ? (t - p0) / (p1 - p0) : 0.0f;
        f = bend(f, segment < midpoints.size() ? midpoints[segment] : 0.5f);
        for (std::size_t k = 0; k < N; ++k) out[k] = c0[k] + (c1[k] - c0[k]) * f;
        break;
      }
    }
  }
  out[N - 1] *= opacity_at(opacity_stops, t);
  return out;
}

template struct Ramp<4>;
template struct Ramp<5>;

template <std::size_t N>
void render_ramp(std::span<float> pixels, const Rect& rect, const Rect& frame,
                 const marblewick_doc::effects::GradientStyle& style, bool reverse,
                 const fill_layout::Layout& layout, const Ramp<N>& ramp, bool dither,
                 std::optional<float> levels) {
  if (rect.is_empty()) return;
  const auto width = static_cast<std::size_t>(rect.width());
  if (pixels.size() / N / width != static_cast<std::size_t>(rect.height()) ||
      pixels.size() % (N * width) != 0) {
    MW_PANIC("render_ramp: pixel buffer does not match its rectangle");
  }
  const effects::GradientGeometry geometry(style, reverse, frame, layout.angle, layout.scale,
                                           layout.offset_x, layout.offset_y);
  marblewick_base::parallel_rows(rect.y0, rect.y1, 1, [&](std::int64_t y_lo, std::int64_t y_hi) {
    for (std::int64_t row = y_lo; row < y_hi; ++row) {
      const auto y = static_cast<std::int32_t>(row);
      const auto py = static_cast<float>(static_cast<double>(y) + 0.5);
      float* px_out = pixels.data() + static_cast<std::size_t>(row - rect.y0) * width * N;
      for (std::size_t i = 0; i < width; ++i, px_out += N) {
        const auto x = static_cast<std::int32_t>(rect.x0 + static_cast<std::int64_t>(i));
        const float t = geometry.at(static_cast<float>(static_cast<double>(x) + 0.5), py);
        const typename Ramp<N>::Values v = ramp.evaluate(t);
        std::copy(v.begin(), v.end(), px_out);
        if (!dither) continue;
        const float noise = marblewick_color::dither_noise(x, y);
        for (std::size_t k = 0; k + 1 < N; ++k) {
          float c = unit(px_out[k] + noise);
          if (levels) c = std::floor(c * *levels + 0.5f) / *levels;
          px_out[k] = c;
        }
      }
    }
  });
}

template void render_ramp<4>(std::span<float>, const Rect&, const Rect&,
                             const marblewick_doc::effects::GradientStyle&, bool,
                             const fill_layout::Layout&, const Ramp<4>&, bool,
                             std::optional<float>);
template void render_ramp<5>(std::span<float>, const Rect&, const Rect&,
                             const marblewick_doc::effects::GradientStyle&, bool,
                             const fill_layout::Layout&, const Ramp<5>&, bool,
                             std::optional<float>);

Buffer render_quantized(const marblewick_doc::Fill& fill, const Rect& target, const Rect& frame,
                        std::optional<float> levels) {
  Buffer out = Buffer::transparent(target);
  const auto* g = std::get_if<marblewick_doc::Fill::Gradient>(&fill.value);
  if (g == nullptr || target.is_empty()) return out;
  const std::optional<RgbRamp> ramp = RgbRamp::new_(fill);
  const fill_layout::Layout layout =
      fill_layout::gradient_layout(g->style, frame, g->angle, g->scale, g->offset);
  static_assert(sizeof(std::array<float, 4>) == 4 * sizeof(float));
  render_ramp<4>(std::span<float>(out.pixels.data()->data(), out.pixels.size() * 4), target, frame,
                 g->style, g->reverse, layout, *ramp, g->dither, levels);
  return out;
}

std::optional<marblewick_raster::Surface> render_cmyk_fill(const marblewick_doc::Fill& fill,
                                                           const Rect& target, const Rect& frame,
                                                           marblewick_color::SampleType sample) {
  const marblewick_color::PixelFormat format{ColorMode::Cmyk, sample, true};
  if (const auto* solid = std::get_if<marblewick_doc::Fill::Solid>(&fill.value)) {
    marblewick_raster::Surface surface = marblewick_raster::Surface::new_(format);
    const Color cmyk = solid->value.in_mode(ColorMode::Cmyk);
    const std::array<float, 5> pixel{cmyk.c[0], cmyk.c[1], cmyk.c[2], cmyk.c[3], cmyk.alpha};
    if (!target.is_empty()) surface.fill_rect(target, pixel);
    return surface;
  }
  const auto* g = std::get_if<marblewick_doc::Fill::Gradient>(&fill.value);
  if (g == nullptr) return std::nullopt;

  marblewick_raster::Surface surface = marblewick_raster::Surface::new_(format);
  if (target.is_empty()) return surface;
  const std::optional<CmykRamp> ramp = CmykRamp::with_colors(fill, [](const Color& c) {
    const Color cmyk = c.in_mode(ColorMode::Cmyk);
    return std::array<float, 4>{cmyk.c[0], cmyk.c[1], cmyk.c[2], cmyk.c[3]};
  });
  const fill_layout::Layout layout =
      fill_layout::gradient_layout(g->style, frame, g->angle, g->scale, g->offset);
  std::vector<float> pixels(target.area() * 5);
  render_ramp<5>(pixels, target, frame, g->style, g->reverse, layout, *ramp, g->dither,
                 std::nullopt);
  surface.write_region(target, pixels);
  surface.prune();
  return surface;
}

}  // namespace marblewick_compose::gradient_fill
