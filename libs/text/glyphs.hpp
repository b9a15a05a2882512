#pragma once
// The Glyphs panel's categories: whether a character belongs to one of its
// named categories (names compared exactly; a name without a rule, such as
// "Entire Font", admits every character).

#include <string_view>

namespace marblewick_text::glyphs {

bool in_category(char32_t c, std::string_view category);

}  // namespace marblewick_text::glyphs
