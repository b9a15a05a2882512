#include "libs/geom/affine.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/write.hpp"

#include <cmath>

namespace marblewick_geom {

std::optional<Affine> Affine::inverse() const {
  const auto& [a, b, c, d, e, f] = m;
  const double det = a * d - c * b;
  if (std::fabs(det) < 1e-12) return std::nullopt;
  const double inv = 1.0 / det;
  return Affine{{d * inv, -b * inv, -c * inv, a * inv, (c * f - d * e) * inv, (b * e - a * f) * inv}};
}

std::string Affine::to_json() const {
  return marblewick_base::json::to_text(*this, marblewick_base::json::Layout::Compact);
}

std::expected<Affine, std::string> Affine::from_json(std::string_view text) {
  return marblewick_base::json::read_text_refusing_duplicates<Affine>(text);
}

}  // namespace marblewick_geom
