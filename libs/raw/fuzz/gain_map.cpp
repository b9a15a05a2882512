// Arbitrary bytes as an opcode list and as GainMap parameters: a map that
// reads back is sound (points within bounds, every gain finite).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/raw/opcodes.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void sound(const marblewick_raw::opcodes::GainMap& m) {
  check(m.gains.size() == m.map_points_v * m.map_points_h * m.map_planes);
  check(!m.gains.empty() && m.gains.size() <= (1u << 20));
  check(m.right > m.left && m.bottom > m.top && m.row_pitch != 0 && m.col_pitch != 0);
  check(m.map_spacing_v > 0 && m.map_spacing_h > 0);
  for (float g : m.gains) check(std::isfinite(g));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto m = marblewick_raw::opcodes::gain_map(bytes)) sound(*m);
  const auto list = marblewick_raw::opcodes::read_list(bytes);
  for (const auto& m : list.gain_maps) sound(m);
  check(list.not_applied.size() <= 4096);
  return 0;
}
