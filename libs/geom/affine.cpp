#include "libs/geom/affine.hpp"

#include "libs/base/json/define.hpp"

#include <cmath>

namespace marblewick_geom {

std::optional<Affine> Affine::inverse() const {
  const auto& [a, b, c, d, e, f] = m;
  const double det = a * d - c * b;
  if (std::fabs(det) < 1e-12) return std::nullopt;
  const double inv = 1.0 / det;
  return Affine{{d * inv, -b * inv, -c * inv, a * inv, (c * f - d * e) * inv, (b * e - a * f) * inv}};
}

}  // namespace marblewick_geom

MW_JSON_ENTRY_POINTS(marblewick_geom::Affine);
