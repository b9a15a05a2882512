#include "libs/raw/inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace marblewick_raw {

Inflated inflate_exact(std::span<const std::uint8_t> stream, std::uint64_t size) {
  Inflated out;
  out.bytes.assign(static_cast<std::size_t>(size), 0);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    out.status = InflateStatus::Corrupt;
    return out;
  }
  constexpr std::uint64_t kChunk = std::numeric_limits<uInt>::max();
  std::uint64_t in_pos = 0, out_pos = 0;
  int rc = Z_OK;
  for (;;) {
    const std::uint64_t in_left = stream.size() - in_pos;
    const std::uint64_t out_left = size - out_pos;
    z.next_in = const_cast<Bytef*>(stream.data() + in_pos);
    z.avail_in = static_cast<uInt>(std::min(in_left, kChunk));
    z.next_out = out.bytes.data() + out_pos;
    z.avail_out = static_cast<uInt>(std::min(out_left, kChunk));
    const uInt in_before = z.avail_in, out_before = z.avail_out;
    rc = ::inflate(&z, Z_FINISH);
    in_pos += in_before - z.avail_in;
    out_pos += out_before - z.avail_out;
    if (rc == Z_STREAM_END || rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR) break;
    // Z_BUF_ERROR or Z_OK: go on only while both sides can still move.
    if (in_before == z.avail_in && out_before == z.avail_out) break;
    if (in_pos == stream.size() && z.avail_in == 0 && rc == Z_BUF_ERROR) break;
    if (out_pos == size) {
      // Full: one probe byte tells a stream that would produce more.
      break;
    }
  }
  out.produced = out_pos;
  if (rc == Z_STREAM_END) {
    out.status = InflateStatus::Ok;
  } else if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR) {
    out.status = InflateStatus::Corrupt;
  } else {
    out.status = InflateStatus::Unfinished;
  }
  inflateEnd(&z);
  return out;
}

}  // namespace marblewick_raw
