#include "libs/text/glyphs.hpp"

#include <unicode/uchar.h>

#include <initializer_list>

namespace marblewick_text::glyphs {

namespace {

struct Range {
  char32_t lo, hi;
};

bool in(char32_t c, std::initializer_list<Range> ranges) {
  for (const Range& r : ranges) {
    if (c >= r.lo && c <= r.hi) return true;
  }
  return false;
}

bool one_of(char32_t c, std::initializer_list<char32_t> set) {
  for (const char32_t s : set) {
    if (c == s) return true;
  }
  return false;
}

bool punctuation(char32_t c) {
  if (in(c, {{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}})) {
    return !one_of(c, {0x24, 0x2B, 0x3C, 0x3D, 0x3E, 0x5E, 0x60, 0x7C, 0x7E});
  }
  return one_of(c, {0xA1, 0xA7, 0xAB, 0xB6, 0xB7, 0xBB, 0xBF}) ||
         in(c, {{0x2010, 0x2027}, {0x2030, 0x205E}, {0x2E00, 0x2E7F}, {0x3000, 0x303F}});
}

}  // namespace

bool in_category(char32_t c, std::string_view category) {
  if (category == "Basic Latin") return in(c, {{0x20, 0x7E}});
  if (category == "Latin 1") return in(c, {{0xA0, 0xFF}});
  if (category == "Latin Extended-A") return in(c, {{0x100, 0x17F}});
  if (category == "Latin Extended-B") return in(c, {{0x180, 0x24F}});
  if (category == "Greek") return in(c, {{0x370, 0x3FF}, {0x1F00, 0x1FFF}});
  if (category == "Cyrillic") return in(c, {{0x400, 0x52F}});
  if (category == "Punctuation") return punctuation(c);
  if (category == "Numbers") {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0 || in(c, {{0x2150, 0x218F}});
  }
  if (category == "Currency") return c == 0x24 || in(c, {{0xA2, 0xA5}, {0x20A0, 0x20CF}});
  if (category == "Symbols") {
    return one_of(c, {0x5E, 0x60, 0x7C, 0x7E, 0xA6, 0xA8, 0xA9, 0xAE, 0xAF, 0xB0, 0xB4, 0xB8}) ||
           in(c, {{0x2100, 0x214F}, {0x2300, 0x23FF}, {0x2500, 0x25FF}});
  }
  if (category == "Math Symbols") {
    return one_of(c, {0x2B, 0x3C, 0x3D, 0x3E, 0xAC, 0xB1, 0xB2, 0xB3, 0xB5, 0xB9, 0xBC, 0xBD,
                      0xBE, 0xD7, 0xF7}) ||
           in(c, {{0x2070, 0x209F}, {0x2200, 0x22FF}, {0x27C0, 0x27EF}, {0x2980, 0x2AFF}});
  }
  if (category == "Arrows") {
    return in(c, {{0x2190, 0x21FF}, {0x27F0, 0x27FF}, {0x2900, 0x297F}, {0x2B00, 0x2BFF}});
  }
  if (category == "Ornaments") return in(c, {{0x2600, 0x27BF}, {0xE000, 0xF8FF}, {0x1F300, 0x1FAFF}});
  return true;
}

}  // namespace marblewick_text::glyphs
