#pragma once
// Decoded AF pixel data.

#include <cstdint>
#include <vector>

#include "libs/affinity/model/geometry.hpp"

namespace marblewick_affinity::raster {

struct RasterImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // width × height × 4 bytes, RGBA, rows top to bottom. For an encoded
  // image (model::Kind::Image) the bytes of the embedded image file instead.
  std::vector<std::uint8_t> pixels;
  // Pixel coordinates to document coordinates.
  model::Affine transform;
  friend bool operator==(const RasterImage&, const RasterImage&) = default;
};

}  // namespace marblewick_affinity::raster
