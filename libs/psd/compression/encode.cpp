// The writing side of plane compression: encode_planes, the zlib stream
// writer and the row prediction that the reader undoes.

#include "libs/psd/compression.hpp"

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"
#include "libs/psd/compression/rle_encode.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>

namespace marblewick_psd::compression {

using error::PsdError;
using error::PsdResult;

std::vector<std::uint8_t> zip_compress(std::span<const std::uint8_t> bytes) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    MW_PANIC("zlib could not start a deflate stream");
  struct End {
    z_stream* zs;
    ~End() { deflateEnd(zs); }
  } end{&zs};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(deflateBound(&zs, bytes.size())));
  // zlib counts in 32 bits: feed and drain a gigabyte at a time.
  constexpr std::size_t kStep = std::size_t{1} << 30;
  std::size_t consumed = 0;
  std::size_t produced = 0;
  int ret = Z_OK;
  while (ret != Z_STREAM_END) {
    const std::size_t in = std::min(bytes.size() - consumed, kStep);
    if (produced == out.size()) out.resize(out.size() + 65536);
    const std::size_t room = std::min(out.size() - produced, kStep);
    zs.next_in = const_cast<Bytef*>(bytes.data() + consumed);
    zs.avail_in = static_cast<uInt>(in);
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(room);
    ret = deflate(&zs, consumed + in == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR)
      MW_PANIC("zlib deflate failed on an in-memory buffer");
    consumed += in - zs.avail_in;
    produced += room - zs.avail_out;
  }
  out.resize(produced);
  return out;
}

PsdResult<void> predict(std::span<std::uint8_t> bytes, const PlaneLayout& layout) {
  const std::uint16_t depth = layout.depth;
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
    return std::unexpected(PsdError::unsupported(fmt::format("prediction for depth {}", depth)));
  const std::uint64_t row_len = layout.row_len();
  if (row_len == 0) return {};
  std::vector<std::uint8_t> samples;
  for (std::uint64_t start = 0; bytes.size() - start >= row_len; start += row_len) {
    const auto row =
        bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(row_len));
    if (depth == 16) {
      // Back to front, so each difference reads its original neighbour.
      for (std::size_t i = row.size() & ~std::size_t{1}; i >= 4; i -= 2) {
        const unsigned prev = (unsigned{row[i - 4]} << 8) | row[i - 3];
        const unsigned v = ((unsigned{row[i - 2]} << 8) | row[i - 1]) - prev;
        row[i - 2] = static_cast<std::uint8_t>(v >> 8);
        row[i - 1] = static_cast<std::uint8_t>(v);
      }
      continue;
    }
    if (depth == 32) {
      // Big-endian samples to byte planes: every first byte, then every
      // second, third and fourth.
      const std::size_t width = row.size() / 4;
      samples.assign(row.begin(), row.end());
      for (std::size_t j = 0; j < width; ++j)
        for (std::size_t k = 0; k < 4; ++k) row[k * width + j] = samples[4 * j + k];
    }
    for (std::size_t i = row.size(); i-- > 1;)
      row[i] = static_cast<std::uint8_t>(row[i] - row[i - 1]);
  }
  return {};
}

PsdResult<std::vector<std::uint8_t>> encode_planes(Compression compression,
                                                   std::span<const std::uint8_t> decoded,
                                                   const PlaneLayout& layout) {
  const auto len = layout.decoded_len();
  if (!len) return std::unexpected(len.error());
  if (decoded.size() != *len)
    return std::unexpected(PsdError::invalid(
        fmt::format("decoded buffer has {} bytes, layout requires {}", decoded.size(), *len)));
  switch (compression.kind) {
    case Compression::Raw: return std::vector<std::uint8_t>(decoded.begin(), decoded.end());
    case Compression::Rle: {
      // decoded_len() has already multiplied planes by height safely.
      const std::uint64_t rows = layout.planes * layout.height;
      if (rows == 0) return std::vector<std::uint8_t>{};
      return encode_rle(decoded, rows, layout.row_len(), layout.long_counts ? 4 : 2,
                        rle_threads());
    }
    case Compression::Zip: return zip_compress(decoded);
    case Compression::ZipPrediction: {
      std::vector<std::uint8_t> predicted(decoded.begin(), decoded.end());
      if (auto ok = predict(predicted, layout); !ok) return std::unexpected(ok.error());
      return zip_compress(predicted);
    }
    case Compression::Other: break;
  }
  return std::unexpected(
      PsdError::unsupported(fmt::format("compression method {}", compression.code)));
}

}  // namespace marblewick_psd::compression
