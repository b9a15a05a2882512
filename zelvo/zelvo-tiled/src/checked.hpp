#pragma once
// Unsigned 64-bit arithmetic that names what overflowed.

#include <cstdint>
#include <expected>
#include <string_view>

#include "zelvo/zelvo-tiled/src/error.hpp"

namespace zelvo_tiled::checked {

inline std::expected<std::uint64_t, Error> add(std::uint64_t a, std::uint64_t b,
                                               std::string_view quantity) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return std::unexpected(Error::overflow(std::string(quantity)));
  }
  return sum;
}

inline std::expected<std::uint64_t, Error> mul(std::uint64_t a, std::uint64_t b,
                                               std::string_view quantity) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) {
    return std::unexpected(Error::overflow(std::string(quantity)));
  }
  return product;
}

}  // namespace zelvo_tiled::checked
