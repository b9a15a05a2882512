#include "libs/text/fonts/font_db.hpp"

#include <gtest/gtest.h>

namespace marblewick_text::fonts {
namespace {

TEST(GuessFromPostscript, SplitsFamilyWeightAndSlant) {
  struct Case {
    std::string_view name;
    ResolvedFont want;
  };
  const Case cases[] = {
      {"AcmeSansMT", {"Acme Sans", 400, false, false}},
      {"AcmeSans-BoldItalicMT", {"Acme Sans", 700, true, false}},
      {"AcmeSerifPS-BoldMT", {"Acme Serif", 700, false, false}},
      {"AcmeSerifPSMT", {"Acme Serif", 400, false, false}},
      {"Acme-BoldOblique", {"Acme", 700, true, false}},
      {"Acme-Bold-Oblique", {"Acme", 700, true, false}},
      {"Acme-Wide-Italic", {"Acme-Wide", 400, true, false}},
      {"AcmeBookPro-Regular", {"Acme Book Pro", 400, false, false}},
      {"AcmeBoldItalic", {"Acme", 700, true, false}},
      {"AcmeMTBold", {"Acme MT Bold", 400, false, false}},
      {"Bold", {"Bold", 400, false, false}},
      {"-Bold", {"", 700, false, false}},
      {"", {"", 400, false, false}},
      {"AcmeNewGrotesk-Light", {"Acme New Grotesk", 300, false, false}},
      {"XYZSerif-SemiBoldIt", {"XYZ Serif", 600, true, false}},
      {"AcmeStd-Black", {"Acme Std", 900, false, false}},
      {"Acme-ExtraLight", {"Acme", 200, false, false}},
      {"Acme-Demi", {"Acme", 600, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(guess_from_postscript(c.name), c.want) << c.name;
  }
}

}  // namespace
}  // namespace marblewick_text::fonts
