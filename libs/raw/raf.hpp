#pragma once
// Fujifilm RAF: a big-endian container of a JPEG preview, tagged metadata
// records and a small TIFF structure describing uncompressed or packed
// sensor samples (Bayer or 6x6 layouts).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "libs/raw/error.hpp"
#include "libs/raw/limits.hpp"
#include "libs/raw/sensor/record.hpp"

namespace marblewick_raw::raf {

std::expected<sensor::Sensor, RawError> decode(std::span<const std::uint8_t> file, const Limits& limits);

// The colour-filter layout of the metadata records (6x6 record 0x131, else
// a Bayer 2x2 record 0x130).
std::optional<sensor::Cfa> cfa_layout(std::span<const std::uint8_t> file);

}  // namespace marblewick_raw::raf
