#include "libs/psd/compression.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "libs/base/memory.hpp"
#include "libs/base/num_cast.hpp"

namespace marblewick_psd::compression {

using error::Limit;
using error::PsdError;
using error::PsdResult;
using marblewick_base::checked_add;
using marblewick_base::checked_mul;

namespace {

constexpr std::uint64_t kZlibAllowance = 1u << 20;      // output tolerated past the declared size
constexpr std::uint64_t kZipFirstReserveFactor = 1032;  // deflate's largest expansion
constexpr std::uint64_t kRleExpansion = 64;

PsdError decompression(std::string_view text) { return PsdError::decompression_failed(text); }

// A buffer of `reserve` bytes reserved after admission; on Linux a
// reservation that succeeds proves nothing, so the memory is asked first.
PsdResult<std::vector<std::uint8_t>> admitted_buffer(std::uint64_t reserve) {
  if (!marblewick_base::fits_in_memory(reserve))
    return std::unexpected(PsdError::limit(Limit::DecodedMemory));
  std::vector<std::uint8_t> out;
  try {
    out.reserve(static_cast<std::size_t>(reserve));
  } catch (const std::bad_alloc&) {
    return std::unexpected(PsdError::limit(Limit::DecodedMemory));
  } catch (const std::length_error&) {
    return std::unexpected(PsdError::limit(Limit::DecodedMemory));
  }
  return out;
}

// R = planes x height, the number of stored rows.
PsdResult<std::uint64_t> row_total(const PlaneLayout& layout) {
  const auto rows = checked_mul(layout.planes, layout.height);
  if (!rows) return std::unexpected(PsdError::limit(Limit::DecodedSizeOverflow));
  return *rows;
}

// The RLE row count table: its byte length, after checking it is present.
PsdResult<std::uint64_t> rle_table_len(std::span<const std::uint8_t> stored, std::uint64_t rows,
                                       bool long_counts) {
  const std::uint64_t table = marblewick_base::saturating_mul(rows, long_counts ? 4 : 2);
  if (stored.size() < table)
    return std::unexpected(PsdError::unexpected_eof(0, table - stored.size()));
  return table;
}

std::uint64_t rle_count(std::span<const std::uint8_t> stored, std::uint64_t row, bool long_counts) {
  if (!long_counts) return (std::uint64_t{stored[2 * row]} << 8) | stored[2 * row + 1];
  const std::uint8_t* p = &stored[4 * row];
  return (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) | (std::uint64_t{p[2]} << 8) |
         p[3];
}

// Appends one PackBits row of exactly `row_len` bytes from `packed`.
PsdResult<void> unpack_row(std::span<const std::uint8_t> packed, std::uint64_t row_len,
                           std::vector<std::uint8_t>& out) {
  std::uint64_t need = row_len;
  std::size_t i = 0;
  while (need > 0) {
    if (i >= packed.size()) return std::unexpected(decompression("PackBits row ended early"));
    const std::uint8_t h = packed[i++];
    if (h == 128) continue;
    if (h > 128) {
      const std::uint64_t n = 257u - h;
      if (i >= packed.size()) return std::unexpected(decompression("PackBits run truncated"));
      if (n > need) return std::unexpected(decompression("PackBits run overflows row"));
      out.insert(out.end(), static_cast<std::size_t>(n), packed[i++]);
      need -= n;
    } else {
      const std::uint64_t n = std::uint64_t{h} + 1;
      if (packed.size() - i < n)
        return std::unexpected(decompression("PackBits literal truncated"));
      if (n > need) return std::unexpected(decompression("PackBits literal overflows row"));
      out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                 packed.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
      need -= n;
    }
  }
  return {};
}

PsdResult<std::vector<std::uint8_t>> decode_rle(std::span<const std::uint8_t> stored,
                                                const PlaneLayout& layout, std::uint64_t len) {
  const auto rows = row_total(layout);
  if (!rows) return std::unexpected(rows.error());
  const auto table = rle_table_len(stored, *rows, layout.long_counts);
  if (!table) return std::unexpected(table.error());
  if (marblewick_base::saturating_mul(stored.size() - *table, kRleExpansion) < len)
    return std::unexpected(decompression("RLE data too short for declared size"));
  auto out = admitted_buffer(len);
  if (!out) return out;
  const std::uint64_t row_len = layout.row_len();
  std::uint64_t p = *table;
  for (std::uint64_t row = 0; row < *rows; ++row) {
    const std::uint64_t k = rle_count(stored, row, layout.long_counts);
    if (stored.size() - p < k)
      return std::unexpected(PsdError::unexpected_eof(p, k - (stored.size() - p)));
    if (!checked_add(std::uint64_t{out->size()}, row_len))
      return std::unexpected(PsdError::limit(Limit::PackBitsOutputOverflow));
    if (auto ok =
            unpack_row(stored.subspan(static_cast<std::size_t>(p), static_cast<std::size_t>(k)),
                       row_len, *out);
        !ok)
      return std::unexpected(ok.error());
    p += k;
  }
  return out;
}

}  // namespace

std::uint64_t PlaneLayout::row_len() const noexcept {
  if (depth == 1) return width / 8 + (width % 8 != 0);
  return marblewick_base::saturating_mul(width, std::max<std::uint64_t>(depth / 8, 1));
}

PsdResult<std::uint64_t> PlaneLayout::decoded_len(std::uint64_t budget) const {
  const std::uint64_t bytes_per_sample = std::max<std::uint64_t>(depth / 8, 1);
  const auto row = depth == 1 ? std::optional(width / 8 + (width % 8 != 0))
                              : checked_mul(width, bytes_per_sample);
  const auto rows = checked_mul(planes, height);
  const auto len = row && rows ? checked_mul(*rows, *row) : std::nullopt;
  if (!len) return std::unexpected(PsdError::limit(Limit::DecodedSizeOverflow));
  if (*len > budget) return std::unexpected(PsdError::limit(Limit::DecodedBytes));
  return *len;
}

PsdResult<std::vector<std::uint8_t>> inflate_checked(std::span<const std::uint8_t> zlib,
                                                     std::uint64_t declared, bool keep) {
  std::vector<std::uint8_t> out;
  if (keep) {
    auto buffer = admitted_buffer(
        std::min(marblewick_base::saturating_mul(zlib.size(), kZipFirstReserveFactor), declared));
    if (!buffer) return buffer;
    out = std::move(*buffer);
  }
  z_stream zs{};
  if (inflateInit2(&zs, 15) != Z_OK)
    return std::unexpected(decompression("deflate decompression error"));
  struct End {
    z_stream* zs;
    ~End() { inflateEnd(zs); }
  } end{&zs};

  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(
      std::clamp<std::uint64_t>(marblewick_base::saturating_add(declared, 1), 8192, 1u << 20)));
  std::size_t consumed = 0;
  std::uint64_t total = 0;
  for (;;) {
    // zlib counts in 32 bits: feed the input a gigabyte at a time.
    const std::size_t chunk = std::min<std::size_t>(zlib.size() - consumed, 1u << 30);
    zs.next_in = const_cast<Bytef*>(zlib.data() + consumed);
    zs.avail_in = static_cast<uInt>(chunk);
    zs.next_out = scratch.data();
    zs.avail_out = static_cast<uInt>(scratch.size());
    const int ret = inflate(&zs, Z_NO_FLUSH);
    const std::size_t used = chunk - zs.avail_in;
    const std::size_t produced = scratch.size() - zs.avail_out;
    consumed += used;
    total += produced;
    if (total > marblewick_base::saturating_add(declared, kZlibAllowance))
      return std::unexpected(PsdError::limit(Limit::ZlibOutputTooLong));
    if (keep && out.size() < declared) {
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(produced, declared - out.size()));
      out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(take));
    }
    if (ret == Z_STREAM_END) break;
    if (ret == Z_NEED_DICT)
      return std::unexpected(decompression("deflate decompression error: requires a dictionary"));
    if (ret != Z_OK && ret != Z_BUF_ERROR) {
      return std::unexpected(
          decompression(zs.msg ? fmt::format("deflate decompression error: {}", zs.msg)
                               : std::string("deflate decompression error")));
    }
    if (used == 0 && produced == 0) return std::unexpected(decompression("incomplete zlib stream"));
  }
  if (total < declared)
    return std::unexpected(
        decompression(fmt::format("zlib stream produced {} of {} bytes", total, declared)));
  return out;
}

