#include "libs/paint/symmetry.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace marblewick_paint::symmetry {

namespace {

constexpr std::array<std::string_view, 6> IDS{"vertical", "horizontal", "dual",
                                              "diagonal", "radial",     "dihedral"};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

Vec2 at(double degrees) {
  const double t = radians(degrees);
  return {std::cos(t), std::sin(t)};
}

// Radial directions land on the axes exactly: cos(90°) is 6e-17, not 0.
double snapped(double v) {
  constexpr double eps = 1e-14;
  if (std::abs(v) < eps) return 0.0;
  if (std::abs(v - 1.0) < eps) return 1.0;
  if (std::abs(v + 1.0) < eps) return -1.0;
  return v;
}

std::vector<Vec2> fan(std::uint8_t folds, double rotation, double turn) {
  if (folds < 1 || folds > 32 || !std::isfinite(rotation)) return {};
  std::vector<Vec2> out;
  out.reserve(folds);
  for (unsigned i = 0; i < folds; ++i) {
    const Vec2 d = at(i * turn / folds + rotation);
    out.push_back({snapped(d[0]), snapped(d[1])});
  }
  return out;
}

}  // namespace

std::string_view id_of(SymmetryMode mode) { return IDS[static_cast<std::size_t>(mode)]; }

std::optional<SymmetryMode> from_id(std::string_view id) {
  for (std::size_t i = 0; i < IDS.size(); ++i) {
    if (IDS[i] == id) return static_cast<SymmetryMode>(i);
  }
  return std::nullopt;
}

std::vector<Vec2> PresetSymmetry::directions() const {
  switch (mode) {
    case SymmetryMode::Vertical:
      return {at(rotation + 90)};
    case SymmetryMode::Horizontal:
      return {at(rotation)};
    case SymmetryMode::Diagonal:
      return {at(rotation + 45)};
    case SymmetryMode::Dual: {
      const Vec2 d = at(rotation + 90);
      return {d, {-d[1], d[0]}};
    }
    case SymmetryMode::Radial:
      return fan(folds, rotation, 360.0);
    case SymmetryMode::Dihedral:
      return fan(folds, rotation, 180.0);
  }
  return {};
}

}  // namespace marblewick_paint::symmetry
