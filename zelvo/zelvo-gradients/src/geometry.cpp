#include "zelvo/zelvo-gradients/src/geometry.hpp"

#include <cmath>

namespace zelvo_gradients::geometry {
namespace {

constexpr float TWO_PI = 6.2831855f;

// The fractional part keeping the argument's sign, moved into 0..1.
float wrap(float v) {
  float f = std::fmod(v, 1.0f);
  return f < 0.0f ? f + 1.0f : f;
}

float position(std::string_view shape, float x, float y, float aspect, float turns) {
  if (shape == "angle" || shape == "conic") return wrap(std::atan2(y, x) / TWO_PI);
  if (shape == "spiral") {
    float r = std::hypot(x, y);
    if (r <= 0.0000001f) return 0.0f;
    return wrap(turns * r + std::atan2(y, x) / TWO_PI);
  }
  if (shape == "radial") return std::hypot(x, y);
  if (shape == "diamond") return std::fabs(x) + std::fabs(y);
  if (shape == "reflected") return std::fabs(x);
  if (shape == "elliptical") return std::hypot(x, aspect * y);
  return x * 0.5f + 0.5f;
}

}  // namespace

float coordinate(std::string_view shape, float x, float y, float aspect, float turns) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.0f;
  aspect = std::isfinite(aspect) ? std::fmin(std::fmax(aspect, 0.1f), 10.0f) : 1.0f;
  turns = std::isfinite(turns) ? std::fmin(std::fmax(turns, -10.0f), 10.0f) : 1.0f;
  float t = position(shape, x, y, aspect, turns);
  if (!std::isfinite(t)) return 0.0f;
  return std::fmin(std::fmax(t, 0.0f), 1.0f);
}

}  // namespace zelvo_gradients::geometry
