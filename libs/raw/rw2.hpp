#pragma once
// Panasonic RW2: the sensor description in Panasonic-numbered IFD0 tags;
// packed (format 5) and classic compressed (formats 3 and 4) samples in
// rotated 16 KiB sections. Other raw formats are refused by number.

#include <cstdint>
#include <expected>

#include "libs/raw/error.hpp"
#include "libs/raw/limits.hpp"
#include "libs/raw/sensor/record.hpp"
#include "libs/raw/tiff.hpp"

namespace marblewick_raw::rw2 {

std::expected<sensor::Sensor, RawError> decode(const tiff::Tiff& tiff, const Limits& limits);

}  // namespace marblewick_raw::rw2
