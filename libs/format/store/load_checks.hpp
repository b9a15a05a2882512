#pragma once
// What a load checks of a manifest before reading its records: the format
// version on the value tree, and the canvas against the load's limits.

#include "libs/format/lib.hpp"

#include <cstdint>
#include <expected>

#include <nlohmann/json_fwd.hpp>

namespace marblewick_format::store {

// The only manifest format this build writes and reads.
inline constexpr std::uint32_t kFormatVersion = 1;

// The root's "format_version": Corrupt "manifest has no format_version"
// (no object, absent, negative, fractional or not a number), "format_version
// out of range" (2^32 or more), "format_version 0 is invalid"; TooNew above
// kFormatVersion.
std::expected<void, FormatError> check_format_version(const nlohmann::json& root);

// Corrupt "canvas size {}x{} is empty"; LimitExceeded "canvas {}x{} exceeds
// {} pixels per side" and "canvas {}x{} exceeds {} pixels".
std::expected<void, FormatError> check_canvas(std::uint32_t width, std::uint32_t height,
                                              const LoadLimits& limits);

}  // namespace marblewick_format::store
