#pragma once
// What a load checks of a manifest's document before loading its records:
// the canvas against the load's limits.

#include "libs/format/lib.hpp"

#include <cstdint>
#include <expected>

namespace marblewick_format::store {

// Corrupt "canvas size {}x{} is empty"; LimitExceeded "canvas {}x{} exceeds
// {} pixels per side" and "canvas {}x{} exceeds {} pixels".
std::expected<void, FormatError> check_canvas(std::uint32_t width, std::uint32_t height,
                                              const LoadLimits& limits);

}  // namespace marblewick_format::store
