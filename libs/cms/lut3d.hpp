#pragma once
// Display lookup tables (module `lut3d`): a transform sampled on an n × n × n
// grid over RGB, kept as RGBA floats and packed as RGBA bytes for direct
// upload as a texture.
//
// Built on the calling thread, then only read.

#include <array>
#include <cstdint>
#include <vector>

#include "libs/cms/transform.hpp"

namespace marblewick_cms::lut3d {

struct Lut3d {
  // n³ entries of (red, green, blue, alpha); the entry of grid position
  // (r, g, b) is at b·n² + g·n + r, red varying fastest.
  std::vector<std::array<float, 4>> data;
  std::uint32_t size = 0;  // n

  // Samples the full pipeline of a 3 → 3 or 3 → 1 transform (not its fast
  // form) at (r, g, b) / (n − 1); one output is repeated into red, green and
  // blue; alpha is 1; values are not clamped. Another channel shape stops the
  // process with "display LUTs need a 3→3 or 3→1 transform", n below 2 with
  // "LUT size".
  static Lut3d from_transform(const transform::Transform& transform, std::uint32_t n);

  // 4·n³ bytes, entry by entry, red, green, blue, alpha: each value clamped
  // to 0 ... 1 (NaN as 0), × 255 + 0.5, truncated.
  std::vector<std::uint8_t> to_rgba8() const;

  bool operator==(const Lut3d&) const = default;
};

}  // namespace marblewick_cms::lut3d

namespace marblewick_cms {
using lut3d::Lut3d;
}  // namespace marblewick_cms
