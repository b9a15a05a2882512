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

GradientGeometry::GradientGeometry(const doc_fx::GradientStyle& style, bool reverse,
                                   const marblewick_geom::Rect& frame, float angle, float scale,
                                   float ox, float oy)
    : shape_(Shape::Linear), reverse_(reverse), aspect_(1.0f), turns_(1.0f) {
  theta_ = angle * DEG_TO_RAD;
  cos_ = std::cos(theta_);
  sin_ = std::sin(theta_);
  const float c = cos_;
  const float s = sin_;

  const float w = side(frame.x0, frame.x1);
  const float h = side(frame.y0, frame.y1);
  cx_ = static_cast<float>(frame.x0) + 0.5f * w + ox * w;
  cy_ = static_cast<float>(frame.y0) + 0.5f * h + oy * h;

  const float k = std::fmax(scale, 0.001f);
  const float len = std::fmax(std::sqrt((c * w) * (c * w) + (s * h) * (s * h)), 1.0f) * k;
  chord_ =
      std::fmax(std::fmin(w / std::fmax(std::fabs(c), 1e-6f), h / std::fmax(std::fabs(s), 1e-6f)),
                1.0f) *
      k;
  corner_ = 0.5f * (c - s);
  half_len_ = 0.5f * len;

  std::visit(
      [&](const auto& st) {
        using S = std::decay_t<decltype(st)>;
        if constexpr (std::is_same_v<S, doc_fx::LinearStyle> ||
                      std::is_same_v<S, doc_fx::NoiseStyle>) {
          shape_ = Shape::Linear;
        } else if constexpr (std::is_same_v<S, doc_fx::ReflectedStyle>) {
          shape_ = Shape::Reflected;
        } else if constexpr (std::is_same_v<S, doc_fx::RadialStyle>) {
          shape_ = Shape::Radial;
        } else if constexpr (std::is_same_v<S, doc_fx::AngleStyle>) {
          shape_ = Shape::Angle;
        } else if constexpr (std::is_same_v<S, doc_fx::DiamondStyle>) {
          shape_ = Shape::Diamond;
        } else if constexpr (std::is_same_v<S, doc_fx::EllipticalStyle>) {
          // Stored in thousandths; coordinate() clamps it to 0.1..10.
          shape_ = Shape::Elliptical;
          aspect_ = static_cast<float>(st.aspect) / 1000.0f;
        } else {
          static_assert(std::is_same_v<S, doc_fx::SpiralStyle>);
          shape_ = Shape::Spiral;
          turns_ = static_cast<float>(st.turns) / 1000.0f;
        }
      },
      style);
}

float GradientGeometry::at(float px, float py) const {
  const float dx = px - cx_;
  const float dy = py - cy_;
  const float along = dx * cos_ - dy * sin_;
  const float across = dx * sin_ + dy * cos_;

  float t = 0.0f;
  switch (shape_) {
    case Shape::Linear: t = (along - corner_) / chord_ + 0.5f; break;
    case Shape::Reflected: t = std::fabs((along - corner_) / (0.5f * chord_)); break;
    case Shape::Radial: t = std::sqrt(dx * dx + dy * dy) / half_len_; break;
    case Shape::Angle: {
      const float q = (theta_ - std::atan2(-dy, dx)) / TWO_PI;
      const float f = q - std::trunc(q);
      t = f < 0.0f ? f + 1.0f : f;
      break;
    }
    case Shape::Diamond: t = (std::fabs(along) + std::fabs(across)) / half_len_; break;
    // coordinate() gives 0 for a point or result that is not finite.
    case Shape::Elliptical:
      t = zelvo_gradients::geometry::coordinate("elliptical", along / half_len_,
                                                across / half_len_, aspect_, 1.0f);
      break;
    case Shape::Spiral:
      t = zelvo_gradients::geometry::coordinate("spiral", along / half_len_, across / half_len_,
                                                1.0f, turns_);
      break;
  }

  // NaN (a degenerate frame or point) counts as the start.
  const float clamped = std::isnan(t) ? 0.0f : (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
  return reverse_ ? 1.0f - clamped : clamped;
}

float gradient_t(const doc_fx::GradientStyle& style, bool reverse,
                 const marblewick_geom::Rect& frame, float angle, float scale, float ox, float oy,
                 float px, float py) {
  return GradientGeometry(style, reverse, frame, angle, scale, ox, oy).at(px, py);
}

}  // namespace marblewick_compose::effects
