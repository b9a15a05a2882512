#pragma once
// Contour tables: the lookup tables through which glow, satin, shadow and
// bevel maps are shaped. A table is sampled evenly over 0..1 and read with
// linear interpolation after clamping to 0..1 (`apply_lut`); no table means
// the identity.

#include <optional>
#include <vector>

#include "libs/compose/effects/map.hpp"
#include "libs/doc/effects/contour.hpp"

namespace marblewick_compose::effects {

using ContourTable = std::optional<std::vector<float>>;

// Entries of a ranged table.
inline constexpr std::size_t RANGED_LUT_SIZE = 4096;

// The tone table of a custom contour; none for a linear one.
ContourTable contour_table(const marblewick_doc::effects::Contour& contour);

// A glow's contour squeezed into the first `range` of the input (inputs above
// it read the contour's end): RANGED_LUT_SIZE entries, or the contour's own
// table (none when linear) when the range is not finite or is 0.999 or more.
// Ranges below 0.01 count as 0.01.
ContourTable ranged_lut(const marblewick_doc::effects::Contour& contour, float range);

// The satin's table: the contour's table reversed and measured from its last
// value, so entry 0 is 0; none for a linear contour.
ContourTable satin_lut(const marblewick_doc::effects::Contour& contour);

// The table (at least one entry) read at clamp(v, 0, 1), NaN as 0: e = that
// × (n − 1), T[⌊e⌋] + (e − ⌊e⌋) × (T[⌊e⌋ + 1] − T[⌊e⌋]), the last entry
// repeating.
float contour_lookup(const std::vector<float>& table, float v);

// Every value v of the map replaced by the table read at clamp(v, 0, 1) with
// linear interpolation (the last entry repeats); with no table the map is
// returned untouched. The table must not be empty.
Map apply_lut(Map map, ContourTable table);

}  // namespace marblewick_compose::effects