PsdResult<void> unpredict(std::span<std::uint8_t> bytes, const PlaneLayout& layout) {
  const std::uint16_t depth = layout.depth;
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
    return std::unexpected(PsdError::unsupported(fmt::format("prediction for depth {}", depth)));
  const std::uint64_t row_len = layout.row_len();
  if (row_len == 0) return {};
  std::vector<std::uint8_t> planar;
  for (std::uint64_t start = 0; bytes.size() - start >= row_len; start += row_len) {
    const auto row =
        bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(row_len));
    if (depth == 16) {
      for (std::size_t i = 2; i + 1 < row.size(); i += 2) {
        const unsigned prev = (unsigned{row[i - 2]} << 8) | row[i - 1];
        const unsigned v = ((unsigned{row[i]} << 8) | row[i + 1]) + prev;
        row[i] = static_cast<std::uint8_t>(v >> 8);
        row[i + 1] = static_cast<std::uint8_t>(v);
      }
      continue;
    }
    for (std::size_t i = 1; i < row.size(); ++i)
      row[i] = static_cast<std::uint8_t>(row[i] + row[i - 1]);
    if (depth == 32) {
      // Byte planes back to big-endian samples.
      const std::size_t width = row.size() / 4;
      planar.assign(row.begin(), row.end());
      for (std::size_t j = 0; j < width; ++j)
        for (std::size_t k = 0; k < 4; ++k) row[4 * j + k] = planar[k * width + j];
    }
  }
  return {};
}

