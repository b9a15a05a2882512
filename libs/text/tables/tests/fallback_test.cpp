#include "libs/text/tables/fallback.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace marblewick_text {
namespace {

using enum cjk::CjkScript;

std::ptrdiff_t index_of(const std::vector<std::string_view>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) - list.begin();
}

TEST(FallbackCandidates, CjkBlocksFollowTheScriptOrder) {
  const auto japanese = fonts::fallback_candidates({Japanese, SimplifiedChinese, TraditionalChinese, Korean});
  ASSERT_EQ(japanese.size(), 94u);
  const auto cjk_start = index_of(japanese, "BIZ UDPGothic");
  EXPECT_EQ(cjk_start, 60);
  EXPECT_EQ(japanese[cjk_start + 1], "IPAexMincho");
  EXPECT_EQ(japanese[cjk_start + 2], "BIZ UDMincho");
  EXPECT_EQ(japanese[cjk_start + 3], "Hiragino Sans");
  EXPECT_EQ(japanese[index_of(japanese, "IPAexGothic") + 1], "PingFang SC");
  EXPECT_EQ(japanese.back(), "Noto Color Emoji");

  const auto deflt = fonts::fallback_candidates(cjk::script_order(std::nullopt));
  EXPECT_EQ(deflt[60], "PingFang SC");
  EXPECT_EQ(deflt[index_of(deflt, "Heiti TC") + 1], "BIZ UDPGothic");
  EXPECT_EQ(std::count(deflt.begin(), deflt.end(), "Nirmala UI"), 1);
  EXPECT_EQ(deflt[28], "Nirmala UI");
}

TEST(LatheFonts, JapaneseFacesAndFamilies) {
  std::vector<std::string> ui;
  for (const auto* f : lathe_fonts::japanese_for_ui()) {
    ui.push_back(std::string(f->family) + " " + std::string(f->style));
  }
  EXPECT_EQ(ui, (std::vector<std::string>{"BIZ UDPGothic Regular", "BIZ UDPGothic Bold",
                                          "IPAexMincho Regular", "BIZ UDMincho Regular"}));
  EXPECT_EQ(lathe_fonts::japanese_families(),
            (std::vector<std::string_view>{"BIZ UDPGothic", "IPAexMincho", "BIZ UDMincho"}));
}

TEST(LatheFonts, MinchoFirstMovesOnlyTheBuiltInFamilies) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lathe_fonts::mincho_first({"Inter", "Noto Sans"}), (V{"Inter", "Noto Sans"}));
  EXPECT_EQ(lathe_fonts::mincho_first({"BIZ UDPGothic"}), (V{"BIZ UDPGothic"}));
  EXPECT_EQ(lathe_fonts::mincho_first({"BIZ UDPGothic", "Other", "BIZ UDMincho"}),
            (V{"BIZ UDMincho", "Other", "BIZ UDPGothic"}));
  EXPECT_EQ(lathe_fonts::mincho_first({"a", "BIZ UDPGothic", "IPAexMincho", "BIZ UDMincho", "b"}),
            (V{"a", "IPAexMincho", "BIZ UDMincho", "BIZ UDPGothic", "b"}));
  EXPECT_EQ(lathe_fonts::mincho_first({"BIZ UDPGothic", "biz udmincho"}),
            (V{"BIZ UDPGothic", "biz udmincho"}));
}

TEST(LatheFonts, SerifFamilies) {
  struct Case {
    std::string_view name;
    bool serif;
  };
  for (const Case& c : {Case{"Noto Serif", true}, Case{"Noto Sans Serif", false},
                        Case{"Source Han Sans", false}, Case{"Yu Gothic", false},
                        Case{"Hiragino Mincho ProN", true}, Case{"Songti SC", true},
                        Case{"Times New Roman", true}, Case{"Flaming", true},
                        Case{"Centuryschoolbook", true}, Case{"", false},
                        Case{"Inter", false}, Case{"Minch\xC5\x8D", true}}) {
    EXPECT_EQ(lathe_fonts::is_serif_family(c.name), c.serif) << c.name;
  }
}

}  // namespace
}  // namespace marblewick_text
