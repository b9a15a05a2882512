#include "libs/text/tables/cjk.hpp"

#include "libs/testing/files/env_var.hpp"
#include "libs/testing/files/temp_folder.hpp"
#include "libs/testing/text/sfnt_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace marblewick_text::cjk {
namespace {

using enum CjkScript;
using marblewick_testing::EnvVar;

TEST(ScriptOrder, FollowsTheLanguageAndItsMarkers) {
  const ScriptOrder simplified = {SimplifiedChinese, TraditionalChinese, Japanese, Korean};
  const ScriptOrder traditional = {TraditionalChinese, SimplifiedChinese, Japanese, Korean};
  struct Case {
    std::optional<std::string_view> tag;
    ScriptOrder want;
  };
  const Case cases[] = {
      {std::nullopt, simplified},
      {"", simplified},
      {"en-US", simplified},
      {"fr", simplified},
      {"zh_TW.UTF-8", traditional},
      {"zh-HK", traditional},
      {"zh-Hant", traditional},
      {"ZH_MO", traditional},
      {"zh-Hant-CN", simplified},
      {"zh-TW-hans", simplified},
      {"zh", simplified},
      {"yue", traditional},
      {"yue-HK", traditional},
      {"yue-Hans", simplified},
      {"yue_CN", simplified},
      {"ko-KR", {Korean, TraditionalChinese, SimplifiedChinese, Japanese}},
      {"ja@calendar=japanese", {Japanese, SimplifiedChinese, TraditionalChinese, Korean}},
      // Subtags compare whole.
      {"zh-twn", simplified},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_order(c.tag), c.want) << c.tag.value_or("<none>");
  }
}

TEST(Classify, CjkClassesInTableOrder) {
  struct Case {
    char32_t c;
    std::optional<CjkClass> want;
  };
  const Case cases[] = {
      {0x3001, CjkClass::Han},    {0xFF01, CjkClass::Han},      {0x20000, CjkClass::Han},
      {0x30FC, CjkClass::Kana},   {0xFF71, CjkClass::Kana},     {0xFF9F, CjkClass::Kana},
      {0xAC00, CjkClass::Hangul}, {0xFFA0, CjkClass::Hangul},   {0x3105, CjkClass::Bopomofo},
      {U'A', std::nullopt},       {0x0E01, std::nullopt},       {0xFFDD, std::nullopt},
      {0x3FFFF, CjkClass::Han},   {0x40000, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify(c.c), c.want) << std::hex << static_cast<std::uint32_t>(c.c);
  }
  const ScriptOrder korean_first = {Korean, TraditionalChinese, SimplifiedChinese, Japanese};
  EXPECT_EQ(script_of_class(CjkClass::Han, korean_first), Korean);
  EXPECT_EQ(script_of_class(CjkClass::Kana, korean_first), Japanese);
  EXPECT_EQ(script_of_class(CjkClass::Bopomofo, korean_first), TraditionalChinese);
}

TEST(FontFiles, OneNotoCjkFacePerScriptAndTwoLastResorts) {
  const auto korean = font_files(Korean);
  ASSERT_EQ(korean.size(), 1u);
  EXPECT_EQ(korean[0].family, "Noto Sans CJK KR");
  EXPECT_EQ(font_files(SimplifiedChinese).back().family, "Noto Sans CJK SC");
  EXPECT_EQ(font_files(TraditionalChinese).back().family, "Noto Sans CJK TC");
  EXPECT_EQ(font_files(Japanese).back().family, "Noto Sans CJK JP");
  ASSERT_EQ(last_resort_files().size(), 2u);
  EXPECT_TRUE(last_resort_files()[0].family.empty());
}

TEST(FindPingfang, SearchesTheFontAssets) {
  namespace fs = std::filesystem;
  marblewick_testing::TempFolder dir;
  const fs::path roots[] = {dir.path() / "missing", dir.path() / "assets"};
  EXPECT_EQ(find_pingfang(dir.path() / "PingFang.ttc", roots), std::nullopt);
  const fs::path file = roots[1] / "com_apple_MobileAsset_Font8x" / "abc" / "AssetData" / "PingFang.ttc";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
  EXPECT_EQ(find_pingfang(dir.path() / "PingFang.ttc", roots), file);
  std::ofstream(dir.path() / "PingFang.ttc") << "x";
  EXPECT_EQ(find_pingfang(dir.path() / "PingFang.ttc", roots), dir.path() / "PingFang.ttc");
}

TEST(FaceIndexForFamily, FindsTheFaceByTypographicFamilyThenFamily) {
  using marblewick_testing::text::FaceSpec;
  const auto ttc = marblewick_testing::text::font_file(
      {FaceSpec{{{1, "PingFang SC"}}, {}}, FaceSpec{{{1, "Other"}, {16, "Heiti"}}, {}},
       FaceSpec{{{16, "PingFang TC"}}, {}}},
      true);
  EXPECT_EQ(face_index_for_family(ttc, "PingFang TC"), 2u);
  EXPECT_EQ(face_index_for_family(ttc, "Other"), 1u);
  EXPECT_EQ(face_index_for_family(ttc, "pingfang tc"), 0u);
  EXPECT_EQ(face_index_for_family(ttc, ""), 0u);
  const auto single = marblewick_testing::text::font_file({FaceSpec{{{1, "PingFang TC"}}, {}}}, false);
  EXPECT_EQ(face_index_for_family(single, "PingFang TC"), 0u);
  // A face whose directory cannot be read ends the search.
  auto broken = ttc;
  broken[16] = 0xFF;  // second face's offset
  EXPECT_EQ(face_index_for_family(broken, "PingFang TC"), 0u);
}

TEST(DetectLocale, SourcesInOrder) {
  EnvVar a("MARBLEWICK_LOCALE", std::nullopt), b("LANGUAGE", std::nullopt),
      c("LC_ALL", std::nullopt), d("LC_MESSAGES", std::nullopt), e("LANG", std::nullopt);
  EXPECT_EQ(detect_locale(), std::nullopt);
  {
    EnvVar lang("LANG", "C.UTF-8");
    EXPECT_EQ(detect_locale(), std::nullopt);
    EnvVar language("LANGUAGE", "ja:en");
    EXPECT_EQ(detect_locale(), "ja");
  }
  {
    EnvVar lang("LANG", "de_DE.UTF-8:x");
    EXPECT_EQ(detect_locale(), "de_DE.UTF-8");
    EnvVar mw("MARBLEWICK_LOCALE", "  ja:en  ");
    EXPECT_EQ(detect_locale(), "ja:en");
  }
  {
    EnvVar mw("MARBLEWICK_LOCALE", "   ");
    EnvVar all("LC_ALL", "POSIX");
    EnvVar msgs("LC_MESSAGES", "ko_KR");
    EXPECT_EQ(detect_locale(), "ko_KR");
  }
  EnvVar bad("LANG", "\xFF\xFE");
  EXPECT_EQ(locale_env("LANG"), std::nullopt);
}

}  // namespace
}  // namespace marblewick_text::cjk
