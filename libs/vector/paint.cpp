#include "libs/vector/paint.hpp"

#include "libs/base/num_cast.hpp"
#include "libs/color/dither.hpp"
#include "zelvo/zelvo-gradients/gradients.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace marblewick_vector {

namespace {

using marblewick_doc::effects::GradientStyle;
namespace fx = marblewick_doc::effects;

constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;
constexpr double TAU = 6.283185307179586;

// The larger of a and b; a when b is not a number.
double max_or_first(double a, double b) { return b > a ? b : a; }
// The smaller of a and b; a when b is not a number.
double min_or_first(double a, double b) { return b < a ? b : a; }

// A key whose unsigned order is the IEEE total order of the float:
// negative NaN, -inf .. -0, +0 .. +inf, positive NaN.
std::uint32_t total_order_key(float f) {
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

template <class Stop>
void sort_by_position(std::vector<Stop>& stops) {
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
    return total_order_key(a.position) < total_order_key(b.position);
  });
}

// The number of leading entries whose position is below t, by bisection.
template <class Stop>
std::size_t count_below(std::span<const Stop> stops, float t) {
  std::size_t lo = 0;
  std::size_t hi = stops.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (stops[mid].position < t) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool is_linear_like(const GradientStyle& style) {
  return std::holds_alternative<fx::LinearStyle>(style) ||
         std::holds_alternative<fx::NoiseStyle>(style);
}

Paint::Geometry geometry_of(const Box& frame, const GradientPlacement& placement) {
  Paint::Geometry g;
  g.size_x = max_or_first(frame[2] - frame[0], 1.0);
  g.size_y = max_or_first(frame[3] - frame[1], 1.0);
  const double cx = frame[0] + g.size_x / 2.0;
  const double cy = frame[1] + g.size_y / 2.0;
  g.centre_x = cx + double{placement.offset.first} * g.size_x;
  g.centre_y = cy + double{placement.offset.second} * g.size_y;
  g.theta = double{placement.angle} * DEG_TO_RAD;
  g.sin = std::sin(g.theta);
  g.cos = std::cos(g.theta);
  const double k = max_or_first(double{placement.scale}, 0.001);
  const double along_x = g.size_x / max_or_first(std::abs(g.cos), 0.000001);
  const double along_y = g.size_y / max_or_first(std::abs(g.sin), 0.000001);
  g.linear = max_or_first(min_or_first(along_x, along_y), 1.0) * k;
  const double rx = g.size_x * g.cos;
  const double ry = g.size_y * g.sin;
  g.radial = max_or_first(std::sqrt(rx * rx + ry * ry), 1.0) * k;
  return g;
}

// The gradient coordinate at (x, y) before clamping; may be NaN.
double coordinate(const Paint::Gradient& gradient, double x, double y) {
  const Paint::Geometry& g = gradient.geometry;
  const double dx = x - g.centre_x;
  const double dy = y - g.centre_y;
  const double u = dx * g.cos - dy * g.sin;
  const double v = dy * g.cos + dx * g.sin;
  const double q = (g.cos - g.sin) / 2.0;
  const double half_radial = g.radial / 2.0;
  return std::visit(
      [&](const auto& style) -> double {
        using S = std::decay_t<decltype(style)>;
        if constexpr (std::is_same_v<S, fx::LinearStyle> || std::is_same_v<S, fx::NoiseStyle>) {
          return (u - q) / g.linear + 0.5;
        } else if constexpr (std::is_same_v<S, fx::ReflectedStyle>) {
          return std::abs((u - q) / (g.linear / 2.0));
        } else if constexpr (std::is_same_v<S, fx::RadialStyle>) {
          return std::hypot(dx, dy) / half_radial;
        } else if constexpr (std::is_same_v<S, fx::AngleStyle>) {
          const double a = (g.theta - std::atan2(-dy, dx)) / TAU;
          const double r = std::fmod(a, 1.0);
          return r < 0.0 ? r + 1.0 : r;
        } else if constexpr (std::is_same_v<S, fx::DiamondStyle>) {
          return (std::abs(u) + std::abs(v)) / half_radial;
        } else if constexpr (std::is_same_v<S, fx::EllipticalStyle>) {
          const float up = static_cast<float>(u / half_radial);
          const float vp = static_cast<float>(v / half_radial);
          if (!std::isfinite(up) || !std::isfinite(vp)) return 0.0;
          float a = static_cast<float>(std::clamp<int>(style.aspect, 100, 10000)) / 1000.0f;
          a = std::clamp(a, 0.1f, 10.0f);
          const float t = std::hypot(up, vp * a);
          if (!std::isfinite(t)) return 0.0;
          return std::clamp(t, 0.0f, 1.0f);
        } else {
          static_assert(std::is_same_v<S, fx::SpiralStyle>);
          const float up = static_cast<float>(u / half_radial);
          const float vp = static_cast<float>(v / half_radial);
          const float turns =
              static_cast<float>(std::clamp<int>(style.turns, -10000, 10000)) / 1000.0f;
          return zelvo_gradients::geometry::coordinate("spiral", up, vp, 1.0f, turns);
        }
      },
      gradient.style);
}

Rgba color_at(const Paint::Gradient& gradient, float t) {
  const std::span<const Paint::ColorStop> stops = gradient.stops;
  if (stops.empty()) return {0.0f, 0.0f, 0.0f, 0.0f};
  if (t <= stops.front().position) return stops.front().color;
  const std::size_t g = count_below(stops, t);
  // g == 0 only when NaN positions upset the bisection: the first colour.
  if (g == 0) return stops.front().color;
  if (g == stops.size()) return stops.back().color;
  const Paint::ColorStop& s0 = stops[g - 1];
  const Paint::ColorStop& s1 = stops[g];
  float f = s1.position > s0.position ? (t - s0.position) / (s1.position - s0.position) : 0.0f;
  float mu = g - 1 < gradient.midpoints.size() ? gradient.midpoints[g - 1] : 0.5f;
  mu = std::isnan(mu) ? 0.5f : std::clamp(mu, 0.05f, 0.95f);
  if (std::abs(mu - 0.5f) >= 0.000001f) {
    f = f <= mu ? f * 0.5f / mu : 0.5f + (f - mu) * 0.5f / (1.0f - mu);
  }
  Rgba out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = s0.color[i] + (s1.color[i] - s0.color[i]) * f;
  return out;
}

float opacity_at(const Paint::Gradient& gradient, float t) {
  const std::span<const Paint::OpacityStop> stops = gradient.opacity_stops;
  if (t <= stops.front().position) return stops.front().opacity;
  const std::size_t g = count_below(stops, t);
  if (g == 0) return stops.front().opacity;
  if (g == stops.size()) return stops.back().opacity;
  const Paint::OpacityStop& s0 = stops[g - 1];
  const Paint::OpacityStop& s1 = stops[g];
  const float f =
      s1.position > s0.position ? (t - s0.position) / (s1.position - s0.position) : 0.0f;
  return s0.opacity + (s1.opacity - s0.opacity) * f;
}

Rgba gradient_at(const Paint::Gradient& gradient, double x, double y) {
  double t = coordinate(gradient, x, y);
  // A NaN coordinate (a non-finite point or frame) paints the start.
  t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
  if (gradient.reverse) t = 1.0 - t;
  const float tf = static_cast<float>(t);
  Rgba c = color_at(gradient, tf);
  if (!gradient.opacity_stops.empty()) c[3] = opacity_at(gradient, tf) * c[3];
  if (gradient.dither) {
    const float n = marblewick_color::dither_noise(
        marblewick_base::saturating_cast<std::int32_t>(std::floor(x)),
        marblewick_base::saturating_cast<std::int32_t>(std::floor(y)));
    for (std::size_t i = 0; i < 3; ++i) c[i] = std::clamp(c[i] + n, 0.0f, 1.0f);
  }
  return c;
}

Rgba rgba_of(const marblewick_color::Color& color) {
  const auto rgb = color.to_rgb();
  return {rgb[0], rgb[1], rgb[2], color.alpha};
}

}  // namespace

