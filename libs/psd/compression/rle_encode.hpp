#pragma once
// The parallel PackBits plane encoder behind encode_planes: rows are cut
// into consecutive chunks, each chunk packs its rows on its own pool task,
// and the chunks are joined in order, so the bytes never depend on the
// number of threads. Private to the compression module and its tests.

#include "libs/base/function_ref.hpp"
#include "libs/psd/error.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace marblewick_psd::compression {

// The packed form of a run of consecutive rows.
struct RleChunk {
  std::vector<std::uint8_t> counts;  // count_width big-endian bytes per row
  std::vector<std::uint8_t> data;    // the rows' PackBits forms, in row order
};

// Packs rows first .. first + count - 1 of `input` (rows of `row_len`
// bytes) with `count_width` (2 or 4) byte row counts; the first row that
// does not fit its count fails the chunk.
error::PsdResult<RleChunk> encode_rle_chunk(std::span<const std::uint8_t> input,
                                            std::uint64_t row_len, unsigned count_width,
                                            std::uint64_t first, std::uint64_t count);

// How many chunks the encoder cuts: the pool's threads, at most 32.
std::size_t rle_threads();

// Cuts `rows` rows into `threads` chunks of max(ceil(rows / threads), 1)
// rows (the last ones may be short or empty), runs `chunk` for each (on
// the calling thread when `threads` is 1, else one pool task each), and
// joins every chunk's counts, then every chunk's data, in chunk order. The
// first failed chunk in order decides the result; a chunk that throws
// gives the limit "an RLE worker panicked".
error::PsdResult<std::vector<std::uint8_t>> encode_rle_split(
    std::uint64_t rows, std::size_t threads,
    marblewick_base::FunctionRef<error::PsdResult<RleChunk>(std::uint64_t first,
                                                            std::uint64_t count)>
        chunk);

// The RLE stored form of `input`: encode_rle_split over encode_rle_chunk.
error::PsdResult<std::vector<std::uint8_t>> encode_rle(std::span<const std::uint8_t> input,
                                                       std::uint64_t rows, std::uint64_t row_len,
                                                       unsigned count_width, std::size_t threads);

}  // namespace marblewick_psd::compression
