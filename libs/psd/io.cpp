#include "libs/psd/io.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"
#include "libs/base/utf16.hpp"

namespace marblewick_psd::io {

PsdResult<void> Reader::require(std::uint64_t n) const {
  if (n <= remaining()) return {};
  // needed = pos + n - size, written as n - remaining so it cannot overflow.
  return std::unexpected(PsdError::unexpected_eof(pos_, n - remaining()));
}

PsdResult<void> Reader::require_items(std::uint64_t count, std::uint64_t item_size) const {
  return require(marblewick_base::saturating_mul(count, item_size));
}

PsdResult<std::span<const std::uint8_t>> Reader::take(std::uint64_t n) {
  if (auto ok = require(n); !ok) return std::unexpected(ok.error());
  const auto bytes = data_.subspan(static_cast<std::size_t>(pos_), static_cast<std::size_t>(n));
  pos_ += n;
  return bytes;
}

std::uint64_t Reader::number(std::span<const std::uint8_t> bytes) const noexcept {
  std::uint64_t v = 0;
  if (little_endian_) {
    for (std::size_t i = bytes.size(); i-- > 0;) v = (v << 8) | bytes[i];
  } else {
    for (const std::uint8_t b : bytes) v = (v << 8) | b;
  }
  return v;
}

// g++ 12's std::expected has no transform(): these read through one helper.
template <class T, class F>
PsdResult<T> Reader::read_as(std::uint64_t n, F convert) {
  auto bytes = take(n);
  if (!bytes) return std::unexpected(bytes.error());
  return convert(*bytes);
}

PsdResult<std::uint8_t> Reader::u8() {
  return read_as<std::uint8_t>(1, [](auto b) { return b[0]; });
}

PsdResult<std::uint16_t> Reader::u16() {
  return read_as<std::uint16_t>(2,
                                [this](auto b) { return static_cast<std::uint16_t>(number(b)); });
}

PsdResult<std::int16_t> Reader::i16() {
  return read_as<std::int16_t>(2, [this](auto b) { return static_cast<std::int16_t>(number(b)); });
}

PsdResult<std::uint32_t> Reader::u32() {
  return read_as<std::uint32_t>(4,
                                [this](auto b) { return static_cast<std::uint32_t>(number(b)); });
}

PsdResult<std::int32_t> Reader::i32() {
  return read_as<std::int32_t>(4, [this](auto b) { return static_cast<std::int32_t>(number(b)); });
}

PsdResult<std::uint64_t> Reader::u64() {
  return read_as<std::uint64_t>(8, [this](auto b) { return number(b); });
}

PsdResult<std::int64_t> Reader::i64() {
  return read_as<std::int64_t>(8, [this](auto b) { return static_cast<std::int64_t>(number(b)); });
}

PsdResult<double> Reader::f64() {
  return read_as<double>(8, [this](auto b) { return std::bit_cast<double>(number(b)); });
}

PsdResult<std::array<std::uint8_t, 4>> Reader::array() {
  return read_as<std::array<std::uint8_t, 4>>(4, [](auto b) {
    return std::array<std::uint8_t, 4>{b[0], b[1], b[2], b[3]};
  });
}

PsdResult<void> Reader::skip(std::uint64_t n) {
  if (auto ok = require(n); !ok) return ok;
  pos_ += n;
  return {};
}

PsdResult<std::span<const std::uint8_t>> Reader::bytes_u64(std::uint64_t n) { return take(n); }

PsdResult<Reader> Reader::sub(std::uint64_t n) {
  return read_as<Reader>(n, [this](auto b) { return Reader(b, little_endian_); });
}

PsdResult<std::uint64_t> Reader::len_field(bool long_length) {
  return read_as<std::uint64_t>(long_length ? 8 : 4, [this](auto b) { return number(b); });
}

namespace {

void put_be(Bytes& out, std::uint64_t v, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

void put_u8(Bytes& out, std::uint8_t v) { out.push_back(v); }
void put_u16(Bytes& out, std::uint16_t v) { put_be(out, v, 2); }
void put_i16(Bytes& out, std::int16_t v) { put_be(out, static_cast<std::uint16_t>(v), 2); }
void put_u32(Bytes& out, std::uint32_t v) { put_be(out, v, 4); }
void put_i32(Bytes& out, std::int32_t v) { put_be(out, static_cast<std::uint32_t>(v), 4); }
void put_u64(Bytes& out, std::uint64_t v) { put_be(out, v, 8); }
void put_i64(Bytes& out, std::int64_t v) { put_be(out, static_cast<std::uint64_t>(v), 8); }
void put_f64(Bytes& out, double v) { put_be(out, std::bit_cast<std::uint64_t>(v), 8); }
void put_bytes(Bytes& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
void put_key(Bytes& out, std::string_view four_chars) {
  if (four_chars.size() != 4) MW_PANIC("a four-character key must have exactly 4 bytes");
  out.insert(out.end(), four_chars.begin(), four_chars.end());
}
void put_len_field(Bytes& out, bool long_length, std::uint64_t v) {
  put_be(out, v, long_length ? 8 : 4);
}

PsdResult<std::vector<std::uint8_t>> read_pascal(Reader& r, std::uint32_t align) {
  Reader probe = r;
  auto n = probe.u8();
  if (!n) return std::unexpected(n.error());
  auto text = probe.bytes_u64(*n);
  if (!text) return std::unexpected(text.error());
  if (auto pad = probe.skip(padding_for(std::uint64_t{*n} + 1, align)); !pad)
    return std::unexpected(pad.error());
  r = probe;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

void write_pascal(Bytes& out, std::span<const std::uint8_t> text, std::uint32_t align) {
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  out.push_back(static_cast<std::uint8_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  out.insert(out.end(), padding_for(n + 1, align), 0);
}

void write_pascal(Bytes& out, std::string_view text, std::uint32_t align) {
  write_pascal(out, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
               align);
}

PsdResult<std::vector<std::uint16_t>> read_unicode_units(Reader& r) {
  Reader probe = r;
  auto count = probe.u32();
  if (!count) return std::unexpected(count.error());
  if (auto ok = probe.require_items(*count, 2); !ok) return std::unexpected(ok.error());
  std::vector<std::uint16_t> units;
  units.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) units.push_back(*probe.u16());
  r = probe;
  return units;
}

std::vector<std::uint16_t> utf16_units(std::string_view text) {
  return marblewick_base::utf16_units_within(text, MAX_TEXT_UNITS);
}

std::string units_text_lossy(std::span<const std::uint8_t> bytes, std::size_t keep) {
  std::vector<std::uint16_t> units;
  const std::size_t n = std::min(bytes.size() / 2, keep);
  units.reserve(n);
  for (std::size_t k = 0; k < n; ++k)
    units.push_back(static_cast<std::uint16_t>((bytes[2 * k] << 8) | bytes[2 * k + 1]));
  while (!units.empty() && units.back() == 0) units.pop_back();
  return marblewick_base::utf16_to_utf8_lossy(units);
}

std::string decode_legacy_name(std::span<const std::uint8_t> bytes) {
  return marblewick_base::utf8_or_latin1(bytes);
}

}  // namespace marblewick_psd::io
