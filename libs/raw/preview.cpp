#include "libs/raw/preview.hpp"

#include "libs/raw/bytes.hpp"

namespace marblewick_raw::preview {

std::optional<std::pair<std::uint32_t, std::uint32_t>> dct_jpeg_size(std::span<const std::uint8_t> bytes) {
  const ByteView b(bytes);
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) return std::nullopt;
  std::uint64_t pos = 2;
  for (int segment = 0; segment < 256; ++segment) {
    if (b.u8(pos) != 0xFF) return std::nullopt;
    while (b.u8(pos) == 0xFF) ++pos;
    const auto code = b.u8(pos);
    if (!code) return std::nullopt;
    ++pos;
    if (*code == 0xC0 || *code == 0xC1 || *code == 0xC2) {
      const auto len = b.u16(pos, false);
      if (!len || *len < 7 || !b.contains(pos, *len)) return std::nullopt;
      const std::uint32_t h = *b.u16(pos + 3, false), w = *b.u16(pos + 5, false);
      if (w == 0 || h == 0) return std::nullopt;
      return std::pair{w, h};
    }
    if ((*code >= 0xC3 && *code <= 0xCF && *code != 0xC4 && *code != 0xC8 && *code != 0xCC) || *code == 0xDA ||
        *code == 0xD9) {
      return std::nullopt;
    }
    if (*code == 0x01 || (*code >= 0xD0 && *code <= 0xD7)) continue;
    const auto len = b.u16(pos, false);
    if (!len || *len < 2 || !b.contains(pos, *len)) return std::nullopt;
    pos += *len;
  }
  return std::nullopt;
}

}  // namespace marblewick_raw::preview
