#pragma once
// Contour files (.shc, "8BFS"): named curves of up to 256 points on a 0 to
// 255 grid, each point with a corner flag.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::shc {

using error::PsdResult;

inline constexpr std::uint32_t MAX_CONTOURS = 4096;
inline constexpr std::uint32_t MAX_POINTS = 256;
// Kind, name count, point count and trailer: the least a contour takes.
inline constexpr std::uint64_t MIN_CONTOUR_BYTES = 18;
inline constexpr std::size_t MAX_NAME_UNITS = 1024;

struct ShcPoint {
  float input = 0;   // 0..255
  float output = 0;  // 0..255
  bool corner = true;
  bool operator==(const ShcPoint&) const = default;
};

struct ShcContour {
  std::string name;
  std::vector<ShcPoint> points;
  bool operator==(const ShcContour&) const = default;
};

PsdResult<std::vector<ShcContour>> parse(std::span<const std::uint8_t> bytes);

// A u32 unit count and the units (the first 1024 kept); a NUL unit the
// count left out is taken as well.
PsdResult<std::string> read_name(io::Reader& r);

PsdResult<io::Bytes> write(std::span<const ShcContour> contours);

}  // namespace marblewick_psd::shc
