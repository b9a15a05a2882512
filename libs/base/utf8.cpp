#include "libs/base/utf8.hpp"

namespace marblewick_base {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Bytes in the well-formed sequence at text[pos], or minus the length of the
// maximal ill-formed subpart there (the lead byte and the continuation bytes
// that could still have belonged to it).
std::ptrdiff_t sequence_at(std::string_view text, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return 1;
  std::ptrdiff_t n = 0;
  // The second byte's range excludes overlong forms, surrogates and values
  // above U+10FFFF; later continuation bytes are 0x80..0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  std::ptrdiff_t k = 1;
  for (; k < n && pos + static_cast<std::size_t>(k) < text.size(); ++k) {
    const auto b = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(k)]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) break;
  }
  return k == n ? n : -k;
}

// The code point of the well-formed sequence of `n` bytes at text[pos].
char32_t decode(std::string_view text, std::size_t pos, std::ptrdiff_t n) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1Fu) : n == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
  for (std::ptrdiff_t k = 1; k < n; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[pos + static_cast<std::size_t>(k)]) & 0x3Fu);
  }
  return c;
}

}  // namespace

bool is_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::ptrdiff_t n = sequence_at(text, pos);
    if (n < 0) return false;
    pos += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  const std::ptrdiff_t n = sequence_at(text, pos);
  if (n < 0) return std::nullopt;
  const char32_t c = decode(text, pos, n);
  pos += static_cast<std::size_t>(n);
  return c;
}

char32_t next_code_point_lossy(std::string_view text, std::size_t& pos) {
  const std::ptrdiff_t n = sequence_at(text, pos);
  if (n < 0) {
    pos += static_cast<std::size_t>(-n);
    return U'\uFFFD';
  }
  const char32_t c = decode(text, pos, n);
  pos += static_cast<std::size_t>(n);
  return c;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::ptrdiff_t n = sequence_at(text, pos);
    if (n < 0) {
      out += kReplacement;
      pos += static_cast<std::size_t>(-n);
    } else {
      out.append(text, pos, static_cast<std::size_t>(n));
      pos += static_cast<std::size_t>(n);
    }
  }
  return out;
}

std::string to_valid_utf8(std::span<const std::uint8_t> bytes) {
  return to_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    if (is_white_space(next_code_point_lossy(text, pos))) continue;
    if (begin == text.size()) begin = at;
    end = pos;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace marblewick_base
