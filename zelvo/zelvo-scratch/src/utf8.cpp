#include "zelvo/zelvo-scratch/src/utf8.hpp"

#include <clocale>
#include <cwctype>

#include <locale.h>
#include <wctype.h>

namespace zelvo_scratch::utf8 {
namespace {

// Length of the ill-formed (or truncated) sequence starting at `pos`: the
// lead byte plus the continuation bytes that could still have belonged to it.
// Returns 0 when a whole code point is there.
std::size_t bad_length(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return 0;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  std::size_t i = 1;
  for (; i < n && pos + i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    const unsigned char l = i == 1 ? lo : 0x80;
    const unsigned char h = i == 1 ? hi : 0xBF;
    if (b < l || b > h) return i;
  }
  return i == n ? 0 : i;
}

std::size_t sequence_length(unsigned char b0) {
  if (b0 < 0x80) return 1;
  if (b0 < 0xE0) return 2;
  if (b0 < 0xF0) return 3;
  return 4;
}

locale_t unicode_ctype() {
  // Process-wide once-cell: glibc's C.UTF-8 carries the Unicode case tables
  // without any language's tailoring.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

bool is_letter(char32_t c, locale_t loc) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return loc != static_cast<locale_t>(0) && iswalpha_l(static_cast<wint_t>(c), loc);
}

}  // namespace

bool valid(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (!next(bytes, pos)) return false;
  }
  return true;
}

std::optional<char32_t> next(std::string_view s, std::size_t& pos) {
  if (pos >= s.size() || bad_length(s, pos) != 0) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  const std::size_t n = sequence_length(b0);
  char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  pos += n;
  return c;
}

void append(std::string& out, char32_t c) {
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

std::string lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t bad = bad_length(s, pos);
    if (bad != 0) {
      out += "\xEF\xBF\xBD";
      pos += bad;
      continue;
    }
    const std::size_t n = sequence_length(static_cast<unsigned char>(s[pos]));
    out.append(s.substr(pos, n));
    pos += n;
  }
  return out;
}

std::string to_lower(std::string_view text) {
  std::u32string cps;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto c = next(text, pos);
    if (!c) {
      // Not text: lower-case only what is ASCII.
      std::string out(text);
      ascii_lower_in_place(out);
      return out;
    }
    cps.push_back(*c);
  }
  const locale_t loc = unicode_ctype();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    } else if (c == 0x130) {
      // Capital I with dot lowers to "i" and a combining dot above.
      out += 'i';
      append(out, 0x307);
    } else if (c == 0x3A3) {
      // Capital sigma at the end of a word becomes final sigma.
      const bool after_letter = i > 0 && is_letter(cps[i - 1], loc);
      const bool before_letter = i + 1 < cps.size() && is_letter(cps[i + 1], loc);
      append(out, after_letter && !before_letter ? 0x3C2 : 0x3C3);
    } else if (loc != static_cast<locale_t>(0)) {
      append(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc)));
    } else {
      append(out, c);
    }
  }
  return out;
}

void ascii_lower_in_place(std::string& text) {
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  }
}

}  // namespace zelvo_scratch::utf8
