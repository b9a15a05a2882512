#include "libs/raw/saturation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "libs/base/num_cast.hpp"

namespace marblewick_raw::saturation {

namespace {

struct Levels {
  float black = 0, white = 0, range = 0;
  std::uint64_t mid = 0, top = 0;
  std::uint16_t lifted = 0;
};

// The levels, or nothing when the preconditions fail.
std::optional<Levels> levels(const sensor::Sensor& s) {
  if (!s.cfa || s.samples_per_pixel != 1 || s.linearization) return std::nullopt;
  if (s.width == 0 || s.height == 0 || s.samples.size() / s.width != s.height || s.samples.size() % s.width != 0) {
    return std::nullopt;
  }
  Levels l;
  double sum = 0;
  for (float v : s.black.pattern) sum += v;
  l.black = s.black.pattern.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(s.black.pattern.size()));
  l.white = s.white[0];
  if (!std::isfinite(l.black) || !std::isfinite(l.white) || l.black < 0 || l.white > 65535 || !(l.white > l.black)) {
    return std::nullopt;
  }
  const sensor::Area& a = s.active_area;
  if (a.x > s.width || a.width > s.width - a.x || a.y > s.height || a.height > s.height - a.y) return std::nullopt;
  l.range = l.white - l.black;
  l.mid = marblewick_base::saturating_cast<std::uint64_t>(std::ceil(l.black + 0.5f * l.range));
  l.top = marblewick_base::saturating_cast<std::uint64_t>(l.white);
  l.lifted = static_cast<std::uint16_t>(std::clamp(std::ceil(l.white), 0.0f, 65535.0f));
  if (!(l.mid + 64 < l.top)) return std::nullopt;
  return l;
}

std::uint8_t colour_at(const sensor::Cfa& cfa, std::uint64_t x, std::uint64_t y) {
  return std::min<std::uint8_t>(cfa.color_at(static_cast<std::size_t>(x), static_cast<std::size_t>(y)), 2);
}

std::array<std::optional<std::uint16_t>, 3> points(const sensor::Sensor& s, const Levels& l) {
  std::vector<std::array<std::uint32_t, 3>> hist(65536, {0, 0, 0});
  std::array<std::uint64_t, 3> totals{};
  const sensor::Area& a = s.active_area;
  for (std::uint64_t y = a.y; y < a.y + a.height; ++y) {
    for (std::uint64_t x = a.x; x < a.x + a.width; ++x) {
      const std::uint8_t c = colour_at(*s.cfa, x, y);
      ++hist[s.samples[static_cast<std::size_t>(y * s.width + x)]][c];
      ++totals[c];
    }
  }
  std::array<std::optional<std::uint16_t>, 3> out;
  for (int c = 0; c < 3; ++c) {
    std::uint64_t p = l.mid;
    std::uint32_t n = 0;
    for (std::uint64_t v = l.mid; v < l.top; ++v) {
      if (hist[v][c] >= n) {
        n = hist[v][c];
        p = v;
      }
    }
    const double need = std::max(static_cast<double>(totals[c]) * 0.0001, 100.0);
    if (n < need) continue;
    if (!(static_cast<float>(p) < l.white - 0.03f * l.range)) continue;
    std::uint64_t below = 0, near = 0, above = 0;
    for (std::uint64_t j = 0; j < p; ++j) below += hist[j][c];
    if (below < need) continue;
    for (std::uint64_t j = p >= 64 ? p - 64 : 0; j < p; ++j) near += hist[j][c];
    if (!(n >= 16 * std::max(static_cast<double>(near) / 64, 1.0))) continue;
    const std::uint64_t gap = std::max<std::uint64_t>(
        marblewick_base::saturating_cast<std::uint64_t>(std::floor(0.01f * l.range)), 1) + 1;
    for (std::uint64_t j = std::min<std::uint64_t>(p + gap, 65536); j < 65536; ++j) above += hist[j][c];
    if (!(n * 0.02 >= static_cast<double>(above))) continue;
    out[c] = static_cast<std::uint16_t>(p);
  }
  return out;
}

}  // namespace

std::array<std::optional<std::uint16_t>, 3> saturation_points(const sensor::Sensor& s) {
  const auto l = levels(s);
  if (!l) return {};
  return points(s, *l);
}

sensor::Sensor lift_clipped(sensor::Sensor s) {
  const auto l = levels(s);
  if (!l) return s;
  const auto p = points(s, *l);
  if (!p[0] && !p[1] && !p[2]) return s;
  const sensor::Area& a = s.active_area;
  for (std::uint64_t y = a.y; y < a.y + a.height; ++y) {
    for (std::uint64_t x = a.x; x < a.x + a.width; ++x) {
      const auto& point = p[colour_at(*s.cfa, x, y)];
      std::uint16_t& v = s.samples[static_cast<std::size_t>(y * s.width + x)];
      if (point && *point <= v && v < l->lifted) v = l->lifted;
    }
  }
  return s;
}

}  // namespace marblewick_raw::saturation
