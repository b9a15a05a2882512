#include "libs/text/fonts/font_db.hpp"

#include "libs/testing/text/sfnt_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace marblewick_text::fonts {
namespace {

using marblewick_testing::text::FaceSpec;
using marblewick_testing::text::font_file;
using V = std::vector<std::string>;

std::vector<std::string> styles(const std::vector<FaceInfo>& faces) {
  std::vector<std::string> out;
  for (const auto& f : faces) out.push_back(f.style);
  return out;
}

// The database is built once: inflating and parsing the embedded fonts
// takes a moment.
FontDb& embedded() {
  static FontDb db = FontDb::new_();
  return db;
}

TEST(FontDb, EmbeddedFontsOnly) {
  FontDb& db = embedded();
  EXPECT_EQ(db.families(),
            (V{"BIZ UDMincho", "BIZ UDPGothic", "Inter", "IPAexMincho", "JetBrains Mono"}));
  // Debian's Inter names its third face "Semi Bold" (name ID 17).
  EXPECT_EQ(styles(db.faces("Inter")), (V{"Regular", "Medium", "Semi Bold"}));
  EXPECT_EQ(styles(db.faces("inter")), (V{"Regular", "Medium", "Semi Bold"}));
  EXPECT_EQ(styles(db.faces("BIZ UDPGothic")), (V{"Regular", "Bold"}));
  EXPECT_TRUE(db.faces("Nope").empty());
  EXPECT_FALSE(db.system_fonts_loaded);
  EXPECT_TRUE(db.missing_glyph_protection);
  EXPECT_FALSE(db.shared);
  const auto& c = db.collection();
  const auto inter = c.find_family("Inter");
  const auto mono = c.find_family("JetBrains Mono");
  ASSERT_TRUE(inter && mono);
  for (const Generic g : {Generic::SansSerif, Generic::Serif, Generic::SystemUi, Generic::UiSansSerif}) {
    EXPECT_EQ(std::vector<FamilyId>(c.generic(g).begin(), c.generic(g).end()), std::vector<FamilyId>{*inter});
  }
  for (const Generic g : {Generic::Monospace, Generic::UiMonospace}) {
    EXPECT_EQ(std::vector<FamilyId>(c.generic(g).begin(), c.generic(g).end()), std::vector<FamilyId>{*mono});
  }
  // The built-in Japanese families are fallback candidates.
  const auto& fb = db.fallback_families();
  EXPECT_NE(std::find(fb.begin(), fb.end(), "IPAexMincho"), fb.end());
  EXPECT_EQ(std::find(fb.begin(), fb.end(), "Inter"), fb.end());
}

TEST(FontDb, FacesMatchAndPostscriptNames) {
  FontDb& db = embedded();
  const auto bold = db.named_face("BIZ UDPGothic", "BOLD");
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->weight, 700.0f);
  EXPECT_FALSE(db.named_face("BIZ UDPGothic", "Black"));
  const auto medium = db.faces("Inter")[1];
  ASSERT_TRUE(medium.postscript_name);
  const auto exact = db.resolve_postscript(*medium.postscript_name);
  EXPECT_EQ(exact, (ResolvedFont{"Inter", 500, false, true}));
  const auto guessed = db.resolve_postscript("JetBrainsMono-BoldItalic");
  EXPECT_EQ(guessed, (ResolvedFont{"JetBrains Mono", 700, true, false}));
  const auto spaced = db.resolve_postscript("BIZUDPGothicX-Bold");
  EXPECT_FALSE(spaced.exact);
}

