#pragma once
// The merged image section at the end of a PSD file.

#include "libs/psd/compression.hpp"

#include <cstdint>
#include <vector>

namespace marblewick_psd::image_data {

// The merged planes as stored: the method with its code (any code above 3
// is Other and its bytes are not interpreted) and every byte of the
// section after the code.
struct ImageData {
  compression::Compression compression;
  std::vector<std::uint8_t> data;

  bool operator==(const ImageData&) const = default;
};

}  // namespace marblewick_psd::image_data
