#pragma once
// Bounds-checked little-endian reads over a file held in memory, shared by
// the container and the object stream. Every range is checked with 64-bit
// sums: a sum past 2^64 is "length overflow", a range past the end
// "truncated data".

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>

#include "libs/affinity/error.hpp"

namespace marblewick_affinity::bytes {

inline constexpr Error kTruncated = Error::damaged("truncated data");
inline constexpr Error kOverflow = Error::damaged("length overflow");

// The range [offset, offset + length) of `data`, or the error.
inline std::expected<std::span<const std::byte>, Error> range(std::span<const std::byte> data, std::uint64_t offset,
                                                               std::uint64_t length) {
  std::uint64_t end = 0;
  if (__builtin_add_overflow(offset, length, &end)) return std::unexpected(kOverflow);
  if (end > data.size()) return std::unexpected(kTruncated);
  return data.subspan(offset, length);
}

// The little-endian number at the start of `b` (which holds at least N bytes).
template <class T>
inline T le(std::span<const std::byte> b) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= T(std::uint8_t(b[i])) << (8 * i);
  return v;
}

// The little-endian number of type T at `offset`.
template <class T>
inline std::expected<T, Error> read(std::span<const std::byte> data, std::uint64_t offset) {
  auto r = range(data, offset, sizeof(T));
  if (!r) return std::unexpected(r.error());
  return le<T>(*r);
}

}  // namespace marblewick_affinity::bytes
