#include "libs/raw/nefc.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "libs/base/num_cast.hpp"
#include "libs/raw/bytes.hpp"

namespace marblewick_raw::nefc {

namespace {

std::unexpected<RawError> malformed(std::string t) { return std::unexpected(RawError::malformed(std::move(t))); }
std::unexpected<RawError> unsupported(std::string t) { return std::unexpected(RawError::unsupported(std::move(t))); }

std::int32_t add_saturating(std::int32_t a, std::int32_t b) {
  const std::int64_t s = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(s, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::uint32_t> first(const tiff::Tiff& t, std::span<const tiff::IfdEntry> e, std::uint16_t tag) {
  const tiff::IfdEntry* entry = tiff::find_tag(e, tag);
  return entry ? t.uint(*entry, 0) : std::nullopt;
}

// Most significant bit first, bytes past the end read as 0.
class Bits {
 public:
  explicit Bits(std::span<const std::uint8_t> d) : d_(d) {}
  std::uint32_t peek(unsigned n) {
    fill();
    return static_cast<std::uint32_t>(buf_ >> (64 - n));
  }
  void skip(unsigned n) {
    fill();
    buf_ = n >= 64 ? 0 : buf_ << n;
    count_ -= n;
    consumed_ += n;
  }
  std::uint32_t take(unsigned n) {
    const std::uint32_t v = peek(n);
    skip(n);
    return v;
  }
  std::uint64_t consumed() const { return consumed_; }

 private:
  void fill() {
    while (count_ <= 56) {
      const std::uint8_t b = pos_ < d_.size() ? d_[pos_] : 0;
      ++pos_;
      buf_ |= std::uint64_t{b} << (56 - count_);
      count_ += 8;
    }
  }
  std::span<const std::uint8_t> d_;
  std::size_t pos_ = 0;
  std::uint64_t buf_ = 0;
  unsigned count_ = 0;
  std::uint64_t consumed_ = 0;
};

}  // namespace

const Tree& tree(bool curve, std::uint32_t bits) {
  static const Tree a{{0, 1, 4, 2, 3, 1, 2}, {5, 4, 6, 3, 7, 2, 8, 1, 9, 0, 10, 11, 12}};
  static const Tree b{{0, 1, 4, 2, 2, 3, 1, 2}, {7, 6, 8, 5, 9, 4, 10, 3, 11, 12, 2, 0, 1, 13, 14}};
  static const Tree c{{0, 1, 5, 1, 1, 1, 1, 1, 1}, {5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 255, 10}};
  static const Tree d{{0, 1, 4, 3, 1, 1, 1, 1, 1}, {5, 6, 4, 7, 8, 3, 9, 2, 1, 0, 10, 11, 12}};
  if (!curve) return bits == 12 ? a : b;
  return bits == 12 ? c : d;
}

std::expected<Table, RawError> parse_table(std::span<const std::uint8_t> bytes, bool le, std::uint32_t bits) {
  if (bits != 12 && bits != 14) return unsupported(fmt::format("Nikon compressed NEF with {}-bit samples", bits));
  const ByteView b(bytes);
  const auto too_short = [&] { return malformed(fmt::format("NEF linearization table too short ({} bytes)", bytes.size())); };
  if (bytes.size() < 10) return too_short();
  Table t;
  for (int i = 0; i < 4; ++i) t.predictors[i] = *b.u16(2 + 2 * i, le);
  const std::uint8_t v0 = bytes[0], v1 = bytes[1];
  if (v0 == 0x46) return t;
  if (v0 != 0x44 || (v1 != 0x10 && v1 != 0x20 && v1 != 0x40)) {
    return unsupported(fmt::format("Nikon compressed NEF version 0x{:02x} 0x{:02x}", v0, v1));
  }
  if (bytes.size() < 12) return too_short();
  const std::uint32_t n = *b.u16(10, le);
  if (n < 2) return malformed(fmt::format("NEF linearization curve of {} points", n));
  if (!b.contains(12, 2ull * n)) return too_short();
  std::vector<std::uint16_t> points(n);
  for (std::uint32_t i = 0; i < n; ++i) points[i] = *b.u16(12 + 2 * i, le);
  if (v1 == 0x10) {
    t.curve = std::move(points);
    return t;
  }
  if (bytes.size() >= 564) {
    if (const std::uint32_t split = *b.u16(562, le); split != 0) {
      return unsupported(fmt::format("Nikon \"lossy after split\" compressed NEF (split at row {})", split));
    }
  }
  const std::uint32_t m = v1 == 0x20 ? 1u << bits : 1u << (bits - 2);
  if (!(n - 2 < m && m % (n - 1) == 0)) {
    return unsupported(fmt::format("Nikon compressed NEF: {}-point curve for {}-bit data", n, bits));
  }
  const std::uint32_t step = m / (n - 1);
  std::vector<std::uint16_t> curve((n - 1) * step + 1);
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    for (std::uint32_t j = 0; j < step; ++j) {
      curve[i * step + j] = static_cast<std::uint16_t>((j * points[i + 1] + (step - j) * points[i]) / step);
    }
  }
  curve.back() = points[n - 1];
  t.curve = std::move(curve);
  return t;
}

std::expected<std::vector<std::uint16_t>, RawError> decode(std::span<const std::uint8_t> data, std::uint64_t width,
                                                           std::uint64_t height, std::uint32_t bits,
                                                           const Table& table) {
  if (bits != 12 && bits != 14) return unsupported(fmt::format("Nikon compressed NEF with {}-bit samples", bits));
  const auto pixels = marblewick_base::checked_mul(width, height);
  if (!pixels || *pixels == 0) return malformed("NEF image is empty");
  if (data.size() < *pixels / 4) {
    return malformed(fmt::format("NEF: {} bytes of compressed data for {}x{} pixels", data.size(), width, height));
  }
  const Tree& t = tree(table.curve.has_value(), bits);
  std::array<std::uint16_t, 512> lookup{};  // symbol << 8 | length
  std::uint32_t code = 0;
  std::size_t k = 0;
  for (std::size_t len = 1; len <= t.counts.size(); ++len) {
    for (unsigned i = 0; i < t.counts[len - 1]; ++i, ++k, ++code) {
      if (len > 9) return malformed("NEF Huffman code longer than the lookup");
      if (k >= t.symbols.size()) return malformed("NEF Huffman table is short of symbols");
      const std::uint32_t base = code << (9 - len);
      const std::uint32_t end = base + (1u << (9 - len));
      if (end > 512) return malformed("NEF Huffman table overflows");
      for (std::uint32_t p = base; p < end; ++p) lookup[p] = static_cast<std::uint16_t>(t.symbols[k] << 8 | len);
    }
    code <<= 1;
  }
  const std::int32_t largest = table.curve ? static_cast<std::int32_t>(table.curve->size()) - 1
                                           : static_cast<std::int32_t>((1u << bits) - 1);
  std::vector<std::uint16_t> out(static_cast<std::size_t>(*pixels));
  std::array<std::int32_t, 4> vpred = table.predictors;
  Bits in(data);
  std::uint64_t limited = 0;
  for (std::uint64_t y = 0; y < height; ++y) {
    std::int32_t hpred[2] = {0, 0};
    for (std::uint64_t x = 0; x < width; ++x) {
      const std::uint16_t entry = lookup[in.peek(9)];
      const unsigned len = entry & 0xFF, s = entry >> 8;
      if (len == 0 || s > 16) return malformed(fmt::format("NEF: invalid Huffman code in row {}", y));
      in.skip(len);
      std::int32_t diff = 0;
      if (s > 0) {
        const std::int32_t v = static_cast<std::int32_t>(in.take(s));
        diff = v < (1 << (s - 1)) ? v - ((1 << s) - 1) : v;
      }
      std::int32_t value;
      if (x < 2) {
        std::int32_t& vp = vpred[(y & 1) * 2 + x];
        vp = add_saturating(vp, diff);
        hpred[x] = vp;
        value = vp;
      } else {
        std::int32_t& hp = hpred[x & 1];
        hp = add_saturating(hp, diff);
        value = hp;
      }
      const std::int32_t clamped = std::clamp(value, 0, largest);
      limited += clamped != value;
      out[y * width + x] = table.curve ? (*table.curve)[static_cast<std::size_t>(clamped)]
                                       : static_cast<std::uint16_t>(clamped);
    }
    if (in.consumed() > 8 * std::uint64_t{data.size()} + 64) {
      return malformed(fmt::format("NEF: compressed data ends in row {} of {}", y, height));
    }
  }
  if (limited > *pixels / 1000 + 16) return malformed(fmt::format("NEF: {} decoded values out of range", limited));
  return out;
}

std::expected<std::vector<std::uint16_t>, RawError> unpack_little_rows(std::span<const std::uint8_t> bytes,
                                                                       std::uint64_t width, std::uint64_t height,
                                                                       std::uint32_t bits) {
  const auto invalid = [] { return malformed("packed NEF row layout is invalid or truncated"); };
  if (width == 0 || height == 0) return invalid();
  const std::uint64_t stride = (width * bits + 7) / 8;
  const std::uint64_t padded = (stride + 15) / 16 * 16;
  std::uint64_t row = 0;
  if (bytes.size() == height * stride) row = stride;
  else if (bytes.size() == height * padded) row = padded;
  else return invalid();
  std::vector<std::uint16_t> out(static_cast<std::size_t>(width * height));
  for (std::uint64_t y = 0; y < height; ++y) {
    const std::uint8_t* p = bytes.data() + y * row;
    std::uint64_t acc = 0;
    unsigned have = 0;
    std::size_t next = 0;
    for (std::uint64_t x = 0; x < width; ++x) {
      while (have < bits) {
        acc |= std::uint64_t{p[next++]} << have;
        have += 8;
      }
      out[y * width + x] = static_cast<std::uint16_t>(acc & ((1u << bits) - 1));
      acc >>= bits;
      have -= bits;
    }
  }
  return out;
}

std::expected<sensor::SensorPlane, RawError> read_packed(const tiff::Tiff& t, std::span<const tiff::IfdEntry> raw,
                                                         std::uint32_t bits, const Limits& limits) {
  const auto width = first(t, raw, 256);
  if (!width) return malformed("packed NEF has no width");
  const auto height = first(t, raw, 257);
  if (!height) return malformed("packed NEF has no height");
  const auto file_bits = first(t, raw, 258);
  const auto spp = first(t, raw, 277);
  if (!t.little_endian || file_bits != bits || (spp && *spp != 1)) {
    return unsupported("packed NEF byte order, bit depth or sample layout");
  }
  if (auto ok = limits.check(*width, *height, 2); !ok) return std::unexpected(ok.error());
  const tiff::IfdEntry* offsets = tiff::find_tag(raw, 273);
  const tiff::IfdEntry* counts = tiff::find_tag(raw, 279);
  const auto o = offsets ? t.uints(*offsets) : std::vector<std::uint32_t>{};
  const auto c = counts ? t.uints(*counts) : std::vector<std::uint32_t>{};
  if (o.size() != 1 || c.size() != 1) return unsupported("packed NEF with multiple strips");
  const auto strip = t.bytes().range(o[0], c[0]);
  if (!strip) return malformed("packed NEF strip lies outside the file");
  auto samples = unpack_little_rows(*strip, *width, *height, bits);
  if (!samples) return std::unexpected(samples.error());
  return sensor::SensorPlane{std::move(*samples), *width, *height, 1, bits};
}

std::expected<sensor::SensorPlane, RawError> read_compressed(const tiff::Tiff& t, std::span<const tiff::IfdEntry> raw,
                                                             const std::optional<tiff::Tiff>& note,
                                                             std::span<const tiff::IfdEntry> note_entries,
                                                             const Limits& limits) {
  std::optional<std::uint32_t> code;
  if (note) {
    code = first(*note, note_entries, 0x93);
    if (!code) {
      if (const tiff::IfdEntry* e = tiff::find_tag(note_entries, 0x51); e && e->byte_size() >= 12) {
        if (note->raw(*e)) code = note->u16(e->value_at + 10);
      }
    }
  }
  if (code == 13u || code == 14u) return unsupported("Nikon High Efficiency / High Efficiency* NEF");
  if (code == 6u) return read_packed(t, raw, 12, limits);
  if (code == 10u) return read_packed(t, raw, 14, limits);
  const auto width = first(t, raw, 256);
  if (!width) return malformed("raw image has no width");
  const auto height = first(t, raw, 257);
  if (!height) return malformed("raw image has no height");
  const std::uint32_t spp = first(t, raw, 277).value_or(1);
  if (spp != 1) return unsupported(fmt::format("Nikon compressed NEF with {} samples per pixel", spp));
  const std::uint32_t bits = first(t, raw, 258).value_or(0);
  const tiff::IfdEntry* table_entry = note ? tiff::find_tag(note_entries, 0x96) : nullptr;
  const auto table_bytes = table_entry ? note->raw(*table_entry) : std::nullopt;
  if (!table_bytes) return unsupported("Nikon compressed NEF without a linearization table (maker note 0x96)");
  auto table = parse_table(*table_bytes, note->little_endian, bits);
  if (!table) return std::unexpected(table.error());
  if (auto ok = limits.check(*width, *height, 2); !ok) return std::unexpected(ok.error());
  const tiff::IfdEntry* offsets = tiff::find_tag(raw, 273);
  const tiff::IfdEntry* counts = tiff::find_tag(raw, 279);
  const auto o = offsets ? t.uints(*offsets) : std::vector<std::uint32_t>{};
  const auto c = counts ? t.uints(*counts) : std::vector<std::uint32_t>{};
  if (o.empty() || c.empty()) return malformed("NEF: no image data");
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{o.back()} + c.back(), t.data.size());
  if (o.front() >= end) return malformed("raw data lies outside the file");
  auto samples = decode(t.data.subspan(o.front(), static_cast<std::size_t>(end - o.front())), *width, *height, bits, *table);
  if (!samples) return std::unexpected(samples.error());
  return sensor::SensorPlane{std::move(*samples), *width, *height, 1, bits};
}

}  // namespace marblewick_raw::nefc
