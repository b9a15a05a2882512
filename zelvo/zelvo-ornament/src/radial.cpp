#include "zelvo/zelvo-ornament/src/radial.hpp"

#include <cmath>
#include <numbers>

namespace zelvo_ornament::radial {

namespace {

// Quarter and half turns give exact 0 and ±1 (cos 90° is 6e-17, not 0).
double snap(double v) {
  constexpr double eps = 1e-14;
  if (std::abs(v) < eps) return 0.0;
  if (std::abs(std::abs(v) - 1.0) < eps) return std::copysign(1.0, v);
  return v;
}

bool usable(std::uint8_t folds, double angle) { return folds >= 2 && folds <= 32 && std::isfinite(angle); }

}  // namespace

std::vector<Direction> directions(std::uint8_t folds, bool dihedral, double angle) {
  if (!usable(folds, angle)) return {};
  const double span = dihedral ? std::numbers::pi : 2.0 * std::numbers::pi;
  std::vector<Direction> out;
  out.reserve(folds);
  for (unsigned i = 0; i < folds; ++i) {
    const double theta = i * span / folds + angle * std::numbers::pi / 180.0;
    out.push_back({snap(std::cos(theta)), snap(std::sin(theta))});
  }
  return out;
}

std::optional<std::vector<Matrix>> transforms(std::uint8_t folds, bool dihedral, double angle) {
  if (!usable(folds, angle)) return std::nullopt;
  std::vector<Matrix> out;
  out.reserve(dihedral ? 2u * folds - 1 : folds - 1u);
  for (unsigned i = 1; i < folds; ++i) {
    const double theta = i * 2.0 * std::numbers::pi / folds;
    const double cs = snap(std::cos(theta));
    const double sn = snap(std::sin(theta));
    out.push_back({cs, -sn, sn, cs});
  }
  if (dihedral) {
    for (unsigned k = 0; k < folds; ++k) {
      const double phi = k * 2.0 * std::numbers::pi / folds + 2.0 * angle * std::numbers::pi / 180.0;
      const double cs = snap(std::cos(phi));
      const double sn = snap(std::sin(phi));
      out.push_back({cs, sn, sn, -cs});
    }
  }
  return out;
}

}  // namespace zelvo_ornament::radial
