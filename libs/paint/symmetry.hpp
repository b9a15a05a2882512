#pragma once
// Preset painting symmetries: mirror axes or rotational copies about a
// centre. Angles are in document coordinates (y down), so a positive
// rotation turns clockwise on screen.

#include "libs/paint/stroke_point.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace marblewick_paint::symmetry {

// In this order.
enum class SymmetryMode : std::uint8_t { Vertical, Horizontal, Dual, Diagonal, Radial, Dihedral };

// "vertical", "horizontal", "dual", "diagonal", "radial", "dihedral".
std::string_view id_of(SymmetryMode mode);
// The mode whose identifier equals `id` exactly, or none.
std::optional<SymmetryMode> from_id(std::string_view id);

using Vec2 = std::array<double, 2>;

struct PresetSymmetry {
  Vec2 center{0, 0};        // document pixels
  double rotation = 0;      // degrees
  std::uint8_t folds = 8;   // radial and dihedral: meaningful from 2 to 32
  SymmetryMode mode = SymmetryMode::Vertical;

  // Unit axis directions: one for the mirrors, two for dual, `folds` for
  // radial (over a full turn) and dihedral (over half a turn). Radial and
  // dihedral give none for folds outside 2..32 or a rotation that is not
  // finite.
  std::vector<Vec2> directions() const;

  // One list per extra pass, each the input points moved (x and y only):
  // one mirror per direction, for dual also the point reflection, for radial
  // and dihedral the rotations and then the mirrors. The input itself is
  // not among them.
  std::vector<std::vector<StrokePoint>> reflected_passes(const std::vector<StrokePoint>& points) const;

  // The guide: each axis line through the centre clipped to the canvas
  // 0..width × 0..height, as (x0, y0, x1, y1); a line missing it gives none.
  std::vector<std::array<double, 4>> segments(double width, double height) const;

  bool operator==(const PresetSymmetry&) const = default;
};

}  // namespace marblewick_paint::symmetry
