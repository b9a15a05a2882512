#pragma once
// DNG opcode lists: the gain maps development applies, kept as parsed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace marblewick_raw::opcodes {

// One GainMap opcode. Integers come from big-endian 32-bit fields; the area
// is relative to the active area, spacings and origins are fractions of it.
struct GainMap {
  std::vector<float> gains;  // map_points_v x map_points_h x map_planes, stored order
  std::uint64_t top = 0, left = 0, bottom = 0, right = 0;
  std::uint64_t plane = 0, planes = 0;
  std::uint64_t row_pitch = 0, col_pitch = 0;
  std::uint64_t map_points_v = 0, map_points_h = 0;
  double map_spacing_v = 0, map_spacing_h = 0;
  double map_origin_v = 0, map_origin_h = 0;
  std::uint64_t map_planes = 0;

  friend bool operator==(const GainMap&, const GainMap&) = default;
};

// The parameters of one GainMap opcode (big-endian); nothing unless every
// field is sound and every gain present and finite.
std::optional<GainMap> gain_map(std::span<const std::uint8_t> parameters);

// "WarpRectilinear", ... "WarpRectilinear2" for IDs 1..14, else "opcode {}".
std::string opcode_name(std::uint32_t id);

// One opcode list: its valid gain maps, and the names of the opcodes not
// applied (other opcodes and invalid gain maps), each once, in order.
struct OpcodeList {
  std::vector<GainMap> gain_maps;
  std::vector<std::string> not_applied;
};
// A big-endian list: a count (at most 4096) and 16-byte headers with their
// parameters; an opcode that passes the end ends the list.
OpcodeList read_list(std::span<const std::uint8_t> bytes);

}  // namespace marblewick_raw::opcodes