PsdResult<std::vector<std::uint8_t>> decode_planes(Compression compression,
                                                   std::span<const std::uint8_t> stored,
                                                   const PlaneLayout& layout,
                                                   std::uint64_t budget) {
  const auto len = layout.decoded_len(budget);
  if (!len) return std::unexpected(len.error());
  switch (compression.kind) {
    case Compression::Raw: {
      if (stored.size() < *len)
        return std::unexpected(PsdError::unexpected_eof(stored.size(), *len - stored.size()));
      auto out = admitted_buffer(*len);
      if (!out) return out;
      out->assign(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(*len));
      return out;
    }
    case Compression::Rle: return decode_rle(stored, layout, *len);
    case Compression::Zip: return inflate_checked(stored, *len, true);
    case Compression::ZipPrediction: {
      auto out = inflate_checked(stored, *len, true);
      if (!out) return out;
      if (auto ok = unpredict(*out, layout); !ok) return std::unexpected(ok.error());
      return out;
    }
    case Compression::Other: break;
  }
  return std::unexpected(
      PsdError::unsupported(fmt::format("compression method {}", compression.code)));
}

PsdResult<void> validate_planes(Compression compression, std::span<const std::uint8_t> stored,
                                const PlaneLayout& layout) {
  const auto len = layout.decoded_len(std::numeric_limits<std::uint64_t>::max());
  if (!len) return std::unexpected(len.error());
  switch (compression.kind) {
    case Compression::Raw:
      if (stored.size() < *len)
        return std::unexpected(PsdError::unexpected_eof(stored.size(), *len - stored.size()));
      return {};
    case Compression::Rle: {
      const auto rows = row_total(layout);
      if (!rows) return std::unexpected(rows.error());
      const auto table = rle_table_len(stored, *rows, layout.long_counts);
      if (!table) return std::unexpected(table.error());
      std::uint64_t sum = 0;
      for (std::uint64_t row = 0; row < *rows; ++row)
        sum = marblewick_base::saturating_add(sum, rle_count(stored, row, layout.long_counts));
      const std::uint64_t end = marblewick_base::saturating_add(*table, sum);
      if (stored.size() < end)
        return std::unexpected(PsdError::unexpected_eof(stored.size(), end - stored.size()));
      return {};
    }
    case Compression::Zip:
    case Compression::ZipPrediction: {
      if (*len > MAX_DECODED_BYTES) return {};
      auto ok = inflate_checked(stored, *len, false);
      if (!ok) return std::unexpected(ok.error());
      return {};
    }
    case Compression::Other: return {};
  }
  return {};
}

}  // namespace marblewick_psd::compression
