#pragma once
// Block files: one paged-out block per file in a scratch disk's session
// folder, named "tile-<id>-<nonce>.block" (written as ".part" first).
//
// Layout (little-endian), 40-byte header then the payload:
//    0  8  magic "ZVSCRAT1"
//    8  1  codec (0 raw, 1 LZ4, 2 solid)
//    9  3  reserved, zero
//   12  4  element size in bytes
//   16  8  decoded length in bytes
//   24  8  payload length in bytes
//   32  4  CRC-32 of the decoded bytes
//   36  4  CRC-32 of header bytes 0 to 35
//   40  .. payload
//
// Reading a file back checks it in this order, each failure a Damaged error
// with its reason: "backing file size or type", "truncated header",
// "header checksum or version", "unknown codec", "block length",
// "truncated payload", then the codec's own checks (codec.hpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/zelvo-scratch/src/codec.hpp"
#include "zelvo/zelvo-scratch/src/error.hpp"
#include "zelvo/zelvo-scratch/src/files/disk_block.hpp"

namespace zelvo_scratch::files {

inline constexpr std::size_t kBlockHeaderSize = 40;
inline constexpr std::string_view kBlockMagic = "ZVSCRAT1";

struct BlockHeader {
  std::uint8_t codec = 0;
  std::uint32_t element_size = 0;
  std::uint64_t decoded_length = 0;
  std::uint64_t payload_length = 0;
  std::uint32_t crc32 = 0;  // of the decoded bytes

  friend bool operator==(const BlockHeader&, const BlockHeader&) = default;
};

using HeaderBytes = std::array<std::byte, kBlockHeaderSize>;

// The 40 header bytes, magic and header CRC-32 included.
HeaderBytes header_bytes(const BlockHeader& header);

// The header's fields after the magic, reserved bytes and header CRC-32
// ("header checksum or version") and the codec ("unknown codec") passed.
std::expected<BlockHeader, Error> parse_header(std::span<const std::byte, kBlockHeaderSize> bytes);

// The lengths a header must agree on ("block length"): the decoded length
// and element size the block expects, a file of exactly 40 + payload bytes,
// and a payload no longer than max(decoded length, element size).
std::expected<void, Error> check_lengths(const BlockHeader& header, std::uint64_t file_size,
                                         std::uint64_t decoded_length, std::size_t element_size);

// Every check of a block file read back, over the file's bytes in memory:
// `recorded_length` is the length the block recorded when it wrote the file.
std::expected<std::vector<std::byte>, Error> decode_block_file(std::span<const std::byte> file,
                                                               std::uint64_t recorded_length,
                                                               std::uint64_t decoded_length,
                                                               std::size_t element_size);

// "tile-{id}-{nonce}" followed by `suffix` (".part" or ".block").
std::string block_file_name(std::uint64_t id, std::uint64_t nonce, std::string_view suffix);

// Writes block `id`'s encoded bytes to the first of `disks` (in order) whose
// quota has room for the file, reserving its length there first: created
// exclusively as ".part" (0600), written whole, flushed, then renamed to
// ".block". A disk that fails gives its reservation back and the next is
// tried. Fails with the last disk's error, or Full when none had room; an
// element size above 32 bits is Damaged "pixel size overflow".
std::expected<DiskBlock, Error> write_block_file(std::span<const std::shared_ptr<Disk>> disks,
                                                 std::uint64_t id, const Encoded& encoded,
                                                 std::size_t element_size,
                                                 std::uint64_t decoded_length);

}  // namespace zelvo_scratch::files
