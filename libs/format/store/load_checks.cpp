#include "libs/format/store/load_checks.hpp"

#include <fmt/format.h>

namespace marblewick_format::store {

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
