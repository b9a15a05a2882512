#pragma once
// ZIP archives held in memory: the writer of stored archives that native
// documents, history archives and OpenRaster files are made with, and the
// reader that opens them and the archives of other programs.
//
// Only single-disk archives without ZIP64 records. The writer never emits a
// field at its ZIP64 marker value (0xFFFF entries, 0xFFFFFFFF sizes and
// offsets), so every archive it finishes reads back without ZIP64. The
// reader trusts nothing: it reads only what the central directory declares,
// bounds every reservation by what the bytes can hold, and checks each
// entry's size and CRC-32 when it is read. Entry names are keys, never paths:
// nothing here joins a name to a folder.

#include "libs/format/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace marblewick_format::zip {

// The little-endian value at `offset`, or Corrupt "truncated zip" when the
// field passes the end of `bytes`. Every field of an archive is read so.
std::expected<std::uint16_t, FormatError> u16_at(std::span<const std::uint8_t> bytes,
                                                 std::uint64_t offset);
std::expected<std::uint32_t, FormatError> u32_at(std::span<const std::uint8_t> bytes,
                                                 std::uint64_t offset);

// One central-directory record as the reader keeps it.
struct Entry {
  // The directory's name bytes as UTF-8, each ill-formed sequence replaced
  // by U+FFFD (the UTF-8 flag is not consulted).
  std::string name;
  std::uint64_t compressed_size = 0;
  // The uncompressed size the directory declares.
  std::uint64_t size = 0;
  // Absolute offset of the first data byte in the archive.
  std::uint64_t data_offset = 0;
  std::uint32_t crc32 = 0;
  // 0 stored, 8 DEFLATE; others are refused when read.
  std::uint16_t method = 0;

  bool operator==(const Entry&) const = default;
};

// A reader over archive bytes the caller keeps alive: nothing is copied
// but the entries read out. find and read leave the reader unchanged, so a
// failed read leaves it usable; it may be shared between threads.
class ZipReader {
 public:
  // Opens the archive: finds the end record, reads every central-directory
  // record and locates each entry's data. The first fault ends the opening.
  static std::expected<ZipReader, FormatError> open(std::span<const std::uint8_t> bytes);

  // Every record, in central-directory order, names repeated included.
  std::span<const Entry> entries() const noexcept { return entries_; }

  // The first entry named exactly `name`, or null.
  const Entry* find(std::string_view name) const;

  // The entry's uncompressed bytes, refused with LimitExceeded before any
  // decoding when its declared size is above `max` bytes.
  std::expected<std::vector<std::uint8_t>, FormatError> read(const Entry& entry,
                                                             std::uint64_t max) const;

  // find, then read; an absent name is Corrupt "missing `{}`".
  std::expected<std::vector<std::uint8_t>, FormatError> read_by_name(std::string_view name,
                                                                     std::uint64_t max) const;

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
      return std::hash<std::string_view>{}(name);
    }
  };

  ZipReader() = default;

  std::span<const std::uint8_t> bytes_;
  std::vector<Entry> entries_;
  // Name -> position of its first entry.
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};

// Builds a stored ZIP archive in memory: each entry method 0, UTF-8 flag,
// date 1980-01-01, no extra field or comment, in the order added (a caller
// that needs a particular first entry adds it first). Used by one thread.
class ZipWriter {
 public:
  // Appends one entry. Refused, with nothing appended and the writer still
  // usable: a name that is empty, not UTF-8, absolute, or holds "\", NUL or
  // an empty, "." or ".." segment (Unsupported "invalid zip entry name
  // `{}`"), and anything that would need ZIP64 (the 65535th entry, a name
  // over 65535 bytes, data or an offset at 0xFFFFFFFF or beyond).
  std::expected<void, FormatError> add(std::string_view name, std::span<const std::uint8_t> data);

  // The archive: the entries, the central directory and the end record.
  // Consumes the writer, whether it succeeds or not.
  std::expected<std::vector<std::uint8_t>, FormatError> finish() &&;

 private:
  std::vector<std::uint8_t> archive_;    // local headers, names and data
  std::vector<std::uint8_t> directory_;  // central-directory records
  std::uint16_t count_ = 0;
};

}  // namespace marblewick_format::zip
