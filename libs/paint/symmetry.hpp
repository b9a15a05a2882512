#pragma once
// Preset painting symmetries: mirror axes or rotational copies about a
// centre. Angles are in document coordinates (y down), so a positive
// rotation turns clockwise on screen.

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
  // dihedral give none for folds outside 1..32 or a rotation that is not
  // finite.
  std::vector<Vec2> directions() const;

  bool operator==(const PresetSymmetry&) const = default;
};

}  // namespace marblewick_paint::symmetry
