#pragma once
// Layer records and the layer and mask section: the layer rectangle.

#include <cstdint>
#include <utility>

#include "libs/psd/error.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::layer {

using error::PsdResult;

// A layer or mask rectangle as PSD stores it: top, left, bottom, right.
struct Rect {
  static constexpr std::uint64_t MAX_SIDE = 300000;

  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;

  // The four values in the reader's byte order.
  static PsdResult<Rect> read(io::Reader& r);
  // (width, height) = (right - left, bottom - top), computed in 64 bits:
  // either negative is "rectangle has negative size", either above 300000
  // the limit "layer dimensions exceed 300000".
  PsdResult<std::pair<std::uint64_t, std::uint64_t>> size() const;
  // Appends the four values big-endian, in the stored order.
  void write(io::Bytes& out) const;

  bool operator==(const Rect&) const = default;
};

}  // namespace marblewick_psd::layer
