#pragma once
// The size limits every decoder checks before it allocates a plane. The
// caller supplies them (the import options carry them).

#include <cstdint>
#include <expected>

#include "libs/raw/error.hpp"

namespace marblewick_raw {

struct Limits {
  std::uint64_t max_pixels = 0;  // largest width x height
  std::uint64_t max_bytes = 0;   // largest width x height x bytes per pixel
  std::uint32_t max_width = 0;
  std::uint32_t max_height = 0;

  // The limits of re-development and of the tone-curve query: 2^30 pixels,
  // 2^33 bytes, 262,144 a side.
  static constexpr Limits redevelopment() { return {1ull << 30, 1ull << 33, 262144, 262144}; }

  // In this order: a zero side is Malformed "zero-sized image {}x{}"; then
  // "dimensions {}x{} exceed {}x{}", "{} pixels exceed {}" and "{} bytes
  // exceed {}" (bytes saturate at 2^64 - 1) as ExceedsLimits.
  std::expected<void, RawError> check(std::uint64_t width, std::uint64_t height,
                                      std::uint64_t bytes_per_pixel) const;

  friend bool operator==(const Limits&, const Limits&) = default;
};

// Admits a buffer of `bytes` against the memory available now: ExceedsLimits
// "{} bytes exceed {}" naming the admissible bytes when it does not fit.
std::expected<void, RawError> admit_memory(std::uint64_t bytes);

}  // namespace marblewick_raw
