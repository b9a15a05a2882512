#include "zelvo/zelvo-scratch/src/utf8.hpp"

#include "libs/base/utf8.hpp"

#include <clocale>
#include <cwctype>

#include <locale.h>
#include <wctype.h>

namespace zelvo_scratch::utf8 {
namespace {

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

bool valid(std::string_view bytes) { return marblewick_base::is_utf8(bytes); }

std::optional<char32_t> next(std::string_view s, std::size_t& pos) {
  return marblewick_base::next_code_point(s, pos);
}

void append(std::string& out, char32_t c) { marblewick_base::append_utf8(out, c); }

std::string lossy(std::string_view s) { return marblewick_base::to_valid_utf8(s); }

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
