#pragma once
// What ZipWriter refuses before it appends an entry or finishes, apart from
// the bytes themselves, so that the limits can be checked without building
// archives of 4 GiB.
//
// A field at its ZIP64 marker value (0xFFFF entries, 0xFFFFFFFF for a size
// or an offset) tells readers to look for ZIP64 records, which these archives
// never have, so the writer stops one short of every marker.

#include "libs/format/lib.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace marblewick_format::zip {

// Most entries: 0xFFFF itself is the marker.
inline constexpr std::uint64_t kMaxEntries = 0xFFFE;
// Largest entry and largest offset or directory size: 0xFFFFFFFF is the marker.
inline constexpr std::uint64_t kMax32 = 0xFFFFFFFE;
// Longest name: its length field is 16 bits wide and has no marker.
inline constexpr std::uint64_t kMaxNameBytes = 0xFFFF;

// Unsupported "invalid zip entry name `{}`" unless `name` is a relative path
// of non-empty, well-formed UTF-8 segments separated by '/', none of them "."
// or "..", without '\' or NUL.
std::optional<FormatError> check_entry_name(std::string_view name);

// The limits of adding one more entry to a writer holding `entries` entries
// and `archive_bytes` bytes of local records: the first passed, in the
// order count, data size, offset, name length.
std::optional<FormatError> check_add(std::uint64_t entries, std::uint64_t archive_bytes,
                                     std::uint64_t name_bytes, std::uint64_t data_bytes);

// The limits of finishing: the central directory's offset and size.
std::optional<FormatError> check_finish(std::uint64_t archive_bytes,
                                        std::uint64_t directory_bytes);

}  // namespace marblewick_format::zip
