// The gradient coordinate of a point. Everything is in 32-bit floats, in
// the order written here: the GPU compositor repeats these steps, and a
// gradient edge must land on the same pixel in both.

#include "libs/compose/effects/gradient_t.hpp"

#include "zelvo/zelvo-gradients/gradients.hpp"

#include <cmath>
#include <type_traits>
#include <variant>

namespace marblewick_compose::effects {
namespace {

namespace doc_fx = marblewick_doc::effects;

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float TWO_PI = 6.2831855f;

// A frame side: its length when positive, else 1.
float side(std::int32_t lo, std::int32_t hi) {
  return hi > lo ? std::fmax(static_cast<float>(std::int64_t{hi} - lo), 1.0f) : 1.0f;
}

}  // namespace

float gradient_t(const doc_fx::GradientStyle& style, bool reverse,
                 const marblewick_geom::Rect& frame, float angle, float scale, float ox, float oy,
                 float px, float py) {
  const float theta = angle * DEG_TO_RAD;
  const float c = std::cos(theta);
  const float s = std::sin(theta);

  const float w = side(frame.x0, frame.x1);
  const float h = side(frame.y0, frame.y1);
  const float cx = static_cast<float>(frame.x0) + 0.5f * w + ox * w;
  const float cy = static_cast<float>(frame.y0) + 0.5f * h + oy * h;

  const float dx = px - cx;
  const float dy = py - cy;
  const float along = dx * c - dy * s;
  const float across = dx * s + dy * c;

  const float k = std::fmax(scale, 0.001f);
  const float len = std::fmax(std::sqrt((c * w) * (c * w) + (s * h) * (s * h)), 1.0f) * k;
  const float chord =
      std::fmax(std::fmin(w / std::fmax(std::fabs(c), 1e-6f), h / std::fmax(std::fabs(s), 1e-6f)),
                1.0f) *
      k;
  const float corner = 0.5f * (c - s);
  const float half_len = 0.5f * len;

  const float t = std::visit(
      [&](const auto& st) -> float {
        using S = std::decay_t<decltype(st)>;
        if constexpr (std::is_same_v<S, doc_fx::LinearStyle> ||
                      std::is_same_v<S, doc_fx::NoiseStyle>) {
          return (along - corner) / chord + 0.5f;
        } else if constexpr (std::is_same_v<S, doc_fx::ReflectedStyle>) {
          return std::fabs((along - corner) / (0.5f * chord));
        } else if constexpr (std::is_same_v<S, doc_fx::RadialStyle>) {
          return std::sqrt(dx * dx + dy * dy) / half_len;
        } else if constexpr (std::is_same_v<S, doc_fx::AngleStyle>) {
          const float q = (theta - std::atan2(-dy, dx)) / TWO_PI;
          const float f = q - std::trunc(q);
          return f < 0.0f ? f + 1.0f : f;
        } else if constexpr (std::is_same_v<S, doc_fx::DiamondStyle>) {
          return (std::fabs(along) + std::fabs(across)) / half_len;
        } else if constexpr (std::is_same_v<S, doc_fx::EllipticalStyle>) {
          // The aspect is stored in thousandths; coordinate() clamps it to
          // 0.1..10 and gives 0 for a point or result that is not finite.
          const float aspect = static_cast<float>(st.aspect) / 1000.0f;
          return zelvo_gradients::geometry::coordinate("elliptical", along / half_len,
                                                       across / half_len, aspect, 1.0f);
        } else {
          static_assert(std::is_same_v<S, doc_fx::SpiralStyle>);
          const float turns = static_cast<float>(st.turns) / 1000.0f;
          return zelvo_gradients::geometry::coordinate("spiral", along / half_len,
                                                       across / half_len, 1.0f, turns);
        }
      },
      style);

  // NaN (a degenerate frame or point) counts as the start.
  float clamped = std::isnan(t) ? 0.0f : (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
  return reverse ? 1.0f - clamped : clamped;
}

}  // namespace marblewick_compose::effects
