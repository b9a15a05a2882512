#include "libs/base/utf16.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace marblewick_base {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";
const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, units D83D DE00

TEST(Utf16ToUtf8, ReplacesEachUnpairedSurrogate) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> units;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty", {}, ""},
      {"BMP and NUL kept",
       {0x41, 0x00E9, 0x0000, 0x20AC},
       std::string("A\xC3\xA9\0\xE2\x82\xAC", 7)},
      {"a pair", {0xD83D, 0xDE00}, kGrin},
      {"high at the end", {0x41, 0xD83D}, "A" + kFffd},
      {"lone low", {0xDE00, 0x41}, kFffd + "A"},
      {"high then high then low", {0xD83D, 0xD83D, 0xDE00}, kFffd + kGrin},
      {"low then high", {0xDE00, 0xD83D}, kFffd + kFffd},
      {"highest pair", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf16_to_utf8_lossy(c.units), c.text);
  }
}

TEST(Utf16Units, TheBudgetNeverSplitsAPair) {
  EXPECT_EQ(utf16_units_within("A" + kGrin, 8), (std::vector<std::uint16_t>{0x41, 0xD83D, 0xDE00}));
  EXPECT_EQ(utf16_units_within("A" + kGrin + "B", 2), (std::vector<std::uint16_t>{0x41}));
  EXPECT_EQ(utf16_units_within(kGrin, 1), (std::vector<std::uint16_t>{}));
  EXPECT_EQ(utf16_units_within("AB", 0), (std::vector<std::uint16_t>{}));
  // 1023 BMP characters and an emoji: the pair would make 1025.
  const std::string long_text = std::string(1023, 'x') + kGrin;
  EXPECT_EQ(utf16_units_within(long_text, 1024).size(), 1023u);
  EXPECT_EQ(utf16_units_within(std::string(1022, 'x') + kGrin, 1024).size(), 1024u);
}

TEST(Utf16Units, IllFormedTextBecomesReplacementUnits) {
  EXPECT_EQ(utf16_units_within("a\xFF"
                               "b",
                               10),
            (std::vector<std::uint16_t>{0x61, 0xFFFD, 0x62}));
  EXPECT_EQ(utf16_to_utf8_lossy(utf16_units_within("Caf\xC3\xA9" + kGrin, 10)),
            "Caf\xC3\xA9" + kGrin);
}

TEST(Utf8OrLatin1, FallsBackOnlyForInvalidUtf8) {
  const std::vector<std::uint8_t> latin1{0x43, 0x61, 0x66, 0xE9};
  const std::vector<std::uint8_t> utf8{0x43, 0x61, 0x66, 0xC3, 0xA9};
  EXPECT_EQ(utf8_or_latin1(latin1), "Caf\xC3\xA9");
  EXPECT_EQ(utf8_or_latin1(utf8), "Caf\xC3\xA9");
  EXPECT_EQ(utf8_or_latin1(std::vector<std::uint8_t>{0x80, 0xFF, 0x00}),
            std::string("\xC2\x80\xC3\xBF\0", 5));
  EXPECT_EQ(utf8_or_latin1(std::vector<std::uint8_t>{}), "");
}

}  // namespace
}  // namespace marblewick_base
