#include "zelvo/zelvo-ornament/src/tips.hpp"

#include "libs/base/json/entry.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace zelvo_ornament::tips {
namespace {

Ornament valid() { return {.name = "Dots", .frames = {{2, 1, {0, 255}}}, .spacing = 0.8f}; }

TEST(Ornament, ValidateOrder) {
  struct Case {
    void (*change)(Ornament&);
    std::optional<std::string_view> key;
  };
  const Case cases[] = {
      {[](Ornament&) {}, std::nullopt},
      {[](Ornament& o) { o.name = "\xe3\x80\x80 "; }, "ornament.name_invalid"},
      {[](Ornament& o) { o.name = std::string(257, 'a'); }, "ornament.name_invalid"},
      {[](Ornament& o) { o.name = "a\xc2\x85" "b"; }, "ornament.name_invalid"},
      {[](Ornament& o) { o.frames.assign(65, o.frames[0]); }, "ornament.frame_count"},
      {[](Ornament& o) { o.frames = {{0, 4, {}}}; }, "ornament.frame_dimensions"},
      {[](Ornament& o) { o.frames[0].alpha.pop_back(); }, "ornament.frame_pixels"},
      {[](Ornament& o) { o.frames.assign(17, Frame{256, 256, std::vector<std::uint8_t>(65536)}); },
       "ornament.total_pixels"},
      {[](Ornament& o) { o.spacing = 20; }, "ornament.spacing_invalid"},
      {[](Ornament& o) { o.scaleJitter = NAN; }, "ornament.jitter_invalid"},
      {[](Ornament& o) {
         o.spacing = 0;
         o.name = "";
       },
       "ornament.name_invalid"},
  };
  for (const Case& c : cases) {
    Ornament o = valid();
    c.change(o);
    EXPECT_EQ(o.validate(), c.key);
  }
}

TEST(Ornament, Json) {
  namespace json = marblewick_base::json;
  const Ornament o = valid();
  EXPECT_EQ(json::read<Ornament>(json::to_value(o)), o);
  auto missing = json::read_text<Ornament>(R"({"name":"a"})");
  EXPECT_EQ(missing.error(), "missing field `frames`");
  EXPECT_FALSE(json::read_text<Ornament>(R"(["a",[]])"));
  EXPECT_FALSE(json::read_text<Ornament>(
      R"({"name":"a","frames":[],"order":"spiral","spacing":1,"rotateToDirection":false,"scaleJitter":0,"seed":0})"));
}

}  // namespace
}  // namespace zelvo_ornament::tips
