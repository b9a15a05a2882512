#pragma once
// Zstandard frames of stored objects: one frame per object, written at the
// fastest level with the content checksum, and read back under a bound
// before anything larger than the bound is allocated.

#include "libs/format/lib.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace marblewick_format::store {

// One frame of `raw`: level 1, checksum on, no content size in the header.
// Memory exhaustion throws std::bad_alloc.
std::vector<std::uint8_t> compress_frame(std::span<const std::uint8_t> raw);

enum class DecodeBound : std::uint8_t {
  // At most `max` bytes.
  AtMost,
  // Exactly `expected` bytes.
  Exact,
};

// Decodes a Zstandard stream without producing more than `max` + 1 bytes.
// Errors, `name` being the entry's name: Corrupt "{name}: zstd: {}" for an
// unreadable frame or a decoding failure; Exact: Corrupt "{name}: expected
// {} bytes, got {}"; AtMost: LimitExceeded "{name} exceeds {} bytes"; Io out
// of memory when the output is refused by admission.
std::expected<std::vector<std::uint8_t>, FormatError> decompress_bounded(
    std::span<const std::uint8_t> compressed, std::uint64_t max, DecodeBound bound,
    std::uint64_t expected, std::string_view name);

}  // namespace marblewick_format::store
