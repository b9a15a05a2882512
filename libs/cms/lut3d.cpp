// Display lookup tables: sampled through the transform's full pipeline, so
// the table is as exact as the transform itself; the canvas interpolates it.

#include "libs/cms/lut3d.hpp"

#include <cstddef>

#include "libs/base/panic.hpp"

namespace marblewick_cms::lut3d {

Lut3d Lut3d::from_transform(const transform::Transform& transform, std::uint32_t n) {
  if (transform.in_channels != 3 || (transform.out_channels != 3 && transform.out_channels != 1)) {
    MW_PANIC("display LUTs need a 3→3 or 3→1 transform");
  }
  if (n < 2) MW_PANIC("LUT size");

  Lut3d lut;
  lut.size = n;
  const std::size_t count = static_cast<std::size_t>(n) * n * n;
  lut.data.assign(count, {0.0f, 0.0f, 0.0f, 1.0f});
  const float last = static_cast<float>(n - 1);
  const bool grey = transform.out_channels == 1;
  std::size_t index = 0;
  for (std::uint32_t b = 0; b < n; ++b) {
    for (std::uint32_t g = 0; g < n; ++g) {
      for (std::uint32_t r = 0; r < n; ++r, ++index) {
        const std::array<float, 3> in{static_cast<float>(r) / last, static_cast<float>(g) / last,
                                      static_cast<float>(b) / last};
        std::array<float, transform::kMaxChannels> out{};
        transform.pipeline.eval(in, out);
        lut.data[index] = grey ? std::array<float, 4>{out[0], out[0], out[0], 1.0f}
                               : std::array<float, 4>{out[0], out[1], out[2], 1.0f};
      }
    }
  }
  return lut;
}

std::vector<std::uint8_t> Lut3d::to_rgba8() const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(data.size() * 4);
  for (const auto& entry : data) {
    for (const float v : entry) {
      // NaN fails both comparisons and lands on 0.
      const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
      bytes.push_back(static_cast<std::uint8_t>(c * 255.0f + 0.5f));
    }
  }
  return bytes;
}

}  // namespace marblewick_cms::lut3d
