#pragma once
// Image resources: the resolution record (resource 1005).

#include <cstdint>
#include <span>

#include "libs/psd/error.hpp"

namespace marblewick_psd::resources {

using error::PsdResult;

// Image resource 1005, 16 bytes, big-endian, kept as stored: the
// resolutions stay 16.16 fixed point, per inch or per centimetre by their
// unit.
struct ResolutionInfo {
  static constexpr std::uint16_t ID = 1005;

  std::uint32_t h_res = 0;  // 16.16 fixed point
  std::uint16_t h_res_unit = 0;
  std::uint16_t width_unit = 0;
  std::uint32_t v_res = 0;  // 16.16 fixed point
  std::uint16_t v_res_unit = 0;
  std::uint16_t height_unit = 0;

  // Reads the fields in offset order; bytes after the sixteenth are
  // ignored. The first field that does not fit is the unexpected end at
  // its offset.
  static PsdResult<ResolutionInfo> from_bytes(std::span<const std::uint8_t> bytes);

  bool operator==(const ResolutionInfo&) const = default;
};

}  // namespace marblewick_psd::resources
