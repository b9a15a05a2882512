#include "libs/compose/effects/contour.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "libs/compose/adjust/tones.hpp"

namespace marblewick_compose::effects {

namespace fx = marblewick_doc::effects;

float contour_lookup(const std::vector<float>& table, float v) {
  // clamp(v, 0, 1) with NaN taken as 0, so it always indexes the table.
  const float e = (v > 0.0f ? std::min(v, 1.0f) : 0.0f) * static_cast<float>(table.size() - 1);
  const auto j = static_cast<std::size_t>(e);
  const std::size_t k = std::min(j + 1, table.size() - 1);
  return table[j] + (e - static_cast<float>(j)) * (table[k] - table[j]);
}

ContourTable contour_table(const fx::Contour& contour) {
  const auto* custom = std::get_if<fx::CustomContour>(&contour);
  if (custom == nullptr) return std::nullopt;
  return adjust::contour_curve_lut(custom->points, custom->corners);
}

ContourTable ranged_lut(const fx::Contour& contour, float range) {
  ContourTable base = contour_table(contour);
  if (!std::isfinite(range)) return base;
  const float r = std::max(range, 0.01f);
  if (r >= 0.999f) return base;
  std::vector<float> table(RANGED_LUT_SIZE);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const float x = std::min((static_cast<float>(i) / 4095.0f) / r, 1.0f);
    table[i] = base ? contour_lookup(*base, x) : x;
  }
  return table;
}

ContourTable satin_lut(const fx::Contour& contour) {
  ContourTable base = contour_table(contour);
  if (!base || base->empty()) return std::nullopt;
  const std::vector<float>& t = *base;
  const std::size_t n = t.size();
  std::vector<float> table(n);
  for (std::size_t k = 0; k < n; ++k) table[k] = std::fabs(t[n - 1 - k] - t[n - 1]);
  return table;
}

Map apply_lut(Map map, ContourTable table) {
  if (!table || table->empty()) return map;
  for (float& v : map.data) v = contour_lookup(*table, v);
  return map;
}

}  // namespace marblewick_compose::effects
