#pragma once
// Radial and dihedral symmetry: the axis directions and the matrices that
// map a stroke onto each of its extra copies about the centre.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zelvo_ornament::radial {

// a, b, c, d by rows: an offset (x, y) from the centre maps to
// (a·x + b·y, c·x + d·y); y grows downwards.
using Matrix = std::array<double, 4>;
using Direction = std::array<double, 2>;

// `folds` unit vectors over a full turn (radial) or half a turn (dihedral),
// starting at `angle` degrees; empty for folds outside 2..32 or an angle that
// is not finite.
std::vector<Direction> directions(std::uint8_t folds, bool dihedral, double angle);

// The folds − 1 rotations, then for dihedral the folds reflections; never the
// identity. None for folds outside 2..32 or an angle that is not finite.
std::optional<std::vector<Matrix>> transforms(std::uint8_t folds, bool dihedral, double angle);

}  // namespace zelvo_ornament::radial
