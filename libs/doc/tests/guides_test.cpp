// Guides: per-guide colours following their guides, and the JSON form.

#include "libs/doc/guides.hpp"

#include "libs/base/json/entry.hpp"
#include "libs/doc/tests/random_numbers.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <bit>
#include <random>
#include <string>
#include <vector>

namespace marblewick_doc {
namespace {

namespace json = marblewick_base::json;
using marblewick_testing::json::compact;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;

constexpr GuideRgb kRed{255, 0, 0};
constexpr GuideRgb kGreen{0, 255, 0};
constexpr GuideRgb kBlue{0, 0, 255};

TEST(GuidesColors, ColorFindsTheFirstEntryOfExactlyThatGuide) {
  Guides g;
  g.horizontal = {120.0, 40.5};
  g.vertical = {120.0};
  g.colors = {{false, 120.0, kRed}, {true, 120.0, kGreen}, {false, 120.0, kBlue}};
  EXPECT_EQ(g.color(false, 120.0), kRed);  // first in list order
  EXPECT_EQ(g.color(true, 120.0), kGreen);
  EXPECT_EQ(g.color(false, 40.5), std::nullopt);   // a guide without an entry
  EXPECT_EQ(g.color(false, 121.0), std::nullopt);  // no guide there at all
  EXPECT_EQ(g.color(true, 120.0000001), std::nullopt);
}

TEST(GuidesColors, SetColorReplacesEveryEntryOfThePositionAndAppends) {
  Guides g;
  g.horizontal = {10.0, 20.0};
  // Two entries for one guide, as a record read from JSON may hold.
  g.colors = {{false, 10.0, kRed}, {false, 20.0, kGreen}, {false, 10.0, kBlue}};
  g.set_color(false, kGreen, 10.0);
  EXPECT_EQ(g.colors, (std::vector<GuideColor>{{false, 20.0, kGreen}, {false, 10.0, kGreen}}));

  g.colors = {{false, 10.0, kRed}, {true, 10.0, kRed}, {false, 10.0, kBlue}, {false, 20.0, kGreen}};
  g.set_color(false, std::nullopt, 10.0);
  EXPECT_EQ(g.colors, (std::vector<GuideColor>{{true, 10.0, kRed}, {false, 20.0, kGreen}}));
}

TEST(GuidesColors, SetColorWithoutAGuideStillRecordsUntilPruned) {
  Guides g;
  g.vertical = {120.0};
  g.set_color(false, kRed, 120.0);  // no horizontal guide at 120
  EXPECT_EQ(g.colors, (std::vector<GuideColor>{{false, 120.0, kRed}}));
  EXPECT_EQ(g.color(false, 120.0), kRed);
  g.prune_colors();
  EXPECT_TRUE(g.colors.empty());
}

TEST(GuidesColors, PruneKeepsMatchedEntriesInOrder) {
  Guides g;
  g.horizontal = {5.0, 7.0};
  g.vertical = {5.0};
  g.colors = {{true, 7.0, kRed},  {false, 7.0, kGreen}, {true, 9.0, kRed},
              {true, 5.0, kBlue}, {false, 6.0, kBlue},  {false, 5.0, kRed}};
  g.prune_colors();
  EXPECT_EQ(g.colors, (std::vector<GuideColor>{{false, 7.0, kGreen}, {true, 5.0, kBlue}, {false, 5.0, kRed}}));
}

TEST(GuidesColors, TwoGuidesAtOnePositionShareTheirEntry) {
  Guides g;
  g.horizontal = {50.0, 50.0};
  g.set_color(false, kRed, 50.0);
  g.horizontal.erase(g.horizontal.begin());  // delete one of them
  g.prune_colors();
  EXPECT_EQ(g.color(false, 50.0), kRed);
  g.horizontal.clear();
  g.prune_colors();
  EXPECT_EQ(g.color(false, 50.0), std::nullopt);
}

TEST(GuidesColors, MovingAGuideTakesItsColourAlong) {
  // The engine's move: change the position, copy the colour, prune.
  Guides g;
  g.vertical = {30.0, 60.0};
  g.set_color(true, kBlue, 30.0);
  g.set_color(true, kGreen, 60.0);
  g.vertical[0] = 45.0;
  g.set_color(true, g.color(true, 30.0), 45.0);
  g.prune_colors();
  EXPECT_EQ(g.colors, (std::vector<GuideColor>{{true, 60.0, kGreen}, {true, 45.0, kBlue}}));
}

TEST(GuidesColors, PositionsCompareNumerically) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Guides g;
  g.horizontal = {-0.0, nan};
  g.colors = {{false, 0.0, kRed}, {false, nan, kGreen}};
  EXPECT_EQ(g.color(false, -0.0), kRed);
  EXPECT_EQ(g.color(false, 0.0), kRed);
  EXPECT_EQ(g.color(false, nan), std::nullopt);