GradientPlacement pixel_aligned(const GradientStyle& style, const Box& frame,
                                GradientPlacement placement) {
  const bool reflected = std::holds_alternative<fx::ReflectedStyle>(style);
  if (!reflected && !is_linear_like(style)) return placement;
  if (!std::isfinite(placement.offset.first) || !std::isfinite(placement.offset.second) ||
      !std::isfinite(placement.angle) || !std::isfinite(placement.scale)) {
    return placement;
  }
  const Paint::Geometry g = geometry_of(frame, placement);
  const double h = g.linear / 2.0;
  const double ex = g.cos;
  const double ey = -g.sin;
  const double end_x = std::floor(g.centre_x + h * ex + 0.0001);
  const double end_y = std::floor(g.centre_y + h * ey + 0.0001);
  double start_x = g.centre_x;
  double start_y = g.centre_y;
  double mid_x = g.centre_x;
  double mid_y = g.centre_y;
  if (!reflected) {
    start_x = std::floor(g.centre_x - h * ex + 0.0001);
    start_y = std::floor(g.centre_y - h * ey + 0.0001);
    mid_x = (start_x + end_x) / 2.0;
    mid_y = (start_y + end_y) / 2.0;
  }
  const double delta_x = end_x - start_x;
  const double delta_y = end_y - start_y;
  double b = std::hypot(delta_x, delta_y);
  if (b < 0.5) return placement;
  const double phi = std::atan2(-delta_y, delta_x);
  if (reflected) b *= 2.0;
  const double l2 =
      max_or_first(min_or_first(g.size_x / max_or_first(std::abs(std::cos(phi)), 0.000001),
                                g.size_y / max_or_first(std::abs(std::sin(phi)), 0.000001)),
                   1.0);
  GradientPlacement out;
  out.offset = {
      static_cast<float>(double{placement.offset.first} + (mid_x - g.centre_x) / g.size_x),
      static_cast<float>(double{placement.offset.second} + (mid_y - g.centre_y) / g.size_y)};
  out.angle = static_cast<float>(phi * RAD_TO_DEG);
  out.scale = static_cast<float>(b / l2);
  return out;
}

