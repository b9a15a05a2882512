#include "libs/raw/tiff.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "libs/base/utf8.hpp"

namespace marblewick_raw::tiff {

namespace {

constexpr std::uint32_t kMaxEntries = 4096;
constexpr std::size_t kMaxWalk = 64;
constexpr std::uint32_t kMaxPointers = 16;
constexpr std::uint32_t kMaxValues = 1u << 20;
constexpr std::uint16_t kSubIfds = 330;
constexpr std::uint16_t kExifIfd = 34665;

// The position of value `index`, or nothing on overflow or past the count.
std::optional<std::uint64_t> value_pos(const IfdEntry& e, std::uint64_t index) {
  if (index >= e.count) return std::nullopt;
  const std::uint64_t size = type_size(e.type);
  // index < 2^32 and size <= 8: the product fits.
  const std::uint64_t step = index * size;
  if (e.value_at > UINT64_MAX - step) return std::nullopt;
  return e.value_at + step;
}

}  // namespace

std::uint64_t type_size(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;
    default: return 0;
  }
}

const IfdEntry* find_tag(std::span<const IfdEntry> entries, std::uint16_t tag) {
  for (const IfdEntry& e : entries) {
    if (e.tag == tag) return &e;
  }
  return nullptr;
}

const IfdEntry* Ifd::find(std::uint16_t tag) const { return find_tag(entries, tag); }

std::optional<Tiff> Tiff::from_header(std::span<const std::uint8_t> data) {
  if (data.size() < 8) return std::nullopt;
  Tiff t;
  t.data = data;
  t.little_endian = data[0] == 0x49 && data[1] == 0x49;
  t.first_ifd = *t.u32(4);
  return t;
}

std::optional<Ifd> Tiff::ifd_at(std::uint64_t offset) const {
  const auto count = u16(offset);
  if (!count || *count == 0 || *count > kMaxEntries) return std::nullopt;
  Ifd ifd;
  ifd.offset = offset;
  ifd.entries.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    // offset + 2 + 12 i: offset is at most 2^64 - 3 here (two bytes were
    // read), and the entry read below fails before wrapping matters.
    const std::uint64_t step = 2 + 12 * static_cast<std::uint64_t>(i);
    if (offset > UINT64_MAX - step) break;
    const std::uint64_t at = offset + step;
    const auto tag = u16(at);
    const auto type = at <= UINT64_MAX - 2 ? u16(at + 2) : std::nullopt;
    const auto n = at <= UINT64_MAX - 4 ? u32(at + 4) : std::nullopt;
    if (!tag || !type || !n) break;
    IfdEntry e;
    e.tag = *tag;
    e.type = *type;
    e.count = *n;
    if (e.byte_size() >= 5) {
      const auto where = at <= UINT64_MAX - 8 ? u32(at + 8) : std::nullopt;
      if (!where) return std::nullopt;
      e.value_at = *where;
    } else {
      e.value_at = at + 8;
    }
    ifd.entries.push_back(e);
  }
  return ifd;
}

std::vector<Ifd> Tiff::all_ifds() const {
  std::vector<std::uint64_t> pending{first_ifd};
  std::vector<std::uint64_t> visited;
  std::vector<Ifd> out;
  while (!pending.empty()) {
    const std::uint64_t offset = pending.back();
    pending.pop_back();
    if (offset == 0 || visited.size() >= kMaxWalk ||
        std::find(visited.begin(), visited.end(), offset) != visited.end()) {
      continue;
    }
    visited.push_back(offset);
    auto ifd = ifd_at(offset);
    if (!ifd) continue;
    const std::uint64_t step = 2 + 12 * static_cast<std::uint64_t>(ifd->entries.size());
    if (offset <= UINT64_MAX - step) {
      if (auto next = u32(offset + step); next && *next != 0) pending.push_back(*next);
    }
    for (std::uint16_t tag : {kSubIfds, kExifIfd}) {
      const IfdEntry* e = ifd->find(tag);
      if (!e) continue;
      const std::uint32_t n = std::min(e->count, kMaxPointers);
      std::vector<std::uint64_t> values;
      bool ok = true;
      for (std::uint32_t i = 0; i < n && ok; ++i) {
        auto v = uint(*e, i);
        if (v) values.push_back(*v); else ok = false;
      }
      if (ok) pending.insert(pending.end(), values.rbegin(), values.rend());
    }
    out.push_back(std::move(*ifd));
  }
  return out;
}

