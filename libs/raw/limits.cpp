#include "libs/raw/limits.hpp"

#include <fmt/format.h>

#include "libs/base/memory.hpp"
#include "libs/base/num_cast.hpp"

namespace marblewick_raw {

std::expected<void, RawError> Limits::check(std::uint64_t width, std::uint64_t height,
                                            std::uint64_t bytes_per_pixel) const {
  if (width == 0 || height == 0) {
    return std::unexpected(RawError::malformed(fmt::format("zero-sized image {}x{}", width, height)));
  }
  if (width > max_width || height > max_height) {
    return std::unexpected(RawError::exceeds_limits(
        fmt::format("dimensions {}x{} exceed {}x{}", width, height, max_width, max_height)));
  }
  // Both sides are at most 2^32 - 1 here, so the product fits.
  const std::uint64_t pixels = width * height;
  if (pixels > max_pixels) {
    return std::unexpected(
        RawError::exceeds_limits(fmt::format("{} pixels exceed {}", pixels, max_pixels)));
  }
  const std::uint64_t bytes = marblewick_base::saturating_mul(pixels, bytes_per_pixel);
  if (bytes > max_bytes) {
    return std::unexpected(
        RawError::exceeds_limits(fmt::format("{} bytes exceed {}", bytes, max_bytes)));
  }
  return {};
}

std::expected<void, RawError> admit_memory(std::uint64_t bytes) {
  const auto available = marblewick_base::mem_available_bytes();
  if (marblewick_base::fits_in_available(bytes, available)) return {};
  const std::uint64_t admissible = *available / marblewick_base::kAdmissibleShareDenominator *
                                   marblewick_base::kAdmissibleShareNumerator;
  return std::unexpected(RawError::exceeds_limits(fmt::format("{} bytes exceed {}", bytes, admissible)));
}

}  // namespace marblewick_raw
