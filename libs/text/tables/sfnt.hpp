#pragma once
// OpenType file structure read through the checked reader: the faces of a
// file (a single font or a "ttcf" collection), a face's table directory and
// its name records. Every offset is checked; damaged data reads as absent.

#include "libs/text/tables/bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marblewick_text::sfnt {

enum class FileKind : std::uint8_t { TrueType, Cff, AppleTrueType, Collection, Other };

// By the first four bytes: 00 01 00 00, "OTTO", "true", "ttcf".
FileKind file_kind(const BeBytes& data);

// The face count of a collection: the 32-bit number at byte 8, or 0 when
// the data cannot hold the 12-byte header and that many 4-byte offsets.
std::uint32_t collection_face_count(const BeBytes& data);

// The offset of face `index`'s table directory: 0 for face 0 of a single
// font; a collection's offset table entry; none otherwise.
std::optional<std::uint32_t> face_offset(const BeBytes& data, std::uint32_t index);

struct TableRecord {
  std::uint32_t tag = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// The table directory at `offset`, when it and every table it lists lie
// inside the data; none when it cannot be read.
std::optional<std::vector<TableRecord>> table_directory(const BeBytes& data, std::uint64_t offset);

std::optional<TableRecord> find_table(const std::vector<TableRecord>& tables, std::uint32_t tag);

struct NameRecord {
  std::uint16_t platform = 0;
  std::uint16_t encoding = 0;
  std::uint16_t language = 0;
  std::uint16_t name_id = 0;
  std::uint64_t offset = 0;  // of the string in the file
  std::uint16_t length = 0;
};

// The records of a 'name' table whose strings lie inside the data.
std::vector<NameRecord> name_records(const BeBytes& data, const TableRecord& name);

// A record's text: UTF-16BE for the Unicode and Windows platforms, ASCII
// with U+FFFD for other bytes elsewhere; unpaired surrogates become U+FFFD.
std::string decode_name(const BeBytes& data, const NameRecord& record);

// Whether a record is in English (Windows language 0x0409 or Macintosh 0).
bool is_english(const NameRecord& record);

}  // namespace marblewick_text::sfnt
