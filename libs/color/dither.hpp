#pragma once
// The dither noise of gradients: a fixed value per pixel position, so bands
// and tiles rendered apart join without seams and a re-render repeats it.

#include <cstdint>

namespace marblewick_color {

// The noise of the pixel at (x, y) (absolute document coordinates), in
// -0.5/255..0.5/255: added to each colour channel of a dithered gradient,
// never to alpha. A hash in wrapping 32-bit unsigned arithmetic of the
// coordinates' two's-complement values.
constexpr float dither_noise(std::int32_t x, std::int32_t y) {
  std::uint32_t h = (static_cast<std::uint32_t>(x) * 0x9E3779B1u) ^
                    (static_cast<std::uint32_t>(y) * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return (static_cast<float>(h & 0xFFFFu) / 65535.0f - 0.5f) / 255.0f;
}

}  // namespace marblewick_color
