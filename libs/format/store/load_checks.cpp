#include "libs/format/store/load_checks.hpp"

#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace marblewick_format::store {

std::expected<void, FormatError> check_format_version(const nlohmann::json& root) {
  const auto missing = [] { return FormatError::corrupt("manifest has no format_version"); };
  if (!root.is_object()) return std::unexpected(missing());
  const auto it = root.find("format_version");
  // A negative integer is held signed; 1.0 is a float.
  if (it == root.end() || !it->is_number_unsigned()) return std::unexpected(missing());
  const auto version = it->get<std::uint64_t>();
  if (version > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(FormatError::corrupt("format_version out of range"));
  }
  if (version == 0) return std::unexpected(FormatError::corrupt("format_version 0 is invalid"));
  if (version > kFormatVersion) {
    return std::unexpected(FormatError::too_new(static_cast<std::uint32_t>(version), kFormatVersion));
  }
  return {};
}

std::expected<void, FormatError> check_canvas(std::uint32_t width, std::uint32_t height,
                                              const LoadLimits& limits) {
  if (width == 0 || height == 0) {
    return std::unexpected(
        FormatError::corrupt(fmt::format("canvas size {}x{} is empty", width, height)));
  }
  if (width > limits.max_side || height > limits.max_side) {
    return std::unexpected(FormatError::limit_exceeded(
        fmt::format("canvas {}x{} exceeds {} pixels per side", width, height, limits.max_side)));
  }
  if (std::uint64_t{width} * height > limits.max_pixels) {
    return std::unexpected(FormatError::limit_exceeded(
        fmt::format("canvas {}x{} exceeds {} pixels", width, height, limits.max_pixels)));
  }
  return {};
}

}  // namespace marblewick_format::store
