#include "libs/text/tables/spell.hpp"

#include <gtest/gtest.h>

namespace marblewick_text::spell {
namespace {

using Spans = std::vector<WordSpan>;

std::vector<std::string> texts(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& [a, b] : words(text)) out.emplace_back(text.substr(a, b - a));
  return out;
}

TEST(SpellWords, ApostrophesStayOnlyBetweenAWordAndALetter) {
  using V = std::vector<std::string>;
  EXPECT_EQ(texts("don\xE2\x80\x99t stop"), (V{"don\xE2\x80\x99t", "stop"}));
  EXPECT_EQ(texts("'tis dogs' rock'n'roll"), (V{"tis", "dogs", "rock'n'roll"}));
  EXPECT_EQ(words("x'9"), (Spans{{0, 1}, {2, 3}}));
  EXPECT_EQ(texts("\xCA\xBC" "a b\xCA\xBC"), (V{"\xCA\xBC" "a", "b\xCA\xBC"}));
  EXPECT_EQ(texts("42 3rd a_b c-d"), (V{"42", "3rd", "a", "b", "c", "d"}));
  EXPECT_TRUE(words("-- !").empty());
  EXPECT_TRUE(words("").empty());
  EXPECT_EQ(words("it'"), (Spans{{0, 2}}));
}

TEST(SpellHelpers, NormalizeAndCapitalize) {
  EXPECT_EQ(normalize("\xE2\x80\x98" "a\xE2\x80\x99" "b\xCA\xBC"), "'a'b'");
  EXPECT_EQ(capitalize("\xC3\x9F" "e"), "SSe");
  EXPECT_EQ(capitalize("1abc"), "1abc");
  EXPECT_EQ(capitalize(""), "");
  EXPECT_EQ(capitalize("\xC3\xA9t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
}

Dictionary sample() {
  return Dictionary::from_list(
      "hello\r\n# a comment\n#10\nthe\ndog\nten\nParis\n  tea  \n#+20\ntie\nteh-not\nwords\n"
      "#300\nword\nthe\nhe\n");
}

TEST(SpellCheck, CapitalisationRules) {
  const Dictionary d = sample();
  const AcceptedWords none;
  struct Case {
    std::string_view word;
    bool ok;
  };
  for (const Case& c : {Case{"hello", true}, Case{"Hello", true}, Case{"HELLO", true},
                        Case{"hELLO", false}, Case{"Paris", true}, Case{"PARIS", true},
                        Case{"paris", false}, Case{"dog\xE2\x80\x99s", true}, Case{"dog's", true},
                        Case{"''hello''", true}, Case{"3rd", true}, Case{"A4", true},
                        Case{"--", true}, Case{"", true}, Case{"'s", false},
                        Case{"helo", false}, Case{"tea", true}}) {
    EXPECT_EQ(d.check(c.word, none), c.ok) << c.word;
  }
  EXPECT_TRUE(d.check("ZeLVo", AcceptedWords{"zelvo"}));
}

TEST(SpellSuggest, EditsThenRearrangementsThenTierThenKey) {
  const Dictionary d = sample();
  // teh: "the" (a swap, same letters) before "tea" and "ten"; "he" and
  // "tie" are two edits away.
  EXPECT_EQ(d.suggest("teh", 10), (std::vector<std::string>{"the", "tea", "ten"}));
  EXPECT_EQ(d.suggest("Teh", 1), (std::vector<std::string>{"The"}));
  EXPECT_EQ(d.suggest("TEH", 1), (std::vector<std::string>{"THE"}));
  EXPECT_TRUE(d.suggest("teh", 0).empty());
  // Four letters: one edit only; five letters: two.
  EXPECT_EQ(d.suggest("wrds", 5), (std::vector<std::string>{"words"}));
  // "#300" is no header: "word" keeps tier 20, and the keys decide.
  EXPECT_EQ(d.suggest("wordz", 5), (std::vector<std::string>{"word", "words"}));
  EXPECT_EQ(d.suggest("wodrs", 5), (std::vector<std::string>{"words", "word"}));
  for (const auto& s : d.suggest("the", 10)) EXPECT_NE(s, "the");
}

TEST(SpellMisspellings, ByteOffsets) {
  const Dictionary d = sample();
  const auto found = d.misspellings("\xC3\xA9\xC3\xA9 the dgo", {});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1], (Misspelling{"dgo", 9, 12}));
  EXPECT_TRUE(d.misspellings("the dog", {}).empty());
}

TEST(SpellEnglish, TheShippedListChecks) {
  const Dictionary& d = Dictionary::english();
  const AcceptedWords none;
  EXPECT_TRUE(d.check("hello", none));
  EXPECT_TRUE(d.check("don't", none));
  EXPECT_TRUE(d.check("Paris", none));
  EXPECT_FALSE(d.check("paris", none));
  EXPECT_FALSE(d.check("helloo", none));
  EXPECT_EQ(d.suggest("teh", 1), (std::vector<std::string>{"the"}));
}

TEST(SpellList, DamagedStreamKeepsWhatDecoded) {
  EXPECT_EQ(gunzip_list(reinterpret_cast<const std::uint8_t*>("xx"), 2), "");
  EXPECT_EQ(Dictionary::from_list("\xFF\nword").size(), 0u);
}

}  // namespace
}  // namespace marblewick_text::spell
