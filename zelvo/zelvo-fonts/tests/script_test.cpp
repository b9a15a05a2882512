#include "zelvo/zelvo-fonts/fonts.hpp"

#include <gtest/gtest.h>

namespace zelvo_fonts {
namespace {

using script::Script;

TEST(ScriptOfChar, NamesTheScriptOrNoneForSharedCharacters) {
  struct Case {
    char32_t c;
    std::optional<Script> want;
  };
  const Case cases[] = {
      {U'A', Script::Latin},      {U'\u00E9', Script::Latin},  {U'\u0627', Script::Arabic},
      {U'\u05D0', Script::Hebrew}, {U'\u03B1', Script::Greek},  {U'\u0416', Script::Cyrillic},
      {U'\u0531', Script::Armenian}, {U'\u10D0', Script::Georgian},
      {U'\u0915', Script::Devanagari}, {U'\u0995', Script::Bengali}, {U'\u0B95', Script::Tamil},
      {U'\u0E01', Script::Thai},  {U'\u4E00', Script::Han},    {U'\u3042', Script::Kana},
      {U'\u30A2', Script::Kana},  {U'\u30FC', std::nullopt},   {U'\uAC00', Script::Hangul},
      {U'1', std::nullopt},       {U' ', std::nullopt},        {U',', std::nullopt},
      {U'\u3001', std::nullopt},  {U'\u0301', std::nullopt},   {U'\u1200', std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script::of_char(c.c), c.want) << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

TEST(ScriptRuns, SplitsAtScriptChangesAndSharedCharacters) {
  using fallback::ScriptRun;
  // "ab", space, "مر" (two 2-byte letters), "1", "漢字" (3 bytes each)
  const std::string text = "ab \xD9\x85\xD8\xB1" "1\xE6\xBC\xA2\xE5\xAD\x97";
  const std::vector<ScriptRun> want = {
      {0, 2, Script::Latin}, {3, 7, Script::Arabic}, {8, 14, Script::Han}};
  EXPECT_EQ(fallback::script_runs(text), want);
  EXPECT_EQ(fallback::script_runs("aб"),
            (std::vector<ScriptRun>{{0, 1, Script::Latin}, {1, 3, Script::Cyrillic}}));
  EXPECT_TRUE(fallback::script_runs("").empty());
  EXPECT_TRUE(fallback::script_runs("12, !").empty());
}

}  // namespace
}  // namespace zelvo_fonts
