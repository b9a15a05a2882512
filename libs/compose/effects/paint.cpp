#include "libs/compose/effects/paint.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "libs/compose/effects/gradient_t.hpp"
#include "libs/compose/fill_layout.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/psblend.hpp"
#include "libs/compose/span.hpp"

namespace marblewick_compose::effects {

namespace fx = marblewick_doc::effects;
using marblewick_geom::Rect;

namespace {

// Where pixel i of a run laid out over `rect` stands: w = the width when
// positive, else 1.
struct Grid {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t width = 1;

  explicit Grid(const Rect& rect)
      : x0(rect.x0), y0(rect.y0), width(rect.width() > 0 ? rect.width() : 1) {}
  std::int64_t x(std::size_t i) const { return x0 + static_cast<std::int64_t>(i) % width; }
  std::int64_t y(std::size_t i) const { return y0 + static_cast<std::int64_t>(i) / width; }
};

// The shared compositing rule: for every pixel whose weight(coverage) is
// above 0, sample(i) gives the paint (straight RGB and its alpha), strength
// = weight × paint alpha.
template <class Weight, class Sample>
void paint_with(Buffer& buffer, std::span<const float> coverage, BlendMode mode, Weight weight,
                Sample sample) {
  const psblend::Flags flags = psblend::current_flags();
  const Grid grid(buffer.rect);
  const std::size_t n = std::min(buffer.pixels.size(), coverage.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float w = weight(coverage[i]);
    if (!(w > 0.0f)) continue;
    const Pixel paint = sample(i, coverage[i]);
    const float a = w * paint[3];
    Pixel& px = buffer.pixels[i];
    if (mode == BlendMode::Dissolve) {
      const float noise = dissolve_noise(static_cast<std::int32_t>(grid.x(i)),
                                         static_cast<std::int32_t>(grid.y(i)));
      if (a > noise) {
        px = psblend::composite(BlendMode::Normal, px, Pixel{paint[0], paint[1], paint[2], 1.0f},
                                1.0f, flags);
      }
    } else {
      px = psblend::composite(mode, px, Pixel{paint[0], paint[1], paint[2], a}, 1.0f, flags);
    }
  }
}

// The centre of pixel (x, y) as a gradient reads it.
float centre(std::int64_t v) { return static_cast<float>(static_cast<double>(v) + 0.5); }

void paint_gradient(Buffer& buffer, std::span<const float> coverage, const fx::Gradient& gradient,
                    const Rect& frame, const Rect& rect, float opacity, BlendMode mode) {
  if (rect.width() <= 0) return;
  const PreparedGradient prepared = PreparedGradient::new_(gradient);
  const fill_layout::Layout layout = fill_layout::gradient_layout(
      gradient.style, frame, gradient.angle, gradient.scale, gradient.offset);
  const GradientGeometry geometry(gradient.style, gradient.reverse, frame, layout.angle,
                                  layout.scale, layout.offset_x, layout.offset_y);
  const Grid grid(rect);
  paint_with(
      buffer, coverage, mode, [opacity](float c) { return c * opacity; },
      [&](std::size_t i, float) {
        return prepared.sample(geometry.at(centre(grid.x(i)), centre(grid.y(i))));
      });
}

// Linear interpolation between the stop before the first position at or
// above t and that stop; `value(k)` reads stop k.
template <class Stops, class Lerp>
auto stop_scan(const Stops& stops, float t, Lerp lerp) {
  if (stops.size() == 1 || t <= stops.front().position) return lerp(0, 0, 0.0f);
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const float p1 = stops[i].position;
    if (!(t <= p1)) continue;
    const float p0 = stops[i - 1].position;
    const float f = p1 > p0 ? (t - p0) / (p1 - p0) : 0.0f;
    return lerp(i - 1, i, f);
  }
  return lerp(stops.size() - 1, stops.size() - 1, 0.0f);  // beyond the last, or NaN
}

}  // namespace

PreparedGradient PreparedGradient::new_(const fx::Gradient& gradient) {
  PreparedGradient out;
  out.colors.reserve(gradient.stops.size());
  for (const auto& [position, color] : gradient.stops) {
    out.colors.push_back({position, color.to_rgb()});
  }
  out.opacities.reserve(gradient.opacity_stops.size());
  for (const auto& [position, opacity] : gradient.opacity_stops) {
    out.opacities.push_back({position, opacity});
  }
  return out;
}

