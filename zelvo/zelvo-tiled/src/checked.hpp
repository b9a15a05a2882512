#pragma once
// Unsigned 64-bit arithmetic that names what overflowed.

#include <cstdint>
#include <expected>
#include <string_view>

#include "libs/base/num_cast.hpp"
#include "zelvo/zelvo-tiled/src/error.hpp"

namespace zelvo_tiled::checked {

inline std::expected<std::uint64_t, Error> add(std::uint64_t a, std::uint64_t b,
                                               std::string_view quantity) {
  if (const auto sum = marblewick_base::checked_add(a, b)) return *sum;
  return std::unexpected(Error::overflow(std::string(quantity)));
}

inline std::expected<std::uint64_t, Error> mul(std::uint64_t a, std::uint64_t b,
                                               std::string_view quantity) {
  if (const auto product = marblewick_base::checked_mul(a, b)) return *product;
  return std::unexpected(Error::overflow(std::string(quantity)));
}

}  // namespace zelvo_tiled::checked