std::optional<std::uint32_t> Tiff::uint(const IfdEntry& e, std::uint64_t index) const {
  const auto pos = value_pos(e, index);
  if (!pos) return std::nullopt;
  const ByteView b = bytes();
  switch (e.type) {
    case 1: case 7: {
      auto v = b.u8(*pos);
      return v ? std::optional<std::uint32_t>(*v) : std::nullopt;
    }
    case 3: {
      auto v = u16(*pos);
      return v ? std::optional<std::uint32_t>(*v) : std::nullopt;
    }
    case 4: case 13: return u32(*pos);
    case 6: {
      auto v = b.u8(*pos);
      if (!v || (*v & 0x80)) return std::nullopt;
      return *v;
    }
    case 8: {
      auto v = u16(*pos);
      if (!v || (*v & 0x8000)) return std::nullopt;
      return *v;
    }
    case 9: {
      auto v = u32(*pos);
      if (!v || (*v & 0x80000000u)) return std::nullopt;
      return *v;
    }
    default: return std::nullopt;
  }
}

std::vector<std::uint32_t> Tiff::uints(const IfdEntry& e) const {
  const std::uint32_t n = std::min(e.count, kMaxValues);
  std::vector<std::uint32_t> out;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    auto v = uint(e, i);
    if (!v) return {};
    out.push_back(*v);
  }
  return out;
}

std::optional<double> Tiff::float_at(const IfdEntry& e, std::uint64_t index) const {
  const auto pos = value_pos(e, index);
  if (!pos) return std::nullopt;
  const ByteView b = bytes();
  std::optional<double> v;
  switch (e.type) {
    case 1: case 7: if (auto x = b.u8(*pos)) v = *x; break;
    case 3: if (auto x = u16(*pos)) v = *x; break;
    case 4: case 13: if (auto x = u32(*pos)) v = *x; break;
    case 6: if (auto x = b.u8(*pos)) v = static_cast<std::int8_t>(*x); break;
    case 8: if (auto x = u16(*pos)) v = static_cast<std::int16_t>(*x); break;
    case 9: if (auto x = u32(*pos)) v = static_cast<std::int32_t>(*x); break;
    case 5: {
      auto num = u32(*pos);
      auto den = *pos <= UINT64_MAX - 4 ? u32(*pos + 4) : std::nullopt;
      if (num && den && *den != 0) v = static_cast<double>(*num) / static_cast<double>(*den);
      break;
    }
    case 10: {
      auto num = u32(*pos);
      auto den = *pos <= UINT64_MAX - 4 ? u32(*pos + 4) : std::nullopt;
      if (num && den && *den != 0) {
        v = static_cast<double>(static_cast<std::int32_t>(*num)) /
            static_cast<double>(static_cast<std::int32_t>(*den));
      }
      break;
    }
    case 11: if (auto x = u32(*pos)) v = std::bit_cast<float>(*x); break;
    case 12: if (auto x = b.u64(*pos, little_endian)) v = std::bit_cast<double>(*x); break;
    default: break;
  }
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::vector<double> Tiff::tag_floats(std::span<const IfdEntry> entries, std::uint16_t tag) const {
  const IfdEntry* e = find_tag(entries, tag);
  if (!e) return {};
  const std::uint32_t n = std::min(e->count, kMaxValues);
  std::vector<double> out;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    auto v = float_at(*e, i);
    if (!v) return {};
    out.push_back(*v);
  }
  return out;
}

std::optional<std::string> Tiff::tag_ascii(std::span<const IfdEntry> entries,
                                           std::uint16_t tag) const {
  const IfdEntry* e = find_tag(entries, tag);
  if (!e) return std::nullopt;
  auto bytes_of = bytes().range(e->value_at, e->byte_size());
  if (!bytes_of) return std::nullopt;
  auto b = *bytes_of;
  const auto end = std::find(b.begin(), b.end(), std::uint8_t{0});
  const std::string text =
      marblewick_base::to_valid_utf8(b.first(static_cast<std::size_t>(end - b.begin())));
  std::string trimmed{marblewick_base::trim_white_space(text)};
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<std::span<const std::uint8_t>> Tiff::raw(const IfdEntry& e) const {
  if (type_size(e.type) == 0) return std::span<const std::uint8_t>{};
  return bytes().range(e.value_at, e.byte_size());
}

std::optional<std::string> Tiff::first_ascii(std::span<const Ifd> ifds, std::uint16_t tag) const {
  for (const Ifd& ifd : ifds) {
    if (auto text = tag_ascii(ifd.entries, tag)) return text;
  }
  return std::nullopt;
}

}  // namespace marblewick_raw::tiff
