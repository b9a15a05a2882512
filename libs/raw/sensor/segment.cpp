#include "libs/raw/sensor/segment.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "libs/base/num_cast.hpp"
#include "libs/raw/inflate.hpp"
#include "libs/raw/ljpeg.hpp"
#include "libs/raw/sensor/tiles.hpp"

namespace marblewick_raw::sensor {

namespace {

using marblewick_base::checked_mul;
using marblewick_base::saturating_mul;
using marblewick_base::saturating_sub;

constexpr std::uint16_t kTileWidth = 322, kTileLength = 323, kTileOffsets = 324, kTileByteCounts = 325;
constexpr std::uint16_t kStripOffsets = 273, kRowsPerStrip = 278, kStripByteCounts = 279, kPredictor = 317;

std::unexpected<RawError> malformed(std::string text) { return std::unexpected(RawError::malformed(std::move(text))); }

std::optional<std::uint32_t> first_uint(const tiff::Tiff& t, std::span<const tiff::IfdEntry> entries,
                                        std::uint16_t tag) {
  const tiff::IfdEntry* e = tiff::find_tag(entries, tag);
  return e ? t.uint(*e, 0) : std::nullopt;
}

std::vector<std::uint32_t> all_uints(const tiff::Tiff& t, std::span<const tiff::IfdEntry> entries,
                                     std::uint16_t tag) {
  const tiff::IfdEntry* e = tiff::find_tag(entries, tag);
  return e ? t.uints(*e) : std::vector<std::uint32_t>{};
}

std::uint64_t div_up(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0); }

std::expected<std::vector<std::uint16_t>, RawError> lossless(const SegmentContext& c, const Segment& s,
                                                             std::uint64_t rows,
                                                             std::span<const std::uint8_t> bytes) {
  const std::uint64_t spp = c.samples_per_pixel;
  std::uint64_t available = c.limits.max_bytes / 2;
  if (c.quad_interleave && spp == 1) available = saturating_sub(available, saturating_mul(s.width, s.height));
  const auto nominal = checked_mul(s.width, s.height).and_then([&](std::uint64_t v) { return checked_mul(v, spp); });
  const std::uint64_t four = nominal ? saturating_mul(*nominal, 4) : UINT64_MAX;
  auto frame = ljpeg::decode(bytes, std::min(available, four));
  if (!frame) return std::unexpected(frame.error());
  // The frame passed the budget, so these products fit.
  if (frame->samples.size() < spp * rows * s.width) return malformed("lossless JPEG tile is smaller than its tile");
  if (c.quad_interleave && spp == 1 && frame->components == 4 && s.width == 2 * std::uint64_t{frame->width} &&
      s.height == 2 * std::uint64_t{frame->height}) {
    std::vector<std::uint16_t> out(static_cast<std::size_t>(s.width * s.height), 0);
    const std::size_t w = static_cast<std::size_t>(s.width);
    for (std::size_t j = 0; j < frame->height; ++j) {
      for (std::size_t i = 0; i < frame->width; ++i) {
        const std::uint16_t* px = frame->samples.data() + (j * frame->width + i) * 4;
        out[2 * j * w + 2 * i] = px[0];
        out[2 * j * w + 2 * i + 1] = px[1];
        out[(2 * j + 1) * w + 2 * i] = px[2];
        out[(2 * j + 1) * w + 2 * i + 1] = px[3];
      }
    }
    return out;
  }
  std::vector<std::uint16_t> out = std::move(frame->samples);
  if (nominal && out.size() > *nominal) out.resize(static_cast<std::size_t>(*nominal));
  return out;
}

std::expected<std::vector<std::uint16_t>, RawError> deflate(const SegmentContext& c, const Segment& s,
                                                            std::uint64_t rows, std::span<const std::uint8_t> bytes) {
  const std::uint64_t spp = c.samples_per_pixel;
  const auto size = checked_mul(s.width, rows)
                        .and_then([&](std::uint64_t v) { return checked_mul(v, spp); })
                        .and_then([&](std::uint64_t v) { return checked_mul(v, (c.bits + 7) / 8); });
  if (!size) return malformed("deflate tile is too large");
  const Inflated inflated = inflate_exact(bytes, *size);
  if (inflated.status == InflateStatus::Corrupt) return malformed("deflate tile does not decompress");
  if (inflated.status == InflateStatus::Unfinished) return malformed("deflate tile is truncated or larger than its tile");
  const auto produced = std::span<const std::uint8_t>(inflated.bytes).first(
      static_cast<std::size_t>(std::min<std::uint64_t>(*size, inflated.produced)));
  auto values = unpack(produced, s.width, rows, spp, c.bits, c.tiff.little_endian);
  if (!values) return values;
  const tiff::IfdEntry* e = tiff::find_tag(c.entries, kPredictor);
  const std::uint32_t predictor = e ? c.tiff.uint(*e, 0).value_or(1) : 1;
  switch (predictor) {
    case 1: break;
    case 2: undelta(*values, spp, s.width * spp, c.bits); break;
    case 3: return std::unexpected(RawError::unsupported("floating-point predictor (compression 8, predictor 3)"));
    default: return malformed(fmt::format("unknown predictor {}", predictor));
  }
  return values;
}

}  // namespace

