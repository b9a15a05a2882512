#include "libs/psd/compression/rle_encode.hpp"

#include "libs/base/parallel.hpp"
#include "libs/psd/compression.hpp"

#include <algorithm>
#include <limits>
#include <optional>

namespace marblewick_psd::compression {

using error::Limit;
using error::PsdError;
using error::PsdResult;

namespace {

// More chunks than this only add buffers on machines with many cores.
constexpr std::size_t kMaxRleThreads = 32;

}  // namespace

namespace packbits {

void encode(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
  const std::size_t n = row.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // A literal stops where three equal bytes begin: a pair costs as much
    // as a literal's two bytes, a triple is cheaper as a run.
    std::size_t end = i + 1;
    while (end < n && end - i < 128 &&
           !(end + 2 < n && row[end] == row[end + 1] && row[end] == row[end + 2]))
      ++end;
    out.push_back(static_cast<std::uint8_t>(end - i - 1));
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
               row.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
}

}  // namespace packbits

PsdResult<RleChunk> encode_rle_chunk(std::span<const std::uint8_t> input, std::uint64_t row_len,
                                     unsigned count_width, std::uint64_t first,
                                     std::uint64_t count) {
  RleChunk chunk;
  chunk.counts.assign(static_cast<std::size_t>(count * count_width), 0);
  // Most rows pack to about their own size.
  chunk.data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
      count * (row_len + row_len / 128 + 1), std::uint64_t{64} << 20)));
  const std::uint64_t max_size =
      count_width == 2 ? 0xFFFF : std::numeric_limits<std::uint32_t>::max();
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::size_t before = chunk.data.size();
    packbits::encode(input.subspan(static_cast<std::size_t>((first + k) * row_len),
                                   static_cast<std::size_t>(row_len)),
                     chunk.data);
    const std::uint64_t size = chunk.data.size() - before;
    if (size > max_size)
      return std::unexpected(
          PsdError::limit(count_width == 2 ? Limit::RleRowTooLongForPsd : Limit::RleRowTooLarge));
    std::uint8_t* slot = &chunk.counts[static_cast<std::size_t>(k * count_width)];
    for (unsigned b = 0; b < count_width; ++b)
      slot[b] = static_cast<std::uint8_t>(size >> (8 * (count_width - 1 - b)));
  }
  return chunk;
}

std::size_t rle_threads() {
  return std::clamp<std::size_t>(marblewick_base::pool_threads(), 1, kMaxRleThreads);
}

PsdResult<std::vector<std::uint8_t>> encode_rle_split(
    std::uint64_t rows, std::size_t threads,
    marblewick_base::FunctionRef<PsdResult<RleChunk>(std::uint64_t first, std::uint64_t count)>
        chunk) {
  threads = std::max<std::size_t>(threads, 1);
  const std::uint64_t per_chunk = std::max<std::uint64_t>((rows + threads - 1) / threads, 1);
  std::vector<std::optional<PsdResult<RleChunk>>> chunks(threads);
  const auto encode_one = [&](std::int64_t k) {
    const std::uint64_t first = std::min(static_cast<std::uint64_t>(k) * per_chunk, rows);
    const std::uint64_t last = std::min(first + per_chunk, rows);
    chunks[static_cast<std::size_t>(k)] = chunk(first, last - first);
  };
  if (threads == 1) {
    encode_one(0);
  } else {
    try {
      marblewick_base::parallel_for_each(static_cast<std::int64_t>(threads), encode_one);
    } catch (...) {
      // A worker that died (a panic, memory refused) leaves its chunk
      // unwritten; no part of the output can be trusted.
      return std::unexpected(PsdError::limit(Limit::RleWorkerPanicked));
    }
  }
  std::size_t counts_len = 0;
  std::size_t data_len = 0;
  for (const auto& c : chunks) {
    if (!*c) return std::unexpected(c->error());
    counts_len += (*c)->counts.size();
    data_len += (*c)->data.size();
  }
  std::vector<std::uint8_t> out;
  out.reserve(counts_len + data_len);
  for (const auto& c : chunks) out.insert(out.end(), (*c)->counts.begin(), (*c)->counts.end());
  for (const auto& c : chunks) out.insert(out.end(), (*c)->data.begin(), (*c)->data.end());
  return out;
}

PsdResult<std::vector<std::uint8_t>> encode_rle(std::span<const std::uint8_t> input,
                                                std::uint64_t rows, std::uint64_t row_len,
                                                unsigned count_width, std::size_t threads) {
  return encode_rle_split(rows, threads, [&](std::uint64_t first, std::uint64_t count) {
    return encode_rle_chunk(input, row_len, count_width, first, count);
  });
}

}  // namespace marblewick_psd::compression
