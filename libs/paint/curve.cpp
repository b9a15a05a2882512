#include "libs/paint/curve.hpp"

#include "libs/base/json/define.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace marblewick_paint::curve {

namespace json = marblewick_base::json;

namespace {

// IEEE total order key of a float (so -0 sorts before +0).
std::int32_t total_order(float f) {
  const auto bits = std::bit_cast<std::int32_t>(f);
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

}  // namespace

ResponseCurve ResponseCurve::make(std::span<const std::pair<float, float>> points) {
  std::vector<std::pair<float, float>> kept;
  for (const auto& [x, y] : points) {
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    kept.emplace_back(clamp01(x), clamp01(y));
  }
  if (kept.size() < 2) return {};
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return total_order(a.first) < total_order(b.first); });
  std::vector<std::pair<float, float>> merged{kept.front()};
  for (std::size_t i = 1; i < kept.size(); ++i) {
    if (std::fabs(kept[i].first - merged.back().first) < 1e-6f) {
      merged.back().second = kept[i].second;
    } else {
      merged.push_back(kept[i]);
    }
  }
  if (merged.size() > MAX_POINTS) merged.resize(MAX_POINTS);
  if (merged.size() < 2) return {};

  ResponseCurve c;
  c.xs.fill(0.0f);
  c.ys.fill(0.0f);
  c.tangents.fill(0.0f);
  const std::size_t n = merged.size();
  c.count = static_cast<std::uint8_t>(n);
  for (std::size_t k = 0; k < n; ++k) {
    c.xs[k] = merged[k].first;
    c.ys[k] = k == 0 ? merged[k].second : std::max(merged[k].second, c.ys[k - 1]);
  }
  std::array<float, MAX_POINTS> d{};
  for (std::size_t k = 0; k + 1 < n; ++k) d[k] = (c.ys[k + 1] - c.ys[k]) / (c.xs[k + 1] - c.xs[k]);
  auto& m = c.tangents;
  m[0] = d[0];
  m[n - 1] = d[n - 2];
  for (std::size_t k = 1; k + 1 < n; ++k) m[k] = d[k - 1] * d[k] <= 0.0f ? 0.0f : (d[k - 1] + d[k]) / 2.0f;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (d[k] == 0.0f) {
      m[k] = 0.0f;
      m[k + 1] = 0.0f;
      continue;
    }
    const float a = m[k] / d[k];
    const float b = m[k + 1] / d[k];
    const float s = a * a + b * b;
    if (s > 9.0f) {
      const float t = 3.0f / std::sqrt(s);
      m[k] = t * a * d[k];
      m[k + 1] = t * b * d[k];
    }
  }
  return c;
}

float ResponseCurve::eval(float x) const {
  x = std::isnan(x) ? 0.0f : clamp01(x);
  if (count == 2 && xs[0] == 0.0f && ys[0] == 0.0f && xs[1] == 1.0f && ys[1] == 1.0f) return x;
  const std::size_t n = std::min<std::size_t>(count, MAX_POINTS);
  if (n == 0) return x;
  if (x <= xs[0]) return ys[0];
  if (x >= xs[n - 1]) return ys[n - 1];
  const auto upper = std::upper_bound(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n), x);
  std::size_t k = static_cast<std::size_t>(upper - xs.begin());
  k = k == 0 ? 0 : std::min(k - 1, n - 2);
  const float h = xs[k + 1] - xs[k];
  const float t = (x - xs[k]) / h;
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float value = ys[k] * (2 * t3 - 3 * t2 + 1) + h * tangents[k] * (t3 - 2 * t2 + t) +
                      ys[k + 1] * (3 * t2 - 2 * t3) + h * tangents[k + 1] * (t3 - t2);
  return std::min(std::max(value, ys[k]), ys[k + 1]);
}

json::Status ResponseCurve::json_read(const nlohmann::json& in, ResponseCurve& out, json::ReadMode mode) {
  std::vector<std::array<float, 2>> pairs;
  if (auto status = json::detail::read_into(in, pairs, mode); !status) return status;
  std::vector<std::pair<float, float>> points;
  points.reserve(pairs.size());
  for (const auto& p : pairs) points.emplace_back(p[0], p[1]);
  out = make(points);
  return {};
}

bool ResponseCurve::json_visit(json::Visitor& v, const ResponseCurve& curve) {
  if (!v.begin_array()) return false;
  const std::size_t n = std::min<std::size_t>(curve.count, MAX_POINTS);
  for (std::size_t k = 0; k < n; ++k) {
    if (!v.element(k) || !v.begin_array() || !v.element(0) || !v.f32(curve.xs[k]) || !v.element(1) ||
        !v.f32(curve.ys[k]) || !v.end_array()) {
      return false;
    }
  }
  return v.end_array();
}

}  // namespace marblewick_paint::curve

MW_JSON_ENTRY_POINTS(marblewick_paint::curve::ResponseCurve);
