// The transcoder's state, its primitives, channel data and length-prefixed
// regions.

#include <algorithm>
#include <limits>

#include "libs/base/memory.hpp"
#include "libs/psd/tiff/transcode.hpp"
#include "libs/psd/tiff/transcode/try.hpp"

namespace marblewick_psd::tiff::transcode {

using error::Limit;

std::uint64_t row_count(std::int32_t top, std::int32_t bottom) noexcept {
  if (bottom < top) return 0;
  const std::int64_t rows = std::int64_t{bottom} - std::int64_t{top};
  return rows > std::numeric_limits<std::int32_t>::max()
             ? std::uint64_t{std::numeric_limits<std::int32_t>::max()}
             : static_cast<std::uint64_t>(rows);
}

Tx::Tx(std::span<const std::uint8_t> input, bool from_le_, bool to_le_, bool psb_) noexcept
    : src(input, from_le_), from_le(from_le_), to_le(to_le_), psb(psb_) {}

Tx::Tx(io::Reader src_, bool from_le_, bool to_le_, bool psb_, std::uint64_t depth_,
       io::Bytes out_) noexcept
    : out(std::move(out_)), src(src_), depth(depth_), from_le(from_le_), to_le(to_le_),
      psb(psb_) {}

PsdResult<Tx> Tx::with_room(std::span<const std::uint8_t> input, bool from_le, bool to_le,
                            bool psb, std::uint64_t budget) {
  // The output is never larger than the input (lengths are rewritten in
  // fields of their own size, dropped blocks only shrink it), so room for
  // the input is room for the whole result.
  if (input.size() > budget || !marblewick_base::fits_in_memory(input.size()))
    return std::unexpected(PsdError::limit(Limit::LayerDataMemory));
  Tx tx(input, from_le, to_le, psb);
  tx.out.reserve(input.size());
  return tx;
}

// ---- Numbers and codes.

PsdResult<std::uint64_t> Tx::number(std::uint64_t n) {
  MW_TX_LET(bytes, src.bytes_u64(n));
  std::uint64_t v = 0;
  if (from_le) {
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) v = v << 8 | *it;
  } else {
    for (const std::uint8_t b : bytes) v = v << 8 | b;
  }
  if (from_le == to_le) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  } else {
    out.insert(out.end(), bytes.rbegin(), bytes.rend());
  }
  return v;
}

void Tx::put_number(std::uint64_t v, std::uint64_t n) {
  out.resize(out.size() + n);
  patch_number(out.size() - n, v, n);
}

void Tx::patch_number(std::uint64_t at, std::uint64_t v, std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t byte = static_cast<std::uint8_t>(v >> (8 * i));
    out[at + (to_le ? i : n - 1 - i)] = byte;
  }
}

PsdResult<std::uint8_t> Tx::u8() {
  MW_TX_LET(b, src.u8());
  out.push_back(b);
  return b;
}

PsdResult<std::uint16_t> Tx::u16() {
  MW_TX_LET(v, number(2));
  return static_cast<std::uint16_t>(v);
}

PsdResult<std::int32_t> Tx::i32() {
  MW_TX_LET(v, number(4));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

Status Tx::f32() {
  MW_TX_TRY(number(4));
  return {};
}

PsdResult<std::uint64_t> Tx::f64() { return number(8); }

PsdResult<Code> Tx::key() {
  // A code swaps exactly like a 4-byte number; its canonical form is the
  // big-endian reading.
  MW_TX_LET(v, number(4));
  return Code{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
              static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

Status Tx::raw(std::uint64_t n) {
  MW_TX_LET(bytes, src.bytes_u64(n));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return {};
}

void Tx::rest() { (void)raw(src.remaining()); }

Status Tx::u16s(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) MW_TX_TRY(number(2));
  return {};
}

Status Tx::i32s(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) MW_TX_TRY(number(4));
  return {};
}

Status Tx::f64s(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) MW_TX_TRY(number(8));
  return {};
}

std::uint64_t Tx::u16s_upto(std::uint64_t n) {
  std::uint64_t done = 0;
  while (done < n && src.remaining() >= 2) {
    (void)number(2);
    ++done;
  }
  return done;
}

void Tx::u16s_to_end() {
  while (src.remaining() >= 2) (void)number(2);
  rest();
}

void Tx::u32s_to_end() {
  while (src.remaining() >= 4) (void)number(4);
  rest();
}

Status Tx::pascal(std::uint32_t align) {
  MW_TX_LET(len, u8());
  MW_TX_TRY(raw(len));
  return raw(io::padding_for(std::uint64_t{len} + 1, align));
}

Status Tx::unicode() {
  MW_TX_LET(count, i32());
  const std::uint64_t units = static_cast<std::uint32_t>(count);
  MW_TX_TRY(src.require_items(units, 2));
  return u16s(units);
}

Status Tx::id() {
  MW_TX_LET(len, i32());
  if (len == 0) {
    MW_TX_TRY(key());
    return {};
  }
  return raw(static_cast<std::uint32_t>(len));
}

Status Tx::class_() {
  MW_TX_TRY(unicode());
  return id();
}

// ---- Channel data.

void Tx::rle_counts_sized(std::uint64_t n, bool long_counts) {
  const std::uint64_t width = long_counts ? 4 : 2;
  for (std::uint64_t i = 0; i < n && src.remaining() >= width; ++i) (void)number(width);
}

void Tx::rle_counts(std::uint64_t n) { rle_counts_sized(n, psb); }

Status Tx::channel_data(std::uint64_t rows, bool force_long) {
  MW_TX_LET(method, u16());
  if (method == 1) rle_counts_sized(rows, psb || force_long);
  rest();
  return {};
}

// ---- Regions.

Status Tx::nested(io::Reader slice, std::uint64_t nested_depth, Body f) {
  Tx inner(slice, from_le, to_le, psb, nested_depth, std::move(out));
  Status result = f(inner);
  out = std::move(inner.out);
  if (result) {
    warnings.insert(warnings.end(), std::make_move_iterator(inner.warnings.begin()),
                    std::make_move_iterator(inner.warnings.end()));
  }
  return result;
}

Status Tx::region(std::uint64_t field_bytes, bool counts_itself, Body f) {
  MW_TX_LET(stored, src.len_field(field_bytes == 8));
  const std::uint64_t at = out.size();
  out.resize(at + field_bytes);
  std::uint64_t body = stored;
  if (counts_itself) {
    if (stored < 4) return std::unexpected(PsdError::invalid("length shorter than its own field"));
    body = stored - 4;
  }
  MW_TX_LET(slice, src.sub(body));
  MW_TX_TRY(nested(slice, depth, [&](Tx& t) -> Status {
    MW_TX_TRY(f(t));
    t.rest();
    return {};
  }));
  std::uint64_t written = out.size() - (at + field_bytes);
  if (counts_itself) written += 4;
  if (field_bytes == 4 && written > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(PsdError::limit(Limit::StructureTooLarge));
  patch_number(at, written, field_bytes);
  return {};
}

Status Tx::sized_region(Body f) { return region(4, false, f); }

Status Tx::sized_region_counting(Body f) { return region(4, true, f); }

Status Tx::long_region(Body f) { return region(8, false, f); }

}  // namespace marblewick_psd::tiff::transcode
