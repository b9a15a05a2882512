#include "libs/text/tables/scripts.hpp"

#include "libs/testing/files/temp_folder.hpp"
#include "libs/testing/text/sfnt_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace marblewick_text::scripts {
namespace {

namespace fs = std::filesystem;
using P = std::vector<fs::path>;

TEST(ScriptsClassify, TwentyScripts) {
  struct Case {
    char32_t c;
    std::optional<Script> want;
  };
  const Case cases[] = {
      {0x0E01, Script::Thai},       {0x0627, Script::Arabic},   {0xFEFF, Script::Arabic},
      {0x05D0, Script::Hebrew},     {0x0D85, Script::Sinhala},  {0x0985, Script::Bengali},
      {0x0A05, Script::Gurmukhi},   {0x0B05, Script::Oriya},    {0x0C05, Script::Telugu},
      {0x0F40, Script::Tibetan},    {0x1200, Script::Ethiopic}, {0x10D0, Script::Georgian},
      {0x0041, std::nullopt},       {0x1EE00, std::nullopt},    {0x3042, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify(c.c), c.want) << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

TEST(ScriptsCandidates, RankThenPenaltyThenPath) {
  const P list = {"/a/Tahoma.ttf", "/b/NotoSansArabic-Bold.ttf"};
  EXPECT_EQ(candidates(Script::Arabic, list), (P{"/b/NotoSansArabic-Bold.ttf", "/a/Tahoma.ttf"}));
  EXPECT_EQ(candidates(Script::Thai, list), (P{"/a/Tahoma.ttf"}));
  EXPECT_EQ(candidates(Script::Thai, P{"x/NotoSansThai-Bold.ttf", "x/NotoSansThai-Regular.ttf"}),
            (P{"x/NotoSansThai-Regular.ttf", "x/NotoSansThai-Bold.ttf"}));
  EXPECT_EQ(candidates(Script::Thai, P{"/b/NotoSansThai.ttf", "/a/NotoSansThai.ttf"}),
            (P{"/a/NotoSansThai.ttf", "/b/NotoSansThai.ttf"}));
  // Thai examples: rank 0 penalties 0, 1, 3; rank 2 penalty 2; rank 7.
  EXPECT_EQ(candidates(Script::Thai,
                       P{"Thonburi.ttc", "NotoSansThai-SemiCondensedBold.ttf",
                         "Noto Sans Thai UI-Medium.otf", "NotoSansThai[wdth,wght].ttf",
                         "NotoSansThai.woff2", "NotoSansThai-Regular.ttf"}),
            (P{"NotoSansThai-Regular.ttf", "NotoSansThai[wdth,wght].ttf",
               "NotoSansThai-SemiCondensedBold.ttf", "Noto Sans Thai UI-Medium.otf",
               "Thonburi.ttc"}));
  // The key names the whole file: rank 11, no penalty.
  EXPECT_EQ(candidates(Script::Devanagari, P{"Lohit-Devanagari.ttf", "NotoSansDevanagari-Bold.ttf"}),
            (P{"NotoSansDevanagari-Bold.ttf", "Lohit-Devanagari.ttf"}));
  EXPECT_TRUE(candidates(Script::Thai, P{".ttf", "notosansthai", "\xFF" "NotoSansThai.ttf"}).empty());
  P many;
  for (int i = 0; i < 20; ++i) many.push_back("/f" + std::to_string(100 + i) + "/Tahoma.ttf");
  EXPECT_EQ(candidates(Script::Thai, many).size(), 16u);
}

TEST(ScriptsCoveringFace, FirstFaceThatMapsTheCharacter) {
  using marblewick_testing::text::FaceSpec;
  const auto ttc = marblewick_testing::text::font_file({FaceSpec{{}, {U'A'}}, FaceSpec{{}, {U'A', 0x0E01}}}, true);
  EXPECT_EQ(covering_face(ttc, 0x0E01), 1u);
  EXPECT_EQ(covering_face(ttc, U'A'), 0u);
  EXPECT_EQ(covering_face(ttc, U'B'), std::nullopt);
  const auto single = marblewick_testing::text::font_file({FaceSpec{{}, {0x0E01}}}, false);
  EXPECT_EQ(covering_face(single, 0x0E01), 0u);
  EXPECT_EQ(covering_face(std::vector<std::uint8_t>(single.begin(), single.begin() + 11), 0x0E01),
            std::nullopt);
  std::vector<std::uint8_t> woff = single;
  woff[0] = 'w';
  EXPECT_EQ(covering_face(woff, 0x0E01), std::nullopt);
}

TEST(ScriptsFontFiles, SortedWithoutDuplicates) {
  marblewick_testing::TempFolder dir;
  for (const char* name : {"b.ttf", "a.otf", "c.woff"}) std::ofstream(dir.path() / name) << "x";
  const fs::path roots[] = {dir.path(), dir.path()};
  EXPECT_EQ(font_files_under(roots), (P{dir.path() / "a.otf", dir.path() / "b.ttf"}));
}

}  // namespace
}  // namespace marblewick_text::scripts
