#pragma once
// The content-addressed objects of a native document: every pixel tile and
// every large byte buffer is stored once, as one Zstandard frame, under the
// BLAKE3 hash of its uncompressed bytes ("tiles/{}.zst", "blobs/{}.zst").

#include "libs/color/color.hpp"
#include "libs/format/lib.hpp"
#include "libs/raster/shared_tile.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_format::store {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The BLAKE3 digest of `bytes` as 64 lower-case hexadecimal digits.
std::string hash_bytes(std::span<const std::uint8_t> bytes);

// Whether `text` is a hash text: exactly 64 of '0'-'9' and 'a'-'f'.
bool is_hash_text(std::string_view text);

// A copy of the tile's whole pixel block (little-endian samples, as the
// tile store keeps them), read under a lease that ends before returning.
std::vector<std::uint8_t> tile_le(const marblewick_raster::Tile& tile);

// "tiles/{}.zst" and "blobs/{}.zst" for a hash text.
std::string tile_entry_name(std::string_view hash);
std::string blob_entry_name(std::string_view hash);

// One stored object: a tile with the sample type of the surface it came
// from, or a byte buffer.
class Object {
 public:
  struct Tile {
    marblewick_raster::SharedTile tile;
    marblewick_color::SampleType sample = marblewick_color::SampleType::U8;
  };
  struct Blob {
    SharedBytes bytes;
  };

  Object(Tile tile) : value_(std::move(tile)) {}
  Object(Blob blob) : value_(std::move(blob)) {}

  bool is_tile() const noexcept { return std::holds_alternative<Tile>(value_); }
  const Tile* tile() const noexcept { return std::get_if<Tile>(&value_); }
  const Blob* blob() const noexcept { return std::get_if<Blob>(&value_); }

  // The uncompressed bytes: the blob's own buffer, or a new copy of the
  // tile's block.
  SharedBytes raw() const;

  // The object as one Zstandard frame: fastest level, content checksum, no
  // content size. Memory exhaustion throws std::bad_alloc.
  std::vector<std::uint8_t> compressed() const;

 private:
  std::variant<Tile, Blob> value_;
};

// Entry name -> compressed bytes.
using CompressedMap = std::unordered_map<std::string, SharedBytes>;

// Compresses every item, on the pool when there are two or more and the
// machine has two or more processors (at most 32 at once), else on the
// calling thread in order. A task that panics or runs out of memory makes
// the whole call fail, after every task has ended, with Io "compression
// worker panicked".
std::expected<CompressedMap, FormatError> par_compress(
    const std::vector<std::pair<std::string, Object>>& items);

}  // namespace marblewick_format::store
