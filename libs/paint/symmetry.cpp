#include "libs/paint/symmetry.hpp"

#include "zelvo/zelvo-ornament/ornament.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace marblewick_paint::symmetry {

namespace {

constexpr std::array<std::string_view, 6> IDS{"vertical", "horizontal", "dual",
                                              "diagonal", "radial",     "dihedral"};

Vec2 at(double degrees) {
  const double t = degrees * std::numbers::pi / 180.0;
  return {std::cos(t), std::sin(t)};
}

bool rotational(SymmetryMode mode) { return mode == SymmetryMode::Radial || mode == SymmetryMode::Dihedral; }

// The mirror of p across the line through c along the unit vector d.
StrokePoint mirrored(StrokePoint p, const Vec2& c, const Vec2& d) {
  const double tx = p.x - c[0];
  const double ty = p.y - c[1];
  const double along = d[0] * tx + d[1] * ty;
  p.x = c[0] + 2.0 * along * d[0] - tx;
  p.y = c[1] + 2.0 * along * d[1] - ty;
  return p;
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
    case SymmetryMode::Dihedral: {
      const auto fan = zelvo_ornament::radial::directions(folds, mode == SymmetryMode::Dihedral, rotation);
      return {fan.begin(), fan.end()};
    }
  }
  return {};
}

std::vector<std::vector<StrokePoint>> PresetSymmetry::reflected_passes(
    const std::vector<StrokePoint>& points) const {
  std::vector<std::vector<StrokePoint>> passes;
  auto pass = [&](auto move) {
    std::vector<StrokePoint> out;
    out.reserve(points.size());
    for (const StrokePoint& p : points) out.push_back(move(p));
    passes.push_back(std::move(out));
  };
  if (rotational(mode)) {
    const auto matrices = zelvo_ornament::radial::transforms(folds, mode == SymmetryMode::Dihedral, rotation);
    if (!matrices) return {};
    for (const auto& m : *matrices) {
      pass([&](StrokePoint p) {
        const double tx = p.x - center[0];
        const double ty = p.y - center[1];
        p.x = m[0] * tx + m[1] * ty + center[0];
        p.y = m[2] * tx + m[3] * ty + center[1];
        return p;
      });
    }
    return passes;
  }
  for (const Vec2& d : directions()) {
    pass([&](const StrokePoint& p) { return mirrored(p, center, d); });
  }
  if (mode == SymmetryMode::Dual) {
    pass([&](StrokePoint p) {
      p.x = 2.0 * center[0] - p.x;
      p.y = 2.0 * center[1] - p.y;
      return p;
    });
  }
  return passes;
}

std::vector<std::array<double, 4>> PresetSymmetry::segments(double width, double height) const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::vector<std::array<double, 4>> out;
  const std::array<double, 2> size{width, height};
  for (const Vec2& d : directions()) {
    double t0 = -inf;
    double t1 = inf;
    bool kept = true;
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const double c = center[axis];
      if (std::abs(d[axis]) >= 1e-12) {
        const double a = (0.0 - c) / d[axis];
        const double b = (size[axis] - c) / d[axis];
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
      } else if (!(c >= 0.0 && c <= size[axis])) {
        kept = false;
      }
    }
    if (kept && std::isfinite(t0) && std::isfinite(t1) && t0 <= t1) {
      out.push_back({center[0] + t0 * d[0], center[1] + t0 * d[1], center[0] + t1 * d[0], center[1] + t1 * d[1]});
    }
  }
  return out;
}

}  // namespace marblewick_paint::symmetry
