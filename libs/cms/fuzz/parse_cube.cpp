// Reads arbitrary text as a ".cube" file. A table that reads must be valid, and
// its ".cube" text must read back to the same shape and values.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "libs/cms/lutfile.hpp"

namespace lutfile = marblewick_cms::lutfile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto lut = lutfile::parse_cube(text);
  if (!lut) return 0;
  if (lut->size < 2 || lut->size > 129 || lut->table.size() != 3 * lut->size * lut->size * lut->size)
    std::abort();
  auto back = lutfile::parse_cube(lutfile::write_cube(*lut));
  if (!back || back->size != lut->size || back->domain_min != lut->domain_min ||
      back->domain_max != lut->domain_max)
    std::abort();
  for (std::size_t i = 0; i < lut->table.size(); ++i) {
    const double a = lut->table[i], b = back->table[i];
    // Six decimals plus the rounding of the value read back.
    if (!(std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fabs(a)))) std::abort();
  }
  return 0;
}
