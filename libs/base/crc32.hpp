#pragma once
// CRC-32 (the zlib/PNG/gzip polynomial, reflected, initial and final xor
// 0xFFFFFFFF), computed by zlib. zlib stays out of this header.

#include <cstddef>
#include <cstdint>
#include <span>

namespace marblewick_base {

// The CRC of `bytes`, continuing from `previous`, the CRC of what came
// before (0 to start): crc32(b, crc32(a)) == crc32(a followed by b).
std::uint32_t crc32(std::span<const std::byte> bytes, std::uint32_t previous = 0);

}  // namespace marblewick_base
