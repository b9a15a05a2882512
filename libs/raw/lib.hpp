#pragma once
// The entry points of camera raw reading: which format a file is, its
// decoded sensor record, its orientation.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "libs/raw/error.hpp"
#include "libs/raw/limits.hpp"
#include "libs/raw/sensor/record.hpp"

namespace marblewick_raw {

std::optional<sensor::RawFormat> identify(std::span<const std::uint8_t> bytes);
std::expected<sensor::Sensor, RawError> decode(std::span<const std::uint8_t> bytes, const Limits& limits);
// The EXIF orientation 1..8 of a TIFF-based or CR3 file, when it records one.
std::optional<std::uint16_t> orientation(std::span<const std::uint8_t> bytes);

}  // namespace marblewick_raw
