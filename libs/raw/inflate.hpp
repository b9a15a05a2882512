#pragma once
// The one zlib inflate of the raw library: a stream inflated into exactly
// the expected number of bytes, its end required.

#include <cstdint>
#include <span>
#include <vector>

namespace marblewick_raw {

enum class InflateStatus : std::uint8_t {
  Ok,         // the stream ended within the buffer
  Corrupt,    // the stream does not decompress
  Unfinished  // cut short, or more output than the buffer holds
};

struct Inflated {
  InflateStatus status = InflateStatus::Ok;
  std::vector<std::uint8_t> bytes;  // `size` bytes, zero past what was produced
  std::uint64_t produced = 0;
};

Inflated inflate_exact(std::span<const std::uint8_t> stream, std::uint64_t size);

}  // namespace marblewick_raw
