#pragma once
// The AF file container: a fixed header, a chain of allocation tables (one
// per saved revision) and data blocks holding named, compressed entries.
// Open builds the map of live named entries from the bytes in memory;
// read hands out one entry's decoded bytes under the caller's limits.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "libs/affinity/error.hpp"
#include "libs/affinity/read_limits.hpp"

namespace marblewick_affinity::container {

struct Entry {
  std::string name;
  std::uint64_t data_offset = 0;
  std::uint64_t decoded_size = 0;
  std::uint64_t stored_size = 0;
  std::uint32_t id = 0;
  std::uint32_t checksum = 0;  // CRC-32 of the decoded bytes
  // Bits 0-1 compression (0, 3 plain, 1 zlib, 2 Zstandard), bit 5 the plane
  // flag, bits 6-7 the predictor.
  std::uint8_t flags = 0;
};

inline constexpr std::size_t kMaxTables = 4096;
inline constexpr std::size_t kMaxEntryIds = 4194304;
inline constexpr std::uint64_t kMaxNameBytes = 33554432;
// Output buffers are reserved at most this far ahead of the data.
inline constexpr std::size_t kMaxReserve = 67108864;
// The largest Zstandard window accepted (2^26).
inline constexpr std::uint64_t kMaxWindow = 67108864;

class Archive {
 public:
  // Borrows `file`: keep it alive and unchanged while the archive lives.
  static std::expected<Archive, Error> open(std::span<const std::byte> file, ReadLimits limits);

  // The decoded bytes of the named entry. Charges its decoded size to the
  // archive's total before decoding, also when decoding then fails.
  std::expected<std::vector<std::byte>, Error> read(std::string_view name);

  const std::map<std::string, Entry, std::less<>>& entries() const { return entries_; }
  std::span<const std::byte> file() const { return file_; }
  std::uint64_t first_table() const { return first_table_; }
  std::uint64_t thumbnail_offset() const { return thumbnail_offset_; }
  std::uint32_t header_value() const { return header_value_; }
  std::uint16_t version() const { return version_; }
  std::uint16_t variant() const { return variant_; }
  std::size_t table_count() const { return table_count_; }
  std::uint64_t decoded_total() const { return decoded_total_; }
  const ReadLimits& limits() const { return limits_; }

 private:
  std::span<const std::byte> file_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::uint64_t first_table_ = 0;
  std::uint64_t thumbnail_offset_ = 0;
  std::uint32_t header_value_ = 0;
  std::uint16_t version_ = 0;
  std::uint16_t variant_ = 0;
  std::size_t table_count_ = 0;
  std::uint64_t decoded_total_ = 0;
  ReadLimits limits_;
};

// Decompress `stored` (a zlib stream, or whole Zstandard frames) to at most
// decoded_size + 1 bytes; the caller compares the length.
std::expected<std::vector<std::byte>, Error> inflate(std::span<const std::byte> stored, std::uint64_t decoded_size);
std::expected<std::vector<std::byte>, Error> unzstd(std::span<const std::byte> stored, std::uint64_t decoded_size);

// Undoes the predictor of `flags` in place.
std::expected<void, Error> unpredict(std::span<std::byte> bytes, std::uint8_t flags);

}  // namespace marblewick_affinity::container
