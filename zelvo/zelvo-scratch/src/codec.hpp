#pragma once
// Encodings of a block's bytes, as kept in memory and in block files. Every
// encoding carries the CRC-32 (ISO-HDLC, as zlib and PNG) of the decoded
// bytes, checked whenever a block is decoded.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch {

// The codec byte.
inline constexpr std::uint8_t kCodecRaw = 0;    // the bytes as they are
inline constexpr std::uint8_t kCodecLz4 = 1;    // one LZ4 block
inline constexpr std::uint8_t kCodecSolid = 2;  // one element; the block repeats it

struct Encoded {
  std::vector<std::byte> payload;
  std::uint32_t crc32 = 0;  // of the decoded bytes
  std::uint8_t codec = kCodecRaw;
};

// Solid when the length and element size are non-zero, the length is a
// multiple of the element size and every element equals the first; else
// LZ4 when that is shorter than the bytes; else raw.
Encoded encode(std::span<const std::byte> bytes, std::size_t element_size);

// Decodes `payload` to exactly `decoded_length` bytes whose CRC-32 is
// `crc32`. Refusals are Damaged with the failed check ("raw length",
// "LZ4 data", "decoded length", "solid pixel length", "pixel checksum");
// a buffer that cannot be allocated is OutOfMemory carrying its length.
std::expected<std::vector<std::byte>, Error> decode(std::uint8_t codec,
                                                    std::span<const std::byte> payload,
                                                    std::uint64_t decoded_length,
                                                    std::size_t element_size,
                                                    std::uint32_t crc32);

}  // namespace zelvo_scratch
