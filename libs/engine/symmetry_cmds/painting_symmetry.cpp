#include "libs/engine/symmetry_cmds/painting_symmetry.hpp"

#include <cmath>
#include <numbers>

namespace marblewick_engine::symmetry_cmds {

namespace {

using marblewick_paint::symmetry::PresetSymmetry;
using marblewick_paint::symmetry::SymmetryMode;

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

bool within_limit(double v) { return std::isfinite(v) && std::abs(v) <= COORDINATE_LIMIT; }

// The whole change, or none when a coordinate leaves the limit.
std::optional<std::array<double, 2>> mapped(const Affine& m, double x, double y) {
  const double mx = m[0] * x + m[2] * y + m[4];
  const double my = m[1] * x + m[3] * y + m[5];
  if (!within_limit(mx) || !within_limit(my)) return std::nullopt;
  return std::array<double, 2>{mx, my};
}

// The angle of a direction after the linear part of the change.
double mapped_angle(const Affine& m, const std::array<double, 2>& d) {
  return std::atan2(m[1] * d[0] + m[3] * d[1], m[0] * d[0] + m[2] * d[1]);
}

std::optional<PresetSymmetry> transform_preset(const PresetSymmetry& preset, const Affine& m) {
  const std::vector<std::array<double, 2>> dirs = preset.directions();
  if (dirs.empty()) return std::nullopt;
  double theta = mapped_angle(m, dirs[0]);
  if (preset.mode == SymmetryMode::Dual && dirs.size() >= 2) {
    // Keep the pair perpendicular, turned half-way between the mapped axes.
    const double phi = mapped_angle(m, dirs[1]);
    double delta = std::fmod(phi - theta - std::numbers::pi / 2, std::numbers::pi);
    if (delta < 0) delta += std::numbers::pi;
    if (delta > std::numbers::pi / 2) delta -= std::numbers::pi;
    theta += delta / 2;
  }
  const double before = std::atan2(dirs[0][1], dirs[0][0]);
  double rotation = std::fmod(preset.rotation + (theta - before) * DEGREES_PER_RADIAN, 360.0);
  if (rotation < 0) rotation += 360.0;
  if (!std::isfinite(rotation)) return std::nullopt;
  const auto center = mapped(m, preset.center[0], preset.center[1]);
  if (!center) return std::nullopt;
  PresetSymmetry out = preset;
  out.center = *center;
  out.rotation = rotation;
  return out;
}

std::optional<PathSymmetry> transform_path(const PathSymmetry& path, const Affine& m) {
  PathSymmetry out{path.source, {}};
  out.segments.reserve(path.segments.size());
  for (const auto& s : path.segments) {
    const auto a = mapped(m, s[0], s[1]);
    const auto b = mapped(m, s[2], s[3]);
    if (!a || !b) return std::nullopt;
    out.segments.push_back({(*a)[0], (*a)[1], (*b)[0], (*b)[1]});
  }
  return out;
}

}  // namespace

std::optional<PaintingSymmetry> PaintingSymmetry::transform(const Affine& change) const {
  if (const auto* preset = std::get_if<PresetSymmetry>(&value)) {
    if (auto out = transform_preset(*preset, change)) return PaintingSymmetry{*out};
    return std::nullopt;
  }
  if (auto out = transform_path(std::get<PathSymmetry>(value), change)) {
    return PaintingSymmetry{std::move(*out)};
  }
  return std::nullopt;
}

}  // namespace marblewick_engine::symmetry_cmds
