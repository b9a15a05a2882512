#pragma once
// The forgiving reader of TIFF structures shared by every camera raw
// decoder. It never fails and never reads outside its bytes: whatever lies
// outside, overflows or has the wrong type is simply absent, and the caller
// decides in which words that is fatal.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libs/raw/bytes.hpp"

namespace marblewick_raw::tiff {

// The size in bytes of one value of a field type; 0 outside 1..18 and for
// the unassigned 14 and 15.
std::uint64_t type_size(std::uint16_t type);

// One parsed 12-byte directory entry.
struct IfdEntry {
  std::uint64_t value_at = 0;  // absolute position of the value bytes
  std::uint32_t count = 0;
  std::uint16_t tag = 0;
  std::uint16_t type = 0;

  // size(type) x count, in 64 bits (it cannot overflow).
  std::uint64_t byte_size() const { return type_size(type) * count; }
  friend bool operator==(const IfdEntry&, const IfdEntry&) = default;
};

// One directory: its entries in stored order (duplicates kept) and its own
// offset. Look-ups by tag take the first entry with the tag.
struct Ifd {
  std::vector<IfdEntry> entries;
  std::uint64_t offset = 0;

  const IfdEntry* find(std::uint16_t tag) const;
};

// A view of a TIFF structure over borrowed bytes (a whole file or a
// sub-range of it); holds no parsed state and is cheap to copy.
struct Tiff {
  std::span<const std::uint8_t> data;
  std::uint64_t first_ifd = 0;
  bool little_endian = true;

  // A view whose byte order is taken from bytes 0..1 ("II" or anything else
  // as "MM") and first IFD from bytes 4..7; nothing when fewer than 8 bytes.
  // Which header forms are acceptable is the caller's rule.
  static std::optional<Tiff> from_header(std::span<const std::uint8_t> data);

  ByteView bytes() const { return ByteView(data); }
  std::optional<std::uint16_t> u16(std::uint64_t pos) const { return bytes().u16(pos, little_endian); }
  std::optional<std::uint32_t> u32(std::uint64_t pos) const { return bytes().u32(pos, little_endian); }

  // The IFD at `offset`: 1..4096 entries; a directory cut off by the end of
  // the data keeps the entries before the cut; an out-of-line value whose
  // offset word is cut off drops the whole IFD.
  std::optional<Ifd> ifd_at(std::uint64_t offset) const;
  // Every IFD reachable from `first_ifd` through next links, SubIFDs (330)
  // and the EXIF IFD (34665), depth first, each visited once, at most 64.
  std::vector<Ifd> all_ifds() const;

  std::optional<std::uint32_t> uint(const IfdEntry& entry, std::uint64_t index) const;
  // All values (at most 1,048,576), or the empty list when any is unreadable.
  std::vector<std::uint32_t> uints(const IfdEntry& entry) const;
  // A finite value of an integer, rational or floating-point entry.
  std::optional<double> float_at(const IfdEntry& entry, std::uint64_t index) const;
  std::vector<double> tag_floats(std::span<const IfdEntry> entries, std::uint16_t tag) const;
  // The text up to the first zero byte, invalid UTF-8 repaired, white space
  // trimmed; nothing when absent, outside the data or empty.
  std::optional<std::string> tag_ascii(std::span<const IfdEntry> entries, std::uint16_t tag) const;
  // The whole value's bytes (empty for unknown types), or nothing when
  // they do not lie inside the data.
  std::optional<std::span<const std::uint8_t>> raw(const IfdEntry& entry) const;

  // The first `tag_ascii` of `tag` over `all_ifds` in walk order (make 271,
  // model 272).
  std::optional<std::string> first_ascii(std::span<const Ifd> ifds, std::uint16_t tag) const;
};

// The first entry with `tag`, or null.
const IfdEntry* find_tag(std::span<const IfdEntry> entries, std::uint16_t tag);

}  // namespace marblewick_raw::tiff
