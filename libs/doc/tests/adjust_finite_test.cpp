#include "libs/base/json/entry.hpp"
#include "libs/doc/adjust.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace marblewick_doc::adjust {
namespace {

namespace json = marblewick_base::json;
using marblewick_testing::json::read;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AdjustFinite, FiniteRecordsPass) {
  const Adjustment records[] = {
      Levels{}, Curves{.master = {{0, 0}, {1, 1}}}, HueSaturation{}, BlackWhite{{}, std::array{1.0f, 1.0f, 1.0f}},
      ColorLookup{"x", LutTable({0.0f, 1.0f}), 2}, Invert{}, Posterize{4294967295u},
      GradientMap{{{0.0f, {1, 1, 1}}}, false}, SelectiveColor{}, Unsupported{"abcd", {255}},
  };
  for (const auto& r : records) EXPECT_EQ(first_non_finite(r), std::nullopt) << r.index();
}

TEST(AdjustFinite, PathOfTheFirstNonFiniteNumberInWrittenOrder) {
  struct Case {
    Adjustment record;
    const char* path;
  };
  Levels levels;
  levels.per_channel[1].gamma = kNaN;
  levels.black.out_white = kNaN;  // later in written order
  Curves curves;
  curves.black = {{0, 0}, {0.5f, 0.5f}, {1, kInf}};
  HueSaturation hue_sat;
  hue_sat.ranges[5].bounds[3] = -kInf;
  ChannelMixer mixer;
  mixer.matrix[2][0] = kNaN;
  SelectiveColor selective;
  selective.adjustments[8][3] = kInf;
  const Case cases[] = {
      {BrightnessContrast{0.0f, kNaN, false}, "BrightnessContrast.contrast"},
      {levels, "Levels.per_channel[1].gamma"},
      {curves, "Curves.black[2].output"},
      {Exposure{0.0f, kNaN, kNaN}, "Exposure.offset"},
      {Vibrance{0.0f, kInf}, "Vibrance.saturation"},
      {hue_sat, "HueSaturation.ranges[5].bounds[3]"},
      {ColorBalance{{}, {}, {0, 0, kNaN}, false}, "ColorBalance.highlights[2]"},
      {BlackWhite{{}, std::array{0.0f, kNaN, 0.0f}}, "BlackWhite.tint[1]"},
      {ZovovFilter{{}, kInf, true}, "ZovovFilter.density"},
      {mixer, "ChannelMixer.matrix[2][0]"},
      {ColorLookup{"x", LutTable({0, 0, 0, 0, kNaN}), 2}, "ColorLookup.lut[4]"},
      {Threshold{-kInf}, "Threshold.level"},
      {GradientMap{{{0.0f, {0, 0, 0}}, {1.0f, {0, 0, kNaN}}}, false}, "GradientMap.stops[1][1][2]"},
      {GradientMap{{{kNaN, {0, 0, 0}}}, false}, "GradientMap.stops[0][0]"},
      {selective, "SelectiveColor.adjustments[8][3]"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_non_finite(c.record), c.path);
}

TEST(AdjustFinite, WalkVisitsEveryNumberInWrittenOrder) {
  std::vector<std::string> seen;
  auto collect = [&](std::string_view path, const json::Number& n) -> std::optional<std::string> {
    seen.push_back(std::string(path) + (std::holds_alternative<float>(n) ? " f32" : " int"));
    return std::nullopt;
  };
  EXPECT_EQ(json::walk_numbers<Adjustment>(ColorLookup{"x", LutTable({0.5f, 1.0f}), 2}, collect), std::nullopt);
  EXPECT_EQ(json::walk_numbers<Adjustment>(Invert{}, collect), std::nullopt);
  EXPECT_EQ(json::walk_numbers<Adjustment>(Unsupported{"abcd", {7, 8}}, collect), std::nullopt);
  EXPECT_EQ(seen, (std::vector<std::string>{"ColorLookup.lut[0] f32", "ColorLookup.lut[1] f32",
                                            "ColorLookup.size int", "Unsupported.raw[0] int",
                                            "Unsupported.raw[1] int"}));

  // The visitor's text stops the walk.
  int visits = 0;
  auto stop_at_second = [&](std::string_view path, const json::Number&) -> std::optional<std::string> {
    return ++visits == 2 ? std::optional<std::string>(path) : std::nullopt;
  };
  EXPECT_EQ(json::walk_numbers<Adjustment>(Exposure{1, 2, 3}, stop_at_second), "Exposure.offset");
  EXPECT_EQ(visits, 2);
}

TEST(AdjustFinite, NumberReadBeyondFloatRangeIsCaught) {
  const auto r = read<Adjustment>(R"({"Threshold":{"level":1e39}})");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(first_non_finite(*r), "Threshold.level");
}

}  // namespace
}  // namespace marblewick_doc::adjust
