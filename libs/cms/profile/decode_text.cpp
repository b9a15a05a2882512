// Text tags: textDescriptionType ("desc"), textType ("text") and
// multiLocalizedUnicodeType ("mluc"). Never fails: unreadable text is empty.

#include <algorithm>

#include "libs/cms/profile/decode.hpp"

namespace marblewick_cms::profile {
namespace {

// Bytes up to the first zero (or all), lossy UTF-8, trimmed.
std::string ascii_text(Bytes range) {
  const auto zero = std::find(range.begin(), range.end(), std::uint8_t{0});
  return trim_unicode_space(utf8_lossy(range.first(static_cast<std::size_t>(zero - range.begin()))));
}

// UTF-16 big-endian; an odd last byte is dropped, unpaired surrogates become
// U+FFFD.
std::string utf16be_lossy(Bytes bytes) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = read_u16(bytes, 2 * k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char32_t low = read_u16(bytes, 2 * k + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_code_point(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    append_code_point(out, (u >= 0xD800 && u <= 0xDFFF) ? char32_t{0xFFFD} : u);
  }
  return out;
}

std::string parse_desc(Bytes tag) {
  if (tag.size() < 12) return {};
  const std::uint64_t length = read_u32(tag, 8);  // includes the terminating zero
  if (tag.size() < length + 12) return {};
  return ascii_text(tag.subspan(12, static_cast<std::size_t>(length)));
}

std::string parse_mluc(Bytes tag) {
  if (tag.size() < 16) return {};
  const std::uint32_t count = read_u32(tag, 8);
  const std::uint64_t record_size = read_u32(tag, 12);
  if (count == 0 || tag.size() < 28) return {};

  std::size_t chosen = 16;  // record 0 unless an English one comes first
  const std::uint32_t examined = std::min<std::uint32_t>(count, 256);
  for (std::uint32_t k = 0; k < examined; ++k) {
    const std::uint64_t at = 16 + k * record_size;
    if (k > 0 && at + 12 > tag.size()) break;
    if (tag[at] == 'e' && tag[at + 1] == 'n') {
      chosen = static_cast<std::size_t>(at);
      break;
    }
  }
  const std::uint64_t length = read_u32(tag, chosen + 4);
  const std::uint64_t offset = read_u32(tag, chosen + 8);
  if (offset + length > tag.size()) return {};
  std::string text = utf16be_lossy(tag.subspan(static_cast<std::size_t>(offset),
                                                static_cast<std::size_t>(length)));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return trim_unicode_space(text);
}

}  // namespace

std::string parse_text(Bytes tag) {
  if (tag.size() < 4) return {};
  switch (read_u32(tag, 0)) {
    case sig("desc"):
      return parse_desc(tag);
    case sig("text"):
      return tag.size() < 8 ? std::string() : ascii_text(tag.subspan(8));
    case sig("mluc"):
      return parse_mluc(tag);
    default:
      return {};
  }
}

}  // namespace marblewick_cms::profile
