// Gradient layout over a fill frame. The snapping runs in 64 bits so the
// snapped ends are exact pixel corners; the handles run in 32 bits as the
// tools draw them.

#include "libs/compose/fill_layout.hpp"

#include "libs/vector/paint.hpp"

#include <cmath>
#include <numbers>
#include <variant>

namespace marblewick_compose::fill_layout {
namespace {

namespace doc_fx = marblewick_doc::effects;

enum class Family { LinearLike, Reflected, RadialLike };

Family family(const doc_fx::GradientStyle& style) {
  if (std::holds_alternative<doc_fx::LinearStyle>(style) ||
      std::holds_alternative<doc_fx::NoiseStyle>(style)) {
    return Family::LinearLike;
  }
  if (std::holds_alternative<doc_fx::ReflectedStyle>(style)) return Family::Reflected;
  return Family::RadialLike;
}

// A frame side: its length when positive, else 1.
template <class F>
F side(std::int32_t lo, std::int32_t hi) {
  return hi > lo ? static_cast<F>(std::int64_t{hi} - lo) : F{1};
}

// The chord through the frame's centre along an angle (radians).
template <class F>
F chord(F w, F h, F theta) {
  return std::fmin(w / std::fmax(std::fabs(std::cos(theta)), F(0.000001)),
                   h / std::fmax(std::fabs(std::sin(theta)), F(0.000001)));
}

}  // namespace

Layout gradient_layout(const doc_fx::GradientStyle& style, const marblewick_geom::Rect& frame,
                       float angle, float scale, std::pair<float, float> offset) {
  // The same snapping as a shape's gradient paint, over the integer frame.
  const marblewick_vector::Box box{double(frame.x0), double(frame.y0), double(frame.x1),
                                   double(frame.y1)};
  const marblewick_vector::GradientPlacement placed =
      marblewick_vector::pixel_aligned(style, box, {angle, scale, offset});
  return {placed.angle, placed.scale, placed.offset.first, placed.offset.second};
}

Handles handles(const doc_fx::GradientStyle& style, const marblewick_geom::Rect& frame,
                float angle, float scale, std::pair<float, float> offset) {
  const float theta = angle * 0.017453292f;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float w = side<float>(frame.x0, frame.x1);
  const float h = side<float>(frame.y0, frame.y1);
  const float cx = static_cast<float>(frame.x0) + w / 2.0f + offset.first * w;
  const float cy = static_cast<float>(frame.y0) + h / 2.0f + offset.second * h;
  const float k = std::fmax(scale, 0.001f);

  switch (family(style)) {
    case Family::RadialLike: {
      const float r = k * std::fmax(std::hypot(w * c, h * s), 1.0f) * 0.5f;
      return {cx, cy, cx + r * c, cy - r * s};
    }
    case Family::LinearLike: {
      const float half = k * std::fmax(chord(w, h, theta), 1.0f) / 2.0f;
      return {cx - half * c, cy + half * s, cx + half * c, cy - half * s};
    }
    case Family::Reflected: {
      const float r = k * std::fmax(chord(w, h, theta), 1.0f) * 0.5f;
      return {cx, cy, cx + r * c, cy - r * s};
    }
  }
  return {cx, cy, cx, cy};
}

std::optional<Handles> fill_handles(const marblewick_doc::Fill& fill,
                                    const marblewick_geom::Rect& frame) {
  const auto* g = std::get_if<marblewick_doc::Fill::Gradient>(&fill.value);
  if (g == nullptr) return std::nullopt;
  return handles(g->style, frame, g->angle, g->scale, g->offset);
}

Layout from_handles(const doc_fx::GradientStyle& style, const Handles& points,
                    const marblewick_geom::Rect& frame, float current_angle) {
  const float dx = points.end_x - points.start_x;
  const float dy = points.end_y - points.start_y;
  const float l = std::hypot(dx, dy);
  const float angle = l > 0.0001f ? std::atan2(-dy, dx) * 57.29578f : current_angle;

  const float theta = angle * 0.017453292f;
  const float w = side<float>(frame.x0, frame.x1);
  const float h = side<float>(frame.y0, frame.y1);
  const Family fam = family(style);
  float reference = 1.0f;
  switch (fam) {
    case Family::RadialLike:
      reference = std::fmax(std::hypot(w * std::cos(theta), h * std::sin(theta)), 1.0f) * 0.5f;
      break;
    case Family::LinearLike: reference = std::fmax(chord(w, h, theta), 1.0f); break;
    case Family::Reflected: reference = std::fmax(chord(w, h, theta), 1.0f) * 0.5f; break;
  }
  const float scale = std::fmax(l, 0.5f) / reference;

  const bool mid = fam == Family::LinearLike;
  const float centre_x = mid ? (points.start_x + points.end_x) / 2.0f : points.start_x;
  const float centre_y = mid ? (points.start_y + points.end_y) / 2.0f : points.start_y;
  return {angle, scale, (centre_x - static_cast<float>(frame.x0) - w / 2.0f) / w,
          (centre_y - static_cast<float>(frame.y0) - h / 2.0f) / h};
}

}  // namespace marblewick_compose::fill_layout
