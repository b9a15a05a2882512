#include "libs/text/tables/served.hpp"

#include <gtest/gtest.h>

namespace marblewick_text::served {
namespace {

using enum cjk::CjkScript;

// The registry is process-wide: one test fills it, after checking it empty.
TEST(Served, EmptyThenSupplied) {
  EXPECT_EQ(generation(), 0u);
  EXPECT_TRUE(families().empty());
  EXPECT_TRUE(script_fallback_families().empty());
  request("Noto Sans Thai");
  request_for_text("\u0E01\u0627");
  EXPECT_TRUE(requested().empty());

  supply({"Noto Sans Thai"}, {});
  EXPECT_EQ(generation(), 1u);
  request("Noto Sans Thai");
  request("Noto Sans Thai");
  request("noto sans thai");
  EXPECT_EQ(requested(), (std::vector<std::string>{"Noto Sans Thai"}));

  supply({"A", "B"}, {{"Thai", "A"}, {"Thai", "B"}, {"Arab", "A"}});
  EXPECT_EQ(script_fallback_families(), (std::vector<std::string>{"A", "B"}));
  request_for_text("\u0E01\u0E02 \u0627");
  EXPECT_EQ(requested(), (std::vector<std::string>{"Noto Sans Thai", "A"}));
}

TEST(ServedScriptOf, CjkClassesThenRanges) {
  const cjk::ScriptOrder korean_first = {Korean, TraditionalChinese, SimplifiedChinese, Japanese};
  const cjk::ScriptOrder deflt = cjk::script_order(std::nullopt);
  EXPECT_EQ(script_of(0x4E00, korean_first), "Kore");
  EXPECT_EQ(script_of(0x4E00, deflt), "Hans");
  EXPECT_EQ(script_of(0x3042, korean_first), "Jpan");
  EXPECT_EQ(script_of(0x3042, deflt), "Jpan");
  EXPECT_EQ(script_of(0x3105, deflt), "Hant");
  EXPECT_EQ(script_of(0xAC00, deflt), "Kore");
  EXPECT_EQ(script_of(0x0041, deflt), std::nullopt);
  EXPECT_EQ(script_of(0x05D0, deflt), "Hebr");
  EXPECT_EQ(script_of(0x1EE00, deflt), "Arab");
  EXPECT_EQ(script_of(0x0915, deflt), "Deva");
  EXPECT_EQ(script_of(0x0E81, deflt), "Laoo");
  EXPECT_EQ(script_of(0x17A0, deflt), "Khmr");
  EXPECT_EQ(script_of(0x1000, deflt), "Mymr");
}

}  // namespace
}  // namespace marblewick_text::served