  // set_color at NaN cannot find the old entry, so it only appends.
  g.set_color(false, kBlue, nan);
  EXPECT_EQ(g.colors.size(), 3u);
  // The NaN guide matches no entry: both NaN entries go.
  g.prune_colors();
  ASSERT_EQ(g.colors.size(), 1u);
  EXPECT_EQ(g.colors[0].rgb, kRed);

  // -0.0 removes the entry stored at 0.0.
  g.set_color(false, std::nullopt, -0.0);
  EXPECT_TRUE(g.colors.empty());
}

// ---- JSON ----

TEST(GuidesJson, GoldenTexts) {
  Guides g;
  g.horizontal = {10.5, 20.0};
  g.vertical = {0.25};
  g.colors = {{true, 0.25, {1, 2, 3}}};
  EXPECT_EQ(compact(g),
            R"({"horizontal":[10.5,20.0],"vertical":[0.25],)"
            R"("colors":[{"vertical":true,"position":0.25,"rgb":[1,2,3]}]})");
  EXPECT_EQ(json::to_value(g).dump(),
            R"({"colors":[{"position":0.25,"rgb":[1,2,3],"vertical":true}],)"
            R"("horizontal":[10.5,20.0],"vertical":[0.25]})");
  EXPECT_EQ(pretty(GuideColor{false, -3.0, {0, 128, 255}}),
            R"({
  "vertical": false,
  "position": -3.0,
  "rgb": [
    0,
    128,
    255
  ]
})");
}

TEST(GuidesJson, EmptyColorsAreLeftOutAndReadAsEmpty) {
  const auto g = read<Guides>(R"({"horizontal": [], "vertical": []})");
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(*g, Guides{});
  EXPECT_EQ(compact(*g), R"({"horizontal":[],"vertical":[]})");
  EXPECT_EQ(json::to_value(*g).dump(), R"({"horizontal":[],"vertical":[]})");
}

TEST(GuidesJson, ReadsObjectAndArrayForms) {
  Guides expected;
  expected.horizontal = {1.0, 1.0};
  expected.vertical = {-2.5};
  expected.colors = {{false, 1.0, {9, 8, 7}}};
  struct Case {
    std::string_view text;
  };
  const Case cases[] = {
      {R"({"vertical":[-2.5],"colors":[{"rgb":[9,8,7],"position":1,"vertical":false}],"horizontal":[1,1.0]})"},
      {R"({"horizontal":[1,1],"vertical":[-2.5],"colors":[[false,1,[9,8,7]]],"extra":{"x":1}})"},
      {R"([[1,1],[-2.5],[{"vertical":false,"position":1.0,"rgb":[9,8,7]}]])"},
      // A repeated key keeps its later value.
      {R"({"horizontal":[5],"vertical":[-2.5],"horizontal":[1,1],"colors":[[false,1,[9,8,7]]]})"},
  };
  for (const Case& c : cases) {
    const auto g = read<Guides>(c.text);
    ASSERT_TRUE(g) << c.text << ": " << g.error();
    EXPECT_EQ(*g, expected) << c.text;
  }
  const auto two = read<Guides>(R"([[3], []])");
  ASSERT_TRUE(two) << two.error();
  EXPECT_EQ(two->horizontal, std::vector<double>{3.0});
  EXPECT_TRUE(two->colors.empty());
}

