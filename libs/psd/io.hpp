#pragma once
// The bounded cursor every reader of the codecs walks, the big-endian
// appenders every writer uses, and the format's text fields (Pascal
// strings, counted UTF-16 strings, legacy one-byte names).
//
// Every Reader operation checks the bytes it needs before touching them; a
// shortage is UnexpectedEof at the position where the operation started,
// with the number of missing bytes, and consumes nothing. Counts as large
// as the whole 64-bit range give that error, never an overflow.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/psd/error.hpp"

namespace marblewick_psd::io {

using error::PsdError;
using error::PsdResult;

class Reader {
 public:
  // `data` is borrowed and must outlive the reader and its sub-readers.
  // Numbers are big-endian (PSD, PSB, presets) unless `little_endian`
  // (the PSD data of a little-endian layered TIFF).
  explicit Reader(std::span<const std::uint8_t> data, bool little_endian = false) noexcept
      : data_(data), little_endian_(little_endian) {}

  std::span<const std::uint8_t> data() const noexcept { return data_; }
  std::uint64_t pos() const noexcept { return pos_; }
  std::uint64_t remaining() const noexcept { return data_.size() - pos_; }
  bool at_end() const noexcept { return pos_ == data_.size(); }
  bool little_endian() const noexcept { return little_endian_; }
  // The bytes not read yet, without consuming them.
  std::span<const std::uint8_t> rest() const noexcept { return data_.subspan(pos_); }

  // Nothing when `n` more bytes remain, else the UnexpectedEof a read of
  // `n` bytes here would give. Consumes nothing.
  PsdResult<void> require(std::uint64_t n) const;
  // require(count x item_size), the product saturating: checks a count
  // from the file against the bytes left before anything is reserved.
  PsdResult<void> require_items(std::uint64_t count, std::uint64_t item_size) const;

  PsdResult<std::uint8_t> u8();
  PsdResult<std::uint16_t> u16();
  PsdResult<std::int16_t> i16();
  PsdResult<std::uint32_t> u32();
  PsdResult<std::int32_t> i32();
  PsdResult<std::uint64_t> u64();
  PsdResult<std::int64_t> i64();
  // 8 bytes read as a u64 in the byte order, taken as the bits of a double.
  PsdResult<double> f64();
  // The next 4 bytes as stored, never swapped (signatures and keys).
  PsdResult<std::array<std::uint8_t, 4>> array();
  PsdResult<void> skip(std::uint64_t n);
  // The next `n` bytes, borrowed.
  PsdResult<std::span<const std::uint8_t>> bytes_u64(std::uint64_t n);
  // A reader over the next `n` bytes, at its own position 0, with this
  // reader's byte order; this reader moves past them. Offsets in the
  // sub-reader's errors count from its first byte.
  PsdResult<Reader> sub(std::uint64_t n);
  // A section or block length: 8 bytes with `long_length` (PSB), else 4.
  PsdResult<std::uint64_t> len_field(bool long_length);

 private:
  // The next `n` bytes, consumed, after require(n).
  PsdResult<std::span<const std::uint8_t>> take(std::uint64_t n);
  template <class T, class F>
  PsdResult<T> read_as(std::uint64_t n, F convert);
  std::uint64_t number(std::span<const std::uint8_t> bytes) const noexcept;

  std::span<const std::uint8_t> data_;
  std::uint64_t pos_ = 0;
  bool little_endian_ = false;
};

// The big-endian appenders of every writer (always big-endian; the
// layered-TIFF transcoder turns written data around itself).
using Bytes = std::vector<std::uint8_t>;
void put_u8(Bytes& out, std::uint8_t v);
void put_u16(Bytes& out, std::uint16_t v);
void put_i16(Bytes& out, std::int16_t v);
void put_u32(Bytes& out, std::uint32_t v);
void put_i32(Bytes& out, std::int32_t v);
void put_u64(Bytes& out, std::uint64_t v);
void put_i64(Bytes& out, std::int64_t v);
void put_f64(Bytes& out, double v);
void put_bytes(Bytes& out, std::span<const std::uint8_t> bytes);
// A signature or key of exactly four bytes ("8BIM", "luni").
void put_key(Bytes& out, std::string_view four_chars);
// A section or block length, 8 bytes with `long_length`, else 4; the
// caller has checked that a 4-byte length fits.
void put_len_field(Bytes& out, bool long_length, std::uint64_t v);

// Padding that makes `n` a multiple of `align`: (align - n mod align) mod align.
constexpr std::uint64_t padding_for(std::uint64_t n, std::uint64_t align) noexcept {
  return align == 0 ? 0 : (align - n % align) % align;
}

// A Pascal string: one length byte n, n bytes, then padding that makes
// n + 1 a multiple of `align` (2 for resource names, 4 for layer names).
// The bytes are returned as stored; the padding is skipped unread. Fails
// without consuming anything.
PsdResult<std::vector<std::uint8_t>> read_pascal(Reader& r, std::uint32_t align);
// Appends a Pascal string of the first min(size, 255) bytes of `text`.
void write_pascal(Bytes& out, std::span<const std::uint8_t> text, std::uint32_t align);
void write_pascal(Bytes& out, std::string_view text, std::uint32_t align);

// A u32 count and that many UTF-16 units, both in the reader's byte order.
// The count is checked against the bytes left before anything is
// allocated. Fails without consuming anything.
PsdResult<std::vector<std::uint16_t>> read_unicode_units(Reader& r);

// The most UTF-16 units the format's writers store for one text.
inline constexpr std::size_t MAX_TEXT_UNITS = 1024;

// The UTF-16 units of `text`, at most MAX_TEXT_UNITS, cut before the first
// character that would pass it (a surrogate pair is never split).
std::vector<std::uint16_t> utf16_units(std::string_view text);

// The text of big-endian UTF-16 units stored in `bytes` (a trailing odd
// byte is ignored): the first `keep` units at most, trailing NUL units
// dropped, unpaired surrogates as U+FFFD. Preset files store names so.
std::string units_text_lossy(std::span<const std::uint8_t> bytes, std::size_t keep);

// A legacy one-byte name as text: the bytes unchanged when they are valid
// UTF-8, otherwise read as Latin-1.
std::string decode_legacy_name(std::span<const std::uint8_t> bytes);

}  // namespace marblewick_psd::io