Pixel PreparedGradient::sample(float t) const {
  Pixel out{t, t, t, 1.0f};
  if (!colors.empty()) {
    const auto rgb = stop_scan(colors, t, [&](std::size_t a, std::size_t b, float f) {
      const auto& c0 = colors[a].rgb;
      const auto& c1 = colors[b].rgb;
      if (a == b) return c0;
      return std::array<float, 3>{c0[0] + f * (c1[0] - c0[0]), c0[1] + f * (c1[1] - c0[1]),
                                  c0[2] + f * (c1[2] - c0[2])};
    });
    out = {rgb[0], rgb[1], rgb[2], 1.0f};
  }
  if (!opacities.empty()) {
    out[3] = stop_scan(opacities, t, [&](std::size_t a, std::size_t b, float f) {
      const float o0 = opacities[a].opacity;
      if (a == b) return o0;
      return o0 + f * (opacities[b].opacity - o0);
    });
  }
  return out;
}

void paint_color(Buffer& buffer, std::span<const float> coverage, const std::array<float, 3>& rgb,
                 BlendMode mode, float opacity) {
  const Pixel paint{rgb[0], rgb[1], rgb[2], 1.0f};
  paint_with(
      buffer, coverage, mode, [opacity](float c) { return c * opacity; },
      [&paint](std::size_t, float) { return paint; });
}

void paint_fx(Buffer& buffer, std::span<const float> coverage, const fx::FxPaint& paint,
              const Rect& frame, const Rect& rect, double origin_x, double origin_y,
              float opacity, BlendMode mode, const pattern::PreparedPatterns& patterns) {
  if (const auto* color = std::get_if<fx::ColorPaint>(&paint)) {
    paint_color(buffer, coverage, color->value.to_rgb(), mode, opacity);
  } else if (const auto* p = std::get_if<fx::PatternPaint>(&paint)) {
    pattern::Placement placement;
    placement.origin_x = origin_x;
    placement.origin_y = origin_y;
    placement.inverse_scale =
        std::isfinite(p->scale) && p->scale > 0.001f ? 1.0 / static_cast<double>(p->scale) : 1.0;
    paint_pattern(buffer, coverage, patterns, p->id, p->name, opacity, placement, rect, mode);
  } else if (const auto* g = std::get_if<fx::GradientPaint>(&paint)) {
    paint_gradient(buffer, coverage, g->value, frame, rect, opacity, mode);
  }
}

void paint_glow(Buffer& buffer, std::span<const float> coverage, const fx::Glow& glow,
                const Rect& frame, const Rect& rect, double origin_x, double origin_y,
                const pattern::PreparedPatterns& patterns) {
  const auto* g = std::get_if<fx::GradientPaint>(&glow.paint);
  if (g == nullptr) {
    paint_fx(buffer, coverage, glow.paint, frame, rect, origin_x, origin_y, glow.common.opacity,
             glow.common.blend, patterns);
    return;
  }
  // The strongest coverage takes the gradient's start; full strength is
  // reached at coverage range².
  float gain = 1.0f;
  if (std::isfinite(glow.range)) {
    const float k = std::clamp(glow.range, 0.01f, 1.0f);
    gain = 1.0f / (k * k);
  }
  const float opacity = glow.common.opacity;
  const PreparedGradient prepared = PreparedGradient::new_(g->value);
  paint_with(
      buffer, coverage, glow.common.blend,
      [gain, opacity](float c) { return std::min(c * gain, 1.0f) * opacity; },
      [&prepared](std::size_t, float c) {
        return prepared.sample(1.0f - std::clamp(c, 0.0f, 1.0f));
      });
}

std::shared_ptr<const pattern::Tile> paint_pattern(Buffer& buffer, std::span<const float> coverage,
                                                   const pattern::PreparedPatterns& patterns,
                                                   std::string_view id, std::string_view name,
                                                   float opacity,
                                                   const pattern::Placement& placement,
                                                   const Rect& rect, BlendMode mode) {
  std::shared_ptr<const pattern::Tile> tile = patterns.get(id, name);
  if (!tile) return nullptr;
  if (rect.width() <= 0) return tile;
  const Grid grid(rect);
  paint_with(
      buffer, coverage, mode, [opacity](float c) { return c * opacity; },
      [&](std::size_t i, float) {
        const double dx = static_cast<double>(grid.x(i)) + 0.5 - placement.origin_x;
        const double dy = static_cast<double>(grid.y(i)) + 0.5 - placement.origin_y;
        const double u = (placement.cos * dx - placement.sin * dy) * placement.inverse_scale;
        const double v = (dy * placement.cos + dx * placement.sin) * placement.inverse_scale;
        const auto s = tile->sample(u, v);
        return Pixel{s[0], s[1], s[2], s[3]};
      });
  return tile;
}

}  // namespace marblewick_compose::effects
