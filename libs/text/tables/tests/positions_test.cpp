#include "libs/text/tables/positions.hpp"

#include <gtest/gtest.h>

namespace marblewick_text::layout {
namespace {

TEST(Positions, BytesAndCharactersConvertWithClamping) {
  const std::string text = "a\xC3\xA9" "bcd";  // five characters, six bytes
  EXPECT_EQ(byte_index(text, 2), 3u);
  EXPECT_EQ(byte_index(text, 9), 6u);
  EXPECT_EQ(byte_index(text, 0), 0u);
  EXPECT_EQ(char_index(text, 2), 1u);
  EXPECT_EQ(char_index(text, 100), 5u);
  EXPECT_EQ(char_index(text, 0), 0u);
  EXPECT_EQ(char_index(text, 3), 2u);
}

TEST(Positions, ParagraphsEndAfterEachBreak) {
  using R = std::vector<ParagraphRange>;
  EXPECT_EQ(split_paragraphs("a\r\nb\rc\n"), (R{{0, 3}, {3, 5}, {5, 7}, {7, 7}}));
  EXPECT_EQ(split_paragraphs("abc"), (R{{0, 3}}));
  EXPECT_EQ(split_paragraphs(""), (R{{0, 0}}));
  EXPECT_EQ(split_paragraphs("\n\r"), (R{{0, 1}, {1, 2}, {2, 2}}));
}

TEST(Positions, WordBoundaries) {
  const std::string text = "hello, world";
  struct Case {
    std::size_t from;
    bool forward;
    std::size_t want;
  };
  for (const Case& c : {Case{5, true, 12}, Case{7, false, 0}, Case{12, true, 12},
                        Case{0, false, 0}, Case{0, true, 5}, Case{9, false, 7},
                        Case{99, false, 7}}) {
    EXPECT_EQ(word_boundary(text, c.from, c.forward), c.want) << c.from << c.forward;
  }
  EXPECT_EQ(word_boundary("don't", 0, true), 3u);
  EXPECT_EQ(word_boundary("a_b", 0, true), 1u);
  EXPECT_EQ(word_boundary("x \xD9\xA3" "4", 1, true), 4u);  // Arabic-Indic three is numeric
}

}  // namespace
}  // namespace marblewick_text::layout
