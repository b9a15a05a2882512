#include "libs/text/fonts/font_db.hpp"

#include "libs/testing/text/sfnt_fixture.hpp"

#include <gtest/gtest.h>

namespace marblewick_text::fonts {
namespace {

using marblewick_doc::text::CharStyle;
using marblewick_testing::text::FaceSpec;
using marblewick_testing::text::font_file;

FontDb& db() {
  static FontDb d = [] {
    FontDb x = FontDb::new_();
    x.register_blob(FontBlob::make(font_file({FaceSpec{{}, {U'R'}, 0, 400, false}}, false)), "Trio");
    x.register_blob(FontBlob::make(font_file({FaceSpec{{}, {U'B'}, 0, 700, false}}, false)), "Trio");
    x.register_blob(FontBlob::make(font_file({FaceSpec{{}, {U'I', 0x09}, 0, 400, true}}, false)), "Trio");
    x.register_blob(FontBlob::make(font_file({FaceSpec{{}, {U'x'}, 0, 400, false}}, false)), "Twins");
    x.register_blob(FontBlob::make(font_file({FaceSpec{{}, {U'y'}, 0, 400, false}}, false)), "Twins");
    return x;
  }();
  return d;
}

TEST(Charmap, NearestWeightThenSlant) {
  EXPECT_EQ(db().charmap("Trio", 700, true), (std::vector<char32_t>{U'I'}));  // tab left out
  EXPECT_EQ(db().charmap("Trio", 700, false), (std::vector<char32_t>{U'B'}));
  EXPECT_EQ(db().charmap("Twins", 400, false), (std::vector<char32_t>{U'x'}));
  EXPECT_TRUE(db().charmap("Nope", 400, false).empty());
  const auto inter = db().charmap("Inter", 400, false);
  EXPECT_TRUE(std::binary_search(inter.begin(), inter.end(), U' '));
  EXPECT_FALSE(std::binary_search(inter.begin(), inter.end(), U'\n'));
}

TEST(ZvCovers, StyleFontOrIgnorableCharacters) {
  CharStyle style;
  style.font_family = "";
  EXPECT_TRUE(db().zv_covers(style, "Hello, world"));
  EXPECT_FALSE(db().zv_covers(style, "\xD9\x85"));
  EXPECT_TRUE(db().zv_covers(style, ""));
  style.font_family = "Nope";
  EXPECT_TRUE(db().zv_covers(style, " \t\r\n\xE2\x80\x8B\xEF\xBB\xBF"));
  EXPECT_FALSE(db().zv_covers(style, "a"));
}

TEST(ZvScriptFamily, CandidatesInOrder) {
  CharStyle style;
  style.font_family = "Trio";
  EXPECT_EQ(db().zv_script_family(style, "Hello", false, ""), "Inter");
  // The candidate's default face is tested: Trio's Regular shows "R", not "B".
  EXPECT_EQ(db().zv_script_family(style, "R", false, "Trio"), "Trio");
  EXPECT_EQ(db().zv_script_family(style, "B", false, "Trio"), "Inter");
  EXPECT_EQ(db().zv_script_family(style, "\xE6\x97\xA5\xE6\x9C\xAC", false, ""), "IPAexMincho");
  EXPECT_EQ(db().zv_script_family(style, "\xD9\x85", true, ""), std::nullopt);
  EXPECT_EQ(db().zv_script_family(style, "\xF4\x8F\xBF\xBD", false, ""), std::nullopt);
}

}  // namespace
}  // namespace marblewick_text::fonts
