#include "libs/text/optical/profile.hpp"

#include "libs/text/fonts/face.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marblewick_text::optical {

double band_height(std::size_t i) { return (static_cast<double>(i) + 0.5) * 1.25 / 48.0 - 0.25; }

void Flatten::move_to(float x, float y) {
  sx_ = cx_ = x;
  sy_ = cy_ = y;
}

void Flatten::line_to(float x, float y) {
  segments_.push_back({cx_, cy_, x, y});
  cx_ = x;
  cy_ = y;
}

void Flatten::quad_to(float qx, float qy, float x, float y) {
  const float x0 = cx_, y0 = cy_;
  for (int i = 1; i <= 8; ++i) {
    if (i == 8) {
      line_to(x, y);
      break;
    }
    const float t = static_cast<float>(i) / 8.0f, u = 1.0f - t;
    line_to(u * u * x0 + 2.0f * t * u * qx + t * t * x, u * u * y0 + 2.0f * t * u * qy + t * t * y);
  }
}

void Flatten::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  const float x0 = cx_, y0 = cy_;
  for (int i = 1; i <= 12; ++i) {
    const float t = static_cast<float>(i) / 12.0f, u = 1.0f - t;
    const float w0 = u * u * u, w1 = 3.0f * t * u * u, w2 = 3.0f * t * t * u, w3 = t * t * t;
    line_to(w0 * x0 + w1 * c1x + w2 * c2x + w3 * x, w0 * y0 + w1 * c1y + w2 * c2y + w3 * y);
  }
}

void Flatten::close() {
  if (cx_ != sx_ || cy_ != sy_) line_to(sx_, sy_);
  cx_ = sx_;
  cy_ = sy_;
}

std::optional<Profile> profile(const fonts::FaceRef& font, std::span<const std::int16_t> coords,
                               std::uint32_t glyph) {
  const auto face = fonts::Face::open(font, coords);
  if (!face) return std::nullopt;
  const double upem = face->units_per_em();
  if (upem == 0) return std::nullopt;
  Flatten flat;
  fonts::PenOutline<Flatten> sink(flat);
  if (!face->draw(glyph, sink)) return std::nullopt;
  Profile p;
  p.advance = static_cast<float>(face->advance(glyph) / upem);
  for (std::size_t i = 0; i < kBands; ++i) {
    const double y = band_height(i) * upem;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (const auto& s : flat.segments()) {
      const bool crosses = (s.y0 <= y && y < s.y1) || (y < s.y0 && s.y1 <= y);
      if (!crosses) continue;
      const double x = (y - s.y0) * (s.x1 - s.x0) / (s.y1 - s.y0) + s.x0;
      if (std::isnan(x)) continue;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    if (std::isfinite(lo) && std::isfinite(hi)) {
      p.left[i] = static_cast<float>(lo / upem);
      p.right[i] = static_cast<float>(p.advance - hi / upem);
    }
  }
  return p;
}

}  // namespace marblewick_text::optical