std::expected<std::vector<Segment>, RawError> segments(const tiff::Tiff& t, std::span<const tiff::IfdEntry> entries,
                                                       std::uint64_t width, std::uint64_t height) {
  std::vector<Segment> out;
  const auto tile_w = first_uint(t, entries, kTileWidth);
  const auto tile_l = first_uint(t, entries, kTileLength);
  if (tile_w && tile_l) {
    if (*tile_w < 1 || *tile_w > 65536 || *tile_l < 1 || *tile_l > 65536) return malformed("bad tile size");
    const std::uint64_t across = div_up(width, *tile_w), down = div_up(height, *tile_l);
    const auto n = checked_mul(across, down);
    if (!n) return malformed("too many tiles");
    const auto offsets = all_uints(t, entries, kTileOffsets);
    const auto counts = all_uints(t, entries, kTileByteCounts);
    if (offsets.size() < *n || counts.size() < *n) return malformed("missing tile offsets");
    out.reserve(static_cast<std::size_t>(*n));
    for (std::uint64_t k = 0; k < *n; ++k) {
      out.push_back({(k % across) * *tile_w, (k / across) * *tile_l, *tile_w, *tile_l, offsets[k], counts[k]});
    }
    return out;
  }
  std::uint64_t rows = height;
  if (const auto rps = first_uint(t, entries, kRowsPerStrip); rps && *rps != 0) rows = std::min<std::uint64_t>(*rps, height);
  if (rows == 0) rows = 1;
  const std::uint64_t strips = div_up(height, rows);
  const auto offsets = all_uints(t, entries, kStripOffsets);
  if (offsets.size() < strips) return malformed("missing strip offsets");
  const auto counts = all_uints(t, entries, kStripByteCounts);
  if (counts.size() < strips && strips > 1) return malformed("missing strip byte counts");
  out.reserve(static_cast<std::size_t>(strips));
  for (std::uint64_t k = 0; k < strips; ++k) {
    const std::uint64_t length =
        k < counts.size() ? counts[k] : saturating_sub(t.data.size(), offsets[k]);
    out.push_back({0, k * rows, width, rows, offsets[k], length});
  }
  return out;
}

std::expected<std::vector<std::uint16_t>, RawError> unpack(std::span<const std::uint8_t> bytes, std::uint64_t width,
                                                           std::uint64_t rows, std::uint64_t spp,
                                                           std::uint32_t bits, bool little_endian) {
  const auto per_row = checked_mul(width, spp);
  const auto total = per_row.and_then([&](std::uint64_t v) { return checked_mul(v, rows); });
  const auto truncated = [] { return malformed("uncompressed raw data is truncated"); };
  if (!total) return truncated();
  const std::uint64_t n = *total;
  if (bits == 16 || (bits > 8 && bits < 16 && n <= bytes.size() / 2)) {
    if (n > bytes.size() / 2) return truncated();
    std::vector<std::uint16_t> out(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
      out[i] = little_endian ? static_cast<std::uint16_t>(a | b << 8) : static_cast<std::uint16_t>(b | a << 8);
    }
    return out;
  }
  if (bits == 8) {
    if (n > bytes.size()) return truncated();
    return std::vector<std::uint16_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Bit-packed rows, most significant bit first, each starting on a byte.
  const auto row_bits = checked_mul(*per_row, bits);
  if (!row_bits) return truncated();
  const std::uint64_t row_bytes = div_up(*row_bits, 8);
  const auto need = checked_mul(row_bytes, rows);
  if (!need || *need > bytes.size()) return truncated();
  std::vector<std::uint16_t> out(static_cast<std::size_t>(n));
  std::size_t k = 0;
  for (std::uint64_t r = 0; r < rows; ++r) {
    const std::uint8_t* row = bytes.data() + r * row_bytes;
    std::uint64_t bit = 0;
    for (std::uint64_t i = 0; i < *per_row; ++i) {
      std::uint32_t v = 0;
      for (std::uint32_t b = 0; b < bits; ++b, ++bit) v = v << 1 | ((row[bit >> 3] >> (7 - (bit & 7))) & 1);
      out[k++] = static_cast<std::uint16_t>(v);
    }
  }
  return out;
}

void undelta(std::span<std::uint16_t> values, std::uint64_t spp, std::uint64_t per_row, std::uint32_t bits) {
  if (per_row == 0) return;
  const std::uint32_t mask = bits <= 8 ? 0xFF : 0xFFFF;
  for (std::uint64_t start = 0; start < values.size(); start += per_row) {
    const std::uint64_t end = std::min<std::uint64_t>(values.size(), start + per_row);
    for (std::uint64_t i = start + spp; i < end; ++i) {
      values[i] = static_cast<std::uint16_t>((values[i] + values[i - spp]) & mask);
    }
  }
}

std::expected<std::vector<std::uint16_t>, RawError> decode_segment(const SegmentContext& c, std::size_t index) {
  const Segment& s = c.segments[index];
  const auto bytes = c.tiff.bytes().range(s.offset, s.length);
  if (!bytes) return malformed("raw data lies outside the file");
  if (auto ok = c.limits.check(s.width, s.height, 2 * c.samples_per_pixel); !ok) return std::unexpected(ok.error());
  const std::uint64_t rows = std::min(saturating_sub(c.height, s.y), s.height);
  switch (c.compression) {
    case 1: return unpack(*bytes, s.width, rows, c.samples_per_pixel, c.bits, c.tiff.little_endian);
    case 8: return deflate(c, s, rows, *bytes);
    case 34892: return lossy_jpeg_tile(c, s, rows, *bytes);
    case 52546: return jpeg_xl_tile(c, s, rows, *bytes);
    default: return lossless(c, s, rows, *bytes);
  }
}

}  // namespace marblewick_raw::sensor
