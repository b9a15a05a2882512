#include "libs/text/tables/sfnt.hpp"

#include "libs/base/utf16.hpp"
#include "libs/base/utf8.hpp"

namespace marblewick_text::sfnt {

FileKind file_kind(const BeBytes& data) {
  const auto t = data.u32(0);
  if (!t) return FileKind::Other;
  switch (*t) {
    case 0x00010000u: return FileKind::TrueType;
    case tag("OTTO"): return FileKind::Cff;
    case tag("true"): return FileKind::AppleTrueType;
    case tag("ttcf"): return FileKind::Collection;
    default: return FileKind::Other;
  }
}

std::uint32_t collection_face_count(const BeBytes& data) {
  const auto n = data.u32(8);
  if (!n) return 0;
  const auto end = element_offset(12, *n, 4);
  if (!end || *end > data.size()) return 0;
  return *n;
}

std::optional<std::uint32_t> face_offset(const BeBytes& data, std::uint32_t index) {
  const FileKind kind = file_kind(data);
  if (kind == FileKind::Other) return std::nullopt;
  if (kind != FileKind::Collection) {
    if (index != 0) return std::nullopt;
    return 0u;
  }
  if (index >= collection_face_count(data)) return std::nullopt;
  const auto at = element_offset(12, index, 4);
  if (!at) return std::nullopt;
  return data.u32(*at);
}

std::optional<std::vector<TableRecord>> table_directory(const BeBytes& data,
                                                        std::uint64_t offset) {
  if (!data.holds(offset, 12)) return std::nullopt;
  const auto count = data.u16(offset + 4);
  std::vector<TableRecord> tables;
  tables.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto at = element_offset(offset + 12, i, 16);
    if (!at || !data.holds(*at, 16)) return std::nullopt;
    TableRecord r{*data.u32(*at), *data.u32(*at + 8), *data.u32(*at + 12)};
    if (!data.holds(r.offset, r.length)) return std::nullopt;
    tables.push_back(r);
  }
  return tables;
}

std::optional<TableRecord> find_table(const std::vector<TableRecord>& tables, std::uint32_t t) {
  for (const auto& r : tables) {
    if (r.tag == t) return r;
  }
  return std::nullopt;
}

std::vector<NameRecord> name_records(const BeBytes& data, const TableRecord& name) {
  std::vector<NameRecord> out;
  const auto bytes = data.slice(name.offset, name.length);
  if (!bytes) return out;
  const BeBytes table(*bytes);
  const auto count = table.u16(2);
  const auto storage = table.u16(4);
  if (!count || !storage) return out;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::uint64_t at = 6 + std::uint64_t{i} * 12;
    if (!table.holds(at, 12)) break;
    NameRecord r{*table.u16(at), *table.u16(at + 2), *table.u16(at + 4), *table.u16(at + 6), 0,
                 *table.u16(at + 8)};
    const std::uint64_t within = std::uint64_t{*storage} + *table.u16(at + 10);
    if (!table.holds(within, r.length)) continue;
    r.offset = name.offset + within;
    out.push_back(r);
  }
  return out;
}

std::string decode_name(const BeBytes& data, const NameRecord& r) {
  const auto bytes = data.slice(r.offset, r.length);
  if (!bytes) return {};
  if (r.platform == 0 || r.platform == 3) {
    std::vector<std::uint16_t> units;
    units.reserve(bytes->size() / 2);
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
      units.push_back(static_cast<std::uint16_t>(((*bytes)[i] << 8) | (*bytes)[i + 1]));
    }
    return marblewick_base::utf16_to_utf8_lossy(units);
  }
  std::string out;
  for (const std::uint8_t b : *bytes) {
    marblewick_base::append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{0xFFFD});
  }
  return out;
}

bool is_english(const NameRecord& r) {
  return (r.platform == 3 && r.language == 0x0409) || (r.platform == 1 && r.language == 0);
}

}  // namespace marblewick_text::sfnt
