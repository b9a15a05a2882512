#include "libs/base/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marblewick_base {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// Each row: input bytes, whether they are well formed, and their repair.
struct Case {
  const char* what;
  std::string in;
  bool valid;
  std::string repaired;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"empty", "", true, ""},
      {"ASCII, NUL included", std::string("a\0b", 3), true, std::string("a\0b", 3)},
      {"each length", "\x7F\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", true,
       "\x7F\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80"},
      {"largest code points", "\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true,
       "\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", true, "\xED\x9F\xBF\xEE\x80\x80"},
      {"lone continuation bytes", "\x80\xBF", false, kFffd + kFffd},
      {"bytes never used", "a\xC0\xC1\xF5\xFFz", false, "a" + kFffd + kFffd + kFffd + kFffd + "z"},
      {"overlong two bytes", "\xC0\xAF", false, kFffd + kFffd},
      {"overlong three bytes", "\xE0\x80\xAF", false, kFffd + kFffd + kFffd},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, kFffd + kFffd + kFffd + kFffd},
      {"surrogate U+D800", "\xED\xA0\x80", false, kFffd + kFffd + kFffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, kFffd + kFffd + kFffd + kFffd},
      // A truncated sequence is one maximal subpart: one U+FFFD, whether it
      // ends the text or another character follows.
      {"truncated three-byte at the end", "a\xE2\x82", false, "a" + kFffd},
      {"truncated three-byte before ASCII", "\xE2\x82" "A", false, kFffd + "A"},
      {"truncated four-byte", "\xF0\x9F\x98" "x", false, kFffd + "x"},
      {"truncated then a whole sequence", "\xF0\x9F\xC3\xA9", false, kFffd + "\xC3\xA9"},
      {"two truncated sequences", "\xE2\x82\xE2\x82", false, kFffd + kFffd},
      {"lead byte at the end", "\xC3", false, kFffd},
  };
  return table;
}

TEST(Utf8, CheckAndRepairTable) {
  for (const Case& c : cases()) {
    EXPECT_EQ(is_utf8(c.in), c.valid) << c.what;
    EXPECT_EQ(to_valid_utf8(c.in), c.repaired) << c.what;
    const std::vector<std::uint8_t> bytes(c.in.begin(), c.in.end());
    EXPECT_EQ(to_valid_utf8(std::span<const std::uint8_t>(bytes)), c.repaired) << c.what;
    EXPECT_TRUE(is_utf8(c.repaired)) << c.what;
    // Decoding lossily and encoding again gives the same repair.
    std::string again;
    for (std::size_t pos = 0; pos < c.in.size();) append_utf8(again, next_code_point_lossy(c.in, pos));
    EXPECT_EQ(again, c.repaired) << c.what;
  }
}

TEST(Utf8, NextCodePointDecodesOrStops) {
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x82";
  std::size_t pos = 0;
  EXPECT_EQ(next_code_point(text, pos), U'A');
  EXPECT_EQ(next_code_point(text, pos), U'\u00E9');
  EXPECT_EQ(next_code_point(text, pos), U'\u20AC');
  EXPECT_EQ(next_code_point(text, pos), U'\U0001F600');
  EXPECT_EQ(pos, 10u);
  EXPECT_EQ(next_code_point(text, pos), std::nullopt);  // truncated: stays put
  EXPECT_EQ(pos, 10u);
  EXPECT_EQ(next_code_point_lossy(text, pos), U'\uFFFD');
  EXPECT_EQ(pos, 12u);
  EXPECT_EQ(next_code_point(text, pos), std::nullopt);  // the end
  EXPECT_EQ(pos, 12u);
}

TEST(Utf8, AppendEncodesEachLength) {
  struct Row {
    char32_t c;
    std::string utf8;
  };
  const Row rows[] = {{0x0, std::string(1, '\0')}, {0x7F, "\x7F"},          {0x80, "\xC2\x80"},
                      {0x7FF, "\xDF\xBF"},         {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
                      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const Row& r : rows) {
    std::string out;
    append_utf8(out, r.c);
    EXPECT_EQ(out, r.utf8) << static_cast<std::uint32_t>(r.c);
    std::size_t pos = 0;
    EXPECT_EQ(next_code_point(out, pos), r.c);
    EXPECT_EQ(pos, out.size());
  }
}

TEST(Utf8, TrimWhiteSpaceTable) {
  struct Row {
    std::string_view in, out;
  };
  const Row rows[] = {
      {"", ""},
      {" \t\n", ""},
      {"\u3000\u00a0a b\u2029", "a b"},
      {"\xe2\x80\x8b x", "\xe2\x80\x8b x"},  // U+200B is not white space
      {" \xff ", "\xff"},                      // ill-formed bytes are kept
  };
  for (const Row& r : rows) EXPECT_EQ(trim_white_space(r.in), r.out) << r.in;
  EXPECT_TRUE(is_white_space(0x85));
  EXPECT_FALSE(is_white_space(0x200B));
}

}  // namespace
}  // namespace marblewick_base
