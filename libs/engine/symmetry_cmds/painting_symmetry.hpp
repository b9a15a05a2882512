#pragma once
// The painting symmetry guide a document may carry, and how it follows a
// geometric change of the canvas.

#include "libs/paint/symmetry.hpp"

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace marblewick_engine::symmetry_cmds {

// An affine change of the canvas: (x, y) maps to
// (a·x + c·y + e, b·x + d·y + f), stored as {a, b, c, d, e, f}.
using Affine = std::array<double, 6>;

// Mapped coordinates beyond this magnitude drop the guide.
inline constexpr double COORDINATE_LIMIT = 1'000'000.0;

// An axis taken from a path: the path's name and its segments
// {x0, y0, x1, y1}.
struct PathSymmetry {
  std::string source;
  std::vector<std::array<double, 4>> segments;

  bool operator==(const PathSymmetry&) const = default;
};

struct PaintingSymmetry {
  std::variant<marblewick_paint::symmetry::PresetSymmetry, PathSymmetry> value;

  // The guide carried through `change`; none when it cannot follow (no
  // axis direction, a rotation or coordinate that is not finite, or a
  // coordinate beyond the limit).
  std::optional<PaintingSymmetry> transform(const Affine& change) const;

  bool operator==(const PaintingSymmetry&) const = default;
};

}  // namespace marblewick_engine::symmetry_cmds
