#pragma once
// The check shared by the LUT file fuzz targets: a table that reads must be
// valid, and its ".cube" text must read back to the same shape and values.

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "libs/cms/lutfile.hpp"

namespace marblewick_cms::fuzz {

// Aborts unless `lut` is valid and comes back through write_cube.
inline void check_lut(const lutfile::LutFile& lut) {
  if (lut.size < 2 || lut.size > 129 || lut.table.size() != 3 * lut.size * lut.size * lut.size)
    std::abort();
  auto back = lutfile::parse_cube(lutfile::write_cube(lut));
  if (!back || back->size != lut.size || back->domain_min != lut.domain_min ||
      back->domain_max != lut.domain_max)
    std::abort();
  for (std::size_t i = 0; i < lut.table.size(); ++i) {
    const double a = lut.table[i], b = back->table[i];
    // Six decimals plus the rounding of the value read back.
    if (!(std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fabs(a)))) std::abort();
  }
}

}  // namespace marblewick_cms::fuzz
