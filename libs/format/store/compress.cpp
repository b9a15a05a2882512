#include "libs/format/store/compress.hpp"

#include "libs/base/files/read_whole.hpp"
#include "libs/base/memory.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include <fmt/format.h>
#include <zstd.h>

namespace marblewick_format::store {
namespace {

// Output reserved ahead in exact mode, whatever the expected length.
constexpr std::uint64_t kExactReserveCap = std::uint64_t{64} << 20;

struct CctxFree {
  void operator()(ZSTD_CCtx* c) const noexcept { ZSTD_freeCCtx(c); }
};
struct DctxFree {
  void operator()(ZSTD_DCtx* d) const noexcept { ZSTD_freeDCtx(d); }
};

FormatError zstd_error(std::string_view name, std::string_view what) {
  return FormatError::corrupt(fmt::format("{}: zstd: {}", name, what));
}

FormatError out_of_memory(std::uint64_t bytes) {
  return FormatError::io(marblewick_base::files::not_enough_memory(bytes));
}

}  // namespace

std::vector<std::uint8_t> compress_frame(std::span<const std::uint8_t> raw) {
  std::unique_ptr<ZSTD_CCtx, CctxFree> cctx(ZSTD_createCCtx());
  if (!cctx) throw std::bad_alloc();
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, 1);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_contentSizeFlag, 0);
  std::vector<std::uint8_t> out(ZSTD_compressBound(raw.size()));
  const std::size_t n =
      ZSTD_compress2(cctx.get(), out.data(), out.size(), raw.data(), raw.size());
  // With a bound-sized output the only failure left is an allocation.
  if (ZSTD_isError(n)) throw std::bad_alloc();
  out.resize(n);
  out.shrink_to_fit();
  return out;
}

std::expected<std::vector<std::uint8_t>, FormatError> decompress_bounded(
    std::span<const std::uint8_t> compressed, std::uint64_t max, DecodeBound bound,
    std::uint64_t expected, std::string_view name) {
  // The frame header first, so that garbage fails before anything is reserved.
  if (ZSTD_getFrameContentSize(compressed.data(), compressed.size()) == ZSTD_CONTENTSIZE_ERROR) {
    return std::unexpected(zstd_error(name, "no valid frame header"));
  }

  std::unique_ptr<ZSTD_DCtx, DctxFree> dctx(ZSTD_createDCtx());
  if (!dctx) return std::unexpected(out_of_memory(0));

  const std::uint64_t stop = max == std::numeric_limits<std::uint64_t>::max() ? max : max + 1;
  std::vector<std::uint8_t> out;
  const std::uint64_t reserve =
      bound == DecodeBound::Exact ? std::min({max, expected, kExactReserveCap}) : 0;
  if (reserve > 0) {
    if (!marblewick_base::fits_in_memory(reserve)) return std::unexpected(out_of_memory(reserve));
    out.reserve(static_cast<std::size_t>(reserve));
  }

  ZSTD_inBuffer in{compressed.data(), compressed.size(), 0};
  std::uint64_t produced = 0;
  std::vector<std::uint8_t> chunk(ZSTD_DStreamOutSize());
  while (produced < stop) {
    const auto room = static_cast<std::size_t>(
        std::min<std::uint64_t>(chunk.size(), stop - produced));
    ZSTD_outBuffer o{chunk.data(), room, 0};
    const std::size_t r = ZSTD_decompressStream(dctx.get(), &o, &in);
    if (ZSTD_isError(r)) return std::unexpected(zstd_error(name, ZSTD_getErrorName(r)));
    if (o.pos > 0) {
      const std::uint64_t grown = produced + o.pos;
      if (grown > out.capacity() && !marblewick_base::fits_in_memory(grown)) {
        return std::unexpected(out_of_memory(grown));
      }
      try {
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(o.pos));
      } catch (const std::bad_alloc&) {
        return std::unexpected(out_of_memory(grown));
      }
      produced = grown;
    }
    // One frame is the whole object: bytes after it are not read.
    if (r == 0) break;
    if (in.pos == in.size && o.pos < room) {
      return std::unexpected(zstd_error(name, "truncated stream"));
    }
  }

  if (bound == DecodeBound::Exact) {
    if (produced != expected) {
      return std::unexpected(FormatError::corrupt(
          fmt::format("{}: expected {} bytes, got {}", name, expected, produced)));
    }
  } else if (produced > max) {
    return std::unexpected(
        FormatError::limit_exceeded(fmt::format("{} exceeds {} bytes", name, max)));
  }
  return out;
}

}  // namespace marblewick_format::store
