#pragma once
// DNG files: the raw IFD's plane and every tag development needs, read into
// a sensor record. Strict where a guess would spoil the picture, lenient
// (with a note) where it can still be developed.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "libs/raw/color.hpp"
#include "libs/raw/error.hpp"
#include "libs/raw/limits.hpp"
#include "libs/raw/sensor/record.hpp"
#include "libs/raw/tiff.hpp"

namespace marblewick_raw::dng {

std::expected<sensor::Sensor, RawError> decode(const tiff::Tiff& tiff, const Limits& limits);

// One DefaultCrop number as a pixel count, rounded half away from zero:
// "invalid DNG {}" for a negative or non-finite value, "DNG {} is not
// representable" from 2^64 on.
std::expected<std::uint64_t, RawError> crop_value(double value, std::string_view name);

// A tag of exactly nine finite values as a matrix, row by row.
std::optional<color::Mat3> matrix(const tiff::Tiff& tiff, std::span<const tiff::IfdEntry> entries,
                                  std::uint16_t tag);

// The colour description of IFD0's colour tags.
color::ColorInfo color_info(const tiff::Tiff& tiff, std::span<const tiff::IfdEntry> ifd0);

}  // namespace marblewick_raw::dng
