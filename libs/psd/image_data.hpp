#pragma once
// The merged image section at the end of a PSD file.

#include <cstdint>
#include <vector>

#include "libs/psd/compression.hpp"
#include "libs/psd/error.hpp"
#include "libs/psd/header.hpp"
#include "libs/psd/io.hpp"

namespace marblewick_psd::image_data {

// The merged planes as stored: the method with its code (any code above 3
// is Other and its bytes are not interpreted) and every byte of the
// section after the code.
struct ImageData {
  compression::Compression compression;
  std::vector<std::uint8_t> data;

  // Reads the u16 code, checks the rest of the reader with validate_planes
  // for every channel of the header (4-byte RLE row counts in PSB files),
  // then copies it and moves the reader to the end.
  static error::PsdResult<ImageData> read(io::Reader& r, const header::Header& header);

  bool operator==(const ImageData&) const = default;
};

}  // namespace marblewick_psd::image_data
