#include "libs/text/layout/style_props.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace marblewick_text::layout {
namespace {

using marblewick_doc::text::CharStyle;
using marblewick_doc::text::Kerning;
using V = std::vector<std::string>;

TEST(StyleProps, FamilyListSizeWeightAndSpacing) {
  CharStyle s;
  s.font_family = "My \"Odd\\Font";
  s.size_pt = 12.0f;
  s.tracking = 50.0f;
  const auto p = style_props(s, {"Inter", "BIZ UDPGothic"}, 3, 0, 2.0f);
  EXPECT_EQ(p.families, "\"My OddFont\", \"Inter\", \"BIZ UDPGothic\", sans-serif");
  EXPECT_EQ(p.font_size, 24.0f);
  EXPECT_FLOAT_EQ(p.letter_spacing, 1.2f);
  EXPECT_EQ(p.variations, "\"opsz\" 12");
  EXPECT_EQ(p.brush, (RunBrush{3, 0}));
  CharStyle empty;
  empty.font_family = "";
  EXPECT_EQ(style_props(empty, {}, 0, 0, 1.0f).families, "sans-serif");
  // A serif family takes the Mincho faces first.
  CharStyle serif;
  serif.font_family = "Noto Serif";
  EXPECT_EQ(style_props(serif, {"BIZ UDPGothic", "IPAexMincho"}, 0, 0, 1.0f).families,
            "\"Noto Serif\", \"IPAexMincho\", \"BIZ UDPGothic\", sans-serif");
  for (const auto& [w, want] : {std::pair{0, 1}, {1200, 1000}, {400, 400}}) {
    CharStyle ws;
    ws.weight = static_cast<std::uint16_t>(w);
    EXPECT_EQ(style_props(ws, {}, 0, 0, 1.0f).weight, want);
  }
  CharStyle tiny;
  tiny.size_pt = 0.001f;
  const auto t = style_props(tiny, {}, 0, 0, 1.0f);
  EXPECT_EQ(t.font_size, 0.01f);
  EXPECT_EQ(t.variations, "\"opsz\" 0.01");
  CharStyle lang;
  lang.language = "ja-JP";
  EXPECT_EQ(style_props(lang, {}, 0, 0, 1.0f).locale, "ja-JP");
}

TEST(FeatureList, KerningLigaturesSmallCapsAndOwnFeatures) {
  CharStyle s;
  EXPECT_EQ(feature_list(s, 0), V{});
  s.kern = 25.0f;
  EXPECT_EQ(feature_list(s, 0), (V{"\"kern\" 0"}));
  s.kern = 0.0f;
  s.kerning = Kerning::Optical;
  s.ligatures = false;
  s.discretionary_ligatures = true;
  s.features = {{"ss01", 2}, {"abc", 1}, {"abcde", 1}, {"\xC3\xA9" "ab", 1}, {"tnum", 1}};
  EXPECT_EQ(feature_list(s, 1), (V{"\"kern\" 0", "\"liga\" 0", "\"clig\" 0", "\"dlig\" 1",
                                   "\"smcp\" 1", "\"ss01\" 2", "\"tnum\" 1"}));
  EXPECT_EQ(feature_list(CharStyle{}, 2), V{});
}

TEST(StyleProps, Variations) {
  CharStyle s;
  s.size_pt = 10.0f;
  s.variations = {{"wght", 650.5f}, {"wdt", 1.0f}, {"opsz", std::numeric_limits<float>::infinity()}};
  EXPECT_EQ(style_props(s, {}, 0, 0, 1.0f).variations, "\"wght\" 650.5");
}

}  // namespace
}  // namespace marblewick_text::layout