TEST(FontDb, SelectNamedFacePinsOneFace) {
  FontDb& db = embedded();
  marblewick_doc::text::CharStyle style;
  style.font_family = "Inter";
  style.font_style = "medium";
  style.weight = 500;
  db.select_named_face(style);
  EXPECT_TRUE(style.font_family.starts_with(".MarbleWick-face-"));
  EXPECT_EQ(style.weight, 500);
  marblewick_doc::text::CharStyle again;
  again.font_family = "Inter";
  again.font_style = "Medium";
  again.weight = 500;
  db.select_named_face(again);
  EXPECT_EQ(again.font_family, style.font_family);
  marblewick_doc::text::CharStyle heavier = again;
  heavier.font_family = "Inter";
  heavier.weight = 700;
  db.select_named_face(heavier);
  EXPECT_EQ(heavier.font_family, "Inter");
  const auto families = db.families();
  EXPECT_EQ(std::count_if(families.begin(), families.end(),
                          [](const std::string& f) { return f.starts_with("."); }),
            0);
}

TEST(FontDb, RegisterAndReplaceFonts) {
  FontDb db = FontDb::new_();
  db.shared = true;
  const auto before = SHARED_GENERATION.load();
  const auto font = font_file({FaceSpec{{{1, "Zeta Test"}}, {U'A'}}}, false);
  EXPECT_EQ(db.register_blob(FontBlob::make(font), std::nullopt), (V{"Zeta Test"}));
  EXPECT_EQ(db.register_blob(FontBlob::make(font), "alpha forced"), (V{"alpha forced"}));
  EXPECT_EQ(db.register_blob(FontBlob::make({1, 2, 3}), std::nullopt), V{});
  EXPECT_EQ(SHARED_GENERATION.load(), before + 2);
  EXPECT_EQ(db.families().front(), "alpha forced");

  const auto other = font_file({FaceSpec{{{16, "Extra Family"}}, {U'B'}}}, false);
  EXPECT_EQ(db.replace_additional_font_data({{9, 9, 9}}), V{});
  EXPECT_EQ(SHARED_GENERATION.load(), before + 2);
  EXPECT_EQ(db.replace_additional_font_data({other}), (V{"Extra Family"}));
  EXPECT_TRUE(db.collection().find_family("extra family"));
  EXPECT_EQ(db.replace_additional_font_data({}), V{});
  EXPECT_FALSE(db.collection().find_family("Extra Family"));
  EXPECT_TRUE(db.collection().find_family("Zeta Test"));
  EXPECT_EQ(SHARED_GENERATION.load(), before + 4);
}

TEST(FontDb, FamilyScriptsAndLocalisedNames) {
  FontDb& db = embedded();
  const auto scripts = db.family_scripts();
  EXPECT_EQ(scripts.at("Inter"), (FamilyScripts{false, true}));
  EXPECT_EQ(scripts.at("BIZ UDPGothic"), (FamilyScripts{false, true}));
  const auto names = db.localized_family_names();
  EXPECT_FALSE(names.contains("Inter"));
  ASSERT_TRUE(names.contains("BIZ UDPGothic"));
  EXPECT_NE(names.at("BIZ UDPGothic"), "BIZ UDPGothic");
}

TEST(LocalizedName, FirstNonEnglishDistinctText) {
  using Pairs = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ(localized_name("Fam", Pairs{{"Fam", "en-US"}, {"Fam", "ja"}, {"  ", "ko"},
                                        {"X", std::nullopt}, {"Y", ""}, {"Z", "EN"},
                                        {"W", "en_GB"}, {"Eng", "eng"}}),
            "Eng");
  EXPECT_EQ(localized_name("Fam", Pairs{{"Fam", "en"}}), std::nullopt);
}

TEST(GuessedStyleNames, FromWeightWhenTheFaceHasNoNames) {
  FontDb db = FontDb::new_();
  // No name ID 17 or 2: the style comes from the weight (400 upright).
  db.register_blob(FontBlob::make(font_file({FaceSpec{{{1, "Plain"}}, {}}}, false)), std::nullopt);
  EXPECT_EQ(styles(db.faces("Plain")), (V{"Regular"}));
}

}  // namespace
}  // namespace marblewick_text::fonts
