// Bounded zlib and Zstandard decoding of container entries: output never
// passes decoded size + 1 bytes (one byte over is enough to tell a size
// mismatch), and buffers grow at most 64 MiB ahead of the data.

#include <zlib.h>
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_d_windowLogMax and the frame header
#include <zstd.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "libs/affinity/container.hpp"
#include "libs/base/num_cast.hpp"

namespace marblewick_affinity::container {
namespace {

constexpr Error kCorrupt = Error::damaged("corrupt compressed entry");
constexpr std::size_t kInputChunk = 32768;
constexpr std::size_t kMinGrowth = 1 << 20;

// The next size of a buffer holding `used` bytes that may reach `cap`.
std::size_t grown(std::size_t used, std::uint64_t cap) {
  const std::uint64_t step = std::clamp<std::uint64_t>(used, kMinGrowth, kMaxReserve);
  return std::size_t(std::min(cap, marblewick_base::saturating_add(used, step)));
}

// Makes `out` hold up to `limit` more bytes past `used`, at most 64 MiB at
// first; std::bad_alloc becomes the corrupt-entry error's caller's concern.
void start_buffer(std::vector<std::byte>& out, std::size_t used, std::uint64_t limit) {
  out.resize(used + std::size_t(std::min<std::uint64_t>(limit, kMaxReserve)));
}

}  // namespace

std::expected<std::vector<std::byte>, Error> inflate(std::span<const std::byte> stored, std::uint64_t decoded_size) {
  const std::uint64_t cap = marblewick_base::saturating_add(decoded_size, 1);
  std::vector<std::byte> out;
  start_buffer(out, 0, cap);

  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) return std::unexpected(kCorrupt);
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
  std::size_t fed = 0;
  std::size_t produced = 0;
  for (;;) {
    if (z.avail_in == 0 && fed < stored.size()) {
      const std::size_t n = std::min(kInputChunk, stored.size() - fed);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(stored.data() + fed));
      z.avail_in = uInt(n);
      fed += n;
    }
    if (produced == out.size()) {
      if (produced >= cap) break;  // one byte past the size: the caller's mismatch
      out.resize(grown(produced, cap));
    }
    const std::size_t room = std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = uInt(room);
    const int ret = ::inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (ret == Z_STREAM_END) break;
    if (ret == Z_BUF_ERROR && z.avail_in == 0 && fed == stored.size() && z.avail_out != 0) {
      return std::unexpected(kCorrupt);  // the stored bytes end inside the stream
    }
    if (ret != Z_OK && ret != Z_BUF_ERROR) return std::unexpected(kCorrupt);
  }
  out.resize(produced);
  return out;
}

std::expected<std::vector<std::byte>, Error> unzstd(std::span<const std::byte> stored, std::uint64_t decoded_size) {
  std::vector<std::byte> out;
  if (stored.empty()) return out;
  std::unique_ptr<ZSTD_DCtx, std::size_t (*)(ZSTD_DCtx*)> ctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!ctx || ZSTD_isError(ZSTD_DCtx_setParameter(ctx.get(), ZSTD_d_windowLogMax, 26))) {
    return std::unexpected(kCorrupt);
  }
  std::size_t pos = 0;
  std::size_t produced = 0;
  while (pos < stored.size()) {
    const std::byte* frame = stored.data() + pos;
    const std::size_t left = stored.size() - pos;
    ZSTD_frameHeader header{};
    const std::size_t head = ZSTD_getFrameHeader(&header, frame, left);
    if (head != 0 || header.frameType == ZSTD_skippableFrame) return std::unexpected(kCorrupt);
    // For a single-segment frame the library gives the content size as the
    // window.
    if (header.windowSize > kMaxWindow) return std::unexpected(kCorrupt);
    const std::size_t frame_size = ZSTD_findFrameCompressedSize(frame, left);
    if (ZSTD_isError(frame_size)) return std::unexpected(kCorrupt);
    ZSTD_DCtx_reset(ctx.get(), ZSTD_reset_session_only);

    const std::uint64_t cap = marblewick_base::saturating_add(decoded_size - produced, 1);
    const std::size_t frame_start = produced;
    start_buffer(out, produced, cap);
    ZSTD_inBuffer in{frame, frame_size, 0};
    for (;;) {
      if (produced == out.size()) {
        if (produced - frame_start >= cap) break;
        out.resize(frame_start + grown(produced - frame_start, cap));
      }
      ZSTD_outBuffer o{out.data() + produced, out.size() - produced, 0};
      const std::size_t ret = ZSTD_decompressStream(ctx.get(), &o, &in);
      produced += o.pos;
      if (ZSTD_isError(ret)) return std::unexpected(kCorrupt);
      if (ret == 0) break;  // the frame is complete
      if (in.pos == in.size && o.pos < o.size) return std::unexpected(kCorrupt);
    }
    if (produced == frame_start) return std::unexpected(kCorrupt);
    pos += frame_size;
    out.resize(produced);
    if (produced > decoded_size) return std::unexpected(Error::damaged("archive entry size mismatch"));
  }
  return out;
}

}  // namespace marblewick_affinity::container