Paint Paint::from_fill(const marblewick_doc::Fill& fill, const Box& bounds, const Box& area) {
  using marblewick_doc::Fill;
  if (const auto* solid = std::get_if<Fill::Solid>(&fill.value)) {
    return {Solid{rgba_of(solid->value)}};
  }
  const auto* source = std::get_if<Fill::Gradient>(&fill.value);
  if (source == nullptr) return {None{}};

  Gradient g;
  g.stops.reserve(source->stops.size());
  for (const auto& [position, color] : source->stops) g.stops.push_back({position, rgba_of(color)});
  sort_by_position(g.stops);
  g.opacity_stops.reserve(source->opacity_stops.size());
  for (const auto& [position, opacity] : source->opacity_stops) {
    g.opacity_stops.push_back({position, opacity});
  }
  sort_by_position(g.opacity_stops);
  g.midpoints = source->midpoints;
  g.style = source->style;
  g.frame = source->align ? bounds : area;
  g.reverse = source->reverse;
  g.dither = source->dither;
  g.placement = pixel_aligned(g.style, g.frame, {source->angle, source->scale, source->offset});
  g.geometry = geometry_of(g.frame, g.placement);
  return {std::move(g)};
}

Rgba Paint::at(double x, double y) const {
  return std::visit(
      [&](const auto& paint) -> Rgba {
        using P = std::decay_t<decltype(paint)>;
        if constexpr (std::is_same_v<P, None>) {
          return {0.0f, 0.0f, 0.0f, 0.0f};
        } else if constexpr (std::is_same_v<P, Solid>) {
          return paint.color;
        } else {
          return gradient_at(paint, x, y);
        }
      },
      value);
}

}  // namespace marblewick_vector
