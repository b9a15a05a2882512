#pragma once
// Channel plane compression: the method code of a stored plane set and its
// shape.

#include <cstdint>
#include <span>
#include <vector>

#include "libs/psd/error.hpp"

namespace marblewick_psd::compression {

// No decoded plane set may be larger: 8 GiB.
inline constexpr std::uint64_t MAX_DECODED_BYTES = 8ull << 30;

// The method of a plane set, with its u16 code as stored (Other keeps any
// code above 3, so unknown planes are written back unchanged).
struct Compression {
  enum Kind : std::uint8_t { Raw, Rle, Zip, ZipPrediction, Other };

  Kind kind = Raw;
  std::uint16_t code = 0;

  // Kind min(code, 4) with the code kept.
  static constexpr Compression from_code(std::uint16_t code) noexcept {
    return Compression{code < Other ? static_cast<Kind>(code) : Other, code};
  }

  bool operator==(const Compression&) const = default;
};

// The shape of one plane set: `planes` planes of `height` rows of `width`
// samples of `depth` bits, one after another.
struct PlaneLayout {
  std::uint64_t planes = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint16_t depth = 8;
  bool long_counts = false;  // 4-byte RLE row counts (PSB, smart-filter planes)

  // Bytes of one row: ceil(width / 8) at depth 1, else width x
  // max(depth / 8, 1), saturating instead of overflowing.
  std::uint64_t row_len() const noexcept;
  // planes x height rows x row_len(): the limit "decoded size overflow"
  // when a product overflows, "decoded channel data exceeds
  // MAX_DECODED_BYTES" when it is above `budget`.
  error::PsdResult<std::uint64_t> decoded_len(std::uint64_t budget = MAX_DECODED_BYTES) const;

  bool operator==(const PlaneLayout&) const = default;
};

// The decoded bytes of a stored plane set: exactly decoded_len() bytes, or
// the first failure. Every size test (the budget, RLE's 64-fold
// plausibility, ZIP's 1032-fold first reservation) and the memory
// admission run before the output is reserved.
error::PsdResult<std::vector<std::uint8_t>> decode_planes(Compression compression,
                                                          std::span<const std::uint8_t> stored,
                                                          const PlaneLayout& layout,
                                                          std::uint64_t budget = MAX_DECODED_BYTES);

// Whether the stored bytes can hold the decoded plane set, keeping no
// output: raw and RLE lengths are checked, ZIP streams of at most
// MAX_DECODED_BYTES are inflated to the end, other methods pass.
error::PsdResult<void> validate_planes(Compression compression,
                                       std::span<const std::uint8_t> stored,
                                       const PlaneLayout& layout);

// Inflates one zlib stream that must produce at least `declared` bytes
// and at most 1 MiB more; with `keep`, the first `declared` bytes, else an
// empty vector.
error::PsdResult<std::vector<std::uint8_t>> inflate_checked(std::span<const std::uint8_t> zlib,
                                                            std::uint64_t declared, bool keep);

// Undoes the row prediction of ZIP with prediction in place (depth 1 and 8
// by bytes, 16 by big-endian samples, 32 by byte planes); a final part
// shorter than a row stays unchanged. Other depths are unsupported
// "prediction for depth {}".
error::PsdResult<void> unpredict(std::span<std::uint8_t> bytes, const PlaneLayout& layout);

// The stored form of exactly decoded_len() bytes ("decoded buffer has {}
// bytes, layout requires {}" otherwise). RLE rows are packed on the pool
// in up to 32 chunks joined in order, so the output is the same for any
// number of threads.
error::PsdResult<std::vector<std::uint8_t>> encode_planes(Compression compression,
                                                          std::span<const std::uint8_t> decoded,
                                                          const PlaneLayout& layout);

// One zlib stream at level 6, 15-bit window, memory level 8, default
// strategy.
std::vector<std::uint8_t> zip_compress(std::span<const std::uint8_t> bytes);

// The row prediction that unpredict() undoes, in place, with the same
// depths and the same failure.
error::PsdResult<void> predict(std::span<std::uint8_t> bytes, const PlaneLayout& layout);

namespace packbits {

// Appends the PackBits form of one row: runs of 2 to 128 equal bytes as
// 257 - n and the byte, everything else as literals of up to 128 bytes,
// ended where three equal bytes begin (a pair stays inside). Never writes
// the no-op header 128; an empty row writes nothing.
void encode(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

}  // namespace packbits

}  // namespace marblewick_psd::compression
