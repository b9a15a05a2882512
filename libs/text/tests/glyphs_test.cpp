#include "libs/text/glyphs.hpp"

#include <gtest/gtest.h>

namespace marblewick_text::glyphs {
namespace {

TEST(InCategory, Table) {
  struct Case {
    char32_t c;
    std::string_view category;
    bool in;
  };
  const Case cases[] = {
      {0x20, "Basic Latin", true},    {0x7F, "Basic Latin", false},  {0xA0, "Latin 1", true},
      {0x21, "Punctuation", true},    {0x22, "Punctuation", true},   {0x24, "Punctuation", false},
      {0x2B, "Punctuation", false},   {0x24, "Currency", true},      {0x2B, "Math Symbols", true},
      {0x2D, "Math Symbols", false},  {0xB2, "Numbers", true},       {0x663, "Numbers", true},
      {0xAA, "Numbers", false},       {0x2318, "Symbols", true},     {0x25A0, "Symbols", true},
      {0x2460, "Symbols", false},     {0xE000, "Ornaments", true},   {0x1F300, "Ornaments", true},
      {0x1FAFF, "Ornaments", true},   {0x1FB00, "Ornaments", false}, {0x3B1, "Greek", true},
      {0x1F00, "Greek", true},        {0x430, "Cyrillic", true},     {0x2192, "Arrows", true},
      {0x3001, "Punctuation", true},  {0x41, "Entire Font", true},   {0x41, "Recently Used", true},
      {0x41, "", true},               {0x41, "greek", true},         {0x17F, "Latin Extended-A", true},
      {0x180, "Latin Extended-B", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(in_category(c.c, c.category), c.in)
        << std::hex << static_cast<std::uint32_t>(c.c) << " " << c.category;
  }
}

}  // namespace
}  // namespace marblewick_text::glyphs
