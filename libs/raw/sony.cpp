#include "libs/raw/sony.hpp"

#include <algorithm>

#include "libs/raw/par.hpp"

namespace marblewick_raw::sony {

std::vector<std::uint16_t> decode_block(std::span<const std::uint8_t, 16> b) {
  const auto bits = [&](unsigned at, unsigned n) {
    std::uint32_t v = 0;
    for (unsigned k = 0; k < n; ++k) {
      const unsigned bit = at + k;
      v |= static_cast<std::uint32_t>((b[bit / 8] >> (bit % 8)) & 1) << k;
    }
    return v;
  };
  const std::uint32_t max = bits(0, 11), min = bits(11, 11), imax = bits(22, 4), imin = bits(26, 4);
  unsigned shift = 0;
  while (shift < 4 && !((128u << shift) > max - std::min(max, min))) ++shift;
  std::vector<std::uint16_t> out(16);
  unsigned pos = 30;
  for (std::uint32_t i = 0; i < 16; ++i) {
    std::uint32_t v;
    if (i == imax) {
      v = max;
    } else if (i == imin) {
      v = min;
    } else if (pos + 7 <= 128) {
      v = std::min<std::uint32_t>(min + (bits(pos, 7) << shift), 2047);
      pos += 7;
    } else {
      v = min;
    }
    out[i] = static_cast<std::uint16_t>(v);
  }
  return out;
}

void decode_row(std::span<const std::uint8_t> row, std::span<std::uint16_t> out, std::span<const std::uint16_t> curve) {
  const std::size_t groups = std::min(out.size() / 32, row.size() / 32);
  for (std::size_t g = 0; g < groups; ++g) {
    const auto a = decode_block(row.subspan(32 * g).first<16>());
    const auto b = decode_block(row.subspan(32 * g + 16).first<16>());
    for (std::size_t i = 0; i < 16; ++i) {
      out[32 * g + 2 * i] = a[i] < curve.size() ? curve[a[i]] : 0;
      out[32 * g + 2 * i + 1] = b[i] < curve.size() ? curve[b[i]] : 0;
    }
  }
}

std::vector<std::uint16_t> decode_rows(std::span<const std::span<const std::uint8_t>> rows, std::uint64_t width,
                                       std::span<const std::uint16_t> curve) {
  std::vector<std::uint16_t> out(static_cast<std::size_t>(width * rows.size()), 0);
  if (width == 0) return out;
  const std::size_t per_chunk = par::rows_per_chunk(static_cast<std::size_t>(width));
  par::chunks_mut(std::span<std::uint16_t>(out), per_chunk * width, [&](std::size_t k, std::span<std::uint16_t> chunk) {
    for (std::size_t r = 0; r * width < chunk.size(); ++r) {
      decode_row(rows[k * per_chunk + r], chunk.subspan(r * width, width), curve);
    }
  });
  return out;
}

}  // namespace marblewick_raw::sony