TEST(GuidesJson, ReadErrors) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {R"({"horizontal":[]})", "missing field `vertical`"},
      {R"({"vertical":[]})", "missing field `horizontal`"},
      {R"({})", "missing field `horizontal`"},
      {R"([[]])", "invalid length 1, expected struct Guides with 3 elements"},
      {R"([])", "invalid length 0, expected struct Guides with 3 elements"},
      {R"([[],[],[],[]])", "invalid length 4, expected fewer elements in array"},
      {R"("guides")", "invalid type: string \"guides\", expected struct Guides"},
      {R"(null)", "invalid type: null, expected struct Guides"},
      {R"({"horizontal":[1,"a"],"vertical":[]})", "invalid type: string \"a\", expected f64"},
      {R"({"horizontal":{},"vertical":[]})", "invalid type: map, expected a sequence"},
      {R"({"horizontal":[],"vertical":[],"colors":[{"vertical":true,"position":1}]})",
       "missing field `rgb`"},
      {R"({"horizontal":[],"vertical":[],"colors":[{"position":1,"rgb":[0,0,0]}]})",
       "missing field `vertical`"},
      {R"({"horizontal":[],"vertical":[],"colors":[[true,1]]})",
       "invalid length 2, expected struct GuideColor with 3 elements"},
      {R"({"horizontal":[],"vertical":[],"colors":[[true,1,[0,0,0],4]]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"horizontal":[],"vertical":[],"colors":[7]})",
       "invalid type: integer `7`, expected struct GuideColor"},
      {R"({"horizontal":[],"vertical":[],"colors":[[true,1,[0,256,0]]]})",
       "invalid value: integer `256`, expected u8"},
      {R"({"horizontal":[],"vertical":[],"colors":[[true,1,[0,-1,0]]]})",
       "invalid value: integer `-1`, expected u8"},
      {R"({"horizontal":[],"vertical":[],"colors":[[true,1,[0,1.5,0]]]})",
       "invalid type: floating point `1.5`, expected u8"},
      {R"({"horizontal":[],"vertical":[],"colors":[[true,1,[0,0]]]})",
       "invalid length 2, expected an array of length 3"},
      {R"({"horizontal":[],"vertical":[],"colors":[[1,1,[0,0,0]]]})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"horizontal":[],"vertical":[],"colors":null})", "invalid type: null, expected a sequence"},
  };
  for (const Case& c : cases) {
    const auto g = read<Guides>(c.text);
    ASSERT_FALSE(g) << c.text;
    EXPECT_EQ(g.error(), c.error) << c.text;
  }
}

TEST(GuidesJson, RoundTripsThroughBothWriters) {
  Guides g;
  g.horizontal = {0.1, 1e300, -0.0, 3.0};
  g.vertical = {123.456, 0.1};
  g.colors = {{true, 0.1, {0, 0, 0}}, {false, 3.0, {255, 255, 255}}, {true, 999.0, {1, 2, 3}}};
  for (const std::string& text : {compact(g), pretty(g), json::to_value(g).dump()}) {
    const auto back = read<Guides>(text);
    ASSERT_TRUE(back) << text << ": " << back.error();
    EXPECT_EQ(*back, g) << text;
    EXPECT_TRUE(std::signbit(back->horizontal[2])) << text;
  }
}

TEST(GuidesJson, NumberWalkNamesKeyPaths) {
  Guides g;
  g.horizontal = {1.0, std::numeric_limits<double>::infinity()};
  g.colors = {{true, 4.0, {1, 2, 3}}};
  std::vector<std::string> paths;
  const auto stopped = json::walk_numbers(g, [&](std::string_view path, const json::Number& n) -> std::optional<std::string> {
    paths.emplace_back(path);
    if (const double* d = std::get_if<double>(&n); d && !std::isfinite(*d)) return std::string(path);
    return std::nullopt;
  });
  EXPECT_EQ(stopped, "horizontal[1]");
  EXPECT_EQ(paths, (std::vector<std::string>{"horizontal[0]", "horizontal[1]"}));

  paths.clear();
  g.horizontal = {1.0};
  EXPECT_EQ(json::walk_numbers(g, [&](std::string_view path, const json::Number&) -> std::optional<std::string> {
              paths.emplace_back(path);
              return std::nullopt;
            }),
            std::nullopt);
  EXPECT_EQ(paths, (std::vector<std::string>{"horizontal[0]", "colors[0].position", "colors[0].rgb[0]",
                                             "colors[0].rgb[1]", "colors[0].rgb[2]"}));
}

using marblewick_doc::testing::random_double;

TEST(GuidesJson, RandomRecordsRoundTrip) {
  std::mt19937_64 rng(2024);
  for (int round = 0; round < 200; ++round) {
    Guides g;
    for (auto n = rng() % 5; n > 0; --n) g.horizontal.push_back(random_double(rng));
    for (auto n = rng() % 5; n > 0; --n) g.vertical.push_back(random_double(rng));
    for (auto n = rng() % 4; n > 0; --n) {
      g.colors.push_back({rng() % 2 == 0, random_double(rng),
                          {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                           static_cast<std::uint8_t>(rng())}});
    }
    for (const std::string& text : {compact(g), json::to_value(g).dump()}) {
      ASSERT_EQ(read<Guides>(text).value(), g) << text;
    }
  }
}

}  // namespace
}  // namespace marblewick_doc
