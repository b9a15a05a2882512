// Shape strokes: validation messages in rule order with their inclusive
// limits, the JSON form with every key defaulted, and its read errors.

#include "libs/doc/shape.hpp"
#include "libs/doc/tests/vector_samples.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_doc::vector::testing {
namespace {

using marblewick_testing::json::ErrorCase;
using marblewick_testing::json::expect_errors;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr std::string_view kWidth = "stroke width must be finite and between 0 and 1000000 px";
constexpr std::string_view kOpacity = "stroke opacity must be between 0 and 100%";
constexpr std::string_view kMiter = "miter limit must be between 1 and 500";
constexpr std::string_view kOffset = "dash offset must be finite and within ±1000000 widths";
constexpr std::string_view kDashes =
    "dash pattern must contain at most 32 finite lengths between 0 and 10000 widths";
constexpr std::string_view kTotal = "dash pattern total must be at least 0.01 widths";
constexpr std::string_view kValid = "valid";

std::string_view verdict(const ShapeStroke& stroke) {
  const auto result = stroke.validate();
  return result ? kValid : result.error();
}

ShapeStroke with(auto change) {
  ShapeStroke stroke;
  change(stroke);
  return stroke;
}

struct ValidateCase {
  const char* name;
  ShapeStroke stroke;
  std::string_view expected;
};

TEST(ShapeStrokeValidate, MessagesInRuleOrderAndInclusiveLimits) {
  const ValidateCase cases[] = {
      {"default", ShapeStroke{}, kValid},
      {"width 0", with([](auto& s) { s.width = 0.0f; }), kValid},
      {"width -0", with([](auto& s) { s.width = -0.0f; }), kValid},
      {"width max", with([](auto& s) { s.width = 1000000.0f; }), kValid},
      {"width -0.5", with([](auto& s) { s.width = -0.5f; }), kWidth},
      {"width 1000000.5", with([](auto& s) { s.width = 1000000.5f; }), kWidth},
      {"width NaN", with([](auto& s) { s.width = kNaN; }), kWidth},
      {"width inf", with([](auto& s) { s.width = kInf; }), kWidth},
      {"opacity 1", with([](auto& s) { s.opacity = 1.0f; }), kValid},
      {"opacity 0", with([](auto& s) { s.opacity = 0.0f; }), kValid},
      {"opacity 1.5", with([](auto& s) { s.opacity = 1.5f; }), kOpacity},
      {"opacity -0.01", with([](auto& s) { s.opacity = -0.01f; }), kOpacity},
      {"opacity NaN", with([](auto& s) { s.opacity = kNaN; }), kOpacity},
      {"NaN width before opacity 2", with([](auto& s) { s.width = kNaN; s.opacity = 2.0f; }), kWidth},
      {"miter 1", with([](auto& s) { s.miter_limit = 1.0f; }), kValid},
      {"miter 500", with([](auto& s) { s.miter_limit = 500.0f; }), kValid},
      {"miter 0.5", with([](auto& s) { s.miter_limit = 0.5f; }), kMiter},
      {"miter 500.1", with([](auto& s) { s.miter_limit = 500.1f; }), kMiter},
      {"miter NaN", with([](auto& s) { s.miter_limit = kNaN; }), kMiter},
      {"miter 0.5 before bad dashes",
       with([](auto& s) { s.miter_limit = 0.5f; s.dashes = {-1.0f}; s.dash_offset = kNaN; }), kMiter},
      {"opacity before miter", with([](auto& s) { s.opacity = 2.0f; s.miter_limit = 0.0f; }), kOpacity},
      {"offset -1000000", with([](auto& s) { s.dash_offset = -1000000.0f; }), kValid},
      {"offset 1000000", with([](auto& s) { s.dash_offset = 1000000.0f; }), kValid},
      {"offset -1000001", with([](auto& s) { s.dash_offset = -1000001.0f; }), kOffset},
      {"offset 1000001", with([](auto& s) { s.dash_offset = 1000001.0f; }), kOffset},
      {"offset NaN", with([](auto& s) { s.dash_offset = kNaN; }), kOffset},
      {"offset -inf", with([](auto& s) { s.dash_offset = -kInf; }), kOffset},
      {"offset before dashes", with([](auto& s) { s.dash_offset = kInf; s.dashes = {0.0f}; }), kOffset},
      {"33 entries", with([](auto& s) { s.dashes.assign(33, 1.0f); }), kDashes},
      {"32 entries of 1", with([](auto& s) { s.dashes.assign(32, 1.0f); }), kValid},
      {"single -1", with([](auto& s) { s.dashes = {-1.0f}; }), kDashes},
      {"single 10000", with([](auto& s) { s.dashes = {10000.0f}; }), kValid},
      {"single 10000.001", with([](auto& s) { s.dashes = {10000.001f}; }), kDashes},
      {"NaN entry", with([](auto& s) { s.dashes = {1.0f, kNaN}; }), kDashes},
      {"inf entry", with([](auto& s) { s.dashes = {kInf}; }), kDashes},
      {"negative zero entry", with([](auto& s) { s.dashes = {-0.0f, 1.0f}; }), kValid},
      {"[0, 0]", with([](auto& s) { s.dashes = {0.0f, 0.0f}; }), kTotal},
      {"[-0]", with([](auto& s) { s.dashes = {-0.0f}; }), kTotal},
      {"33 zeros: count before total", with([](auto& s) { s.dashes.assign(33, 0.0f); }), kDashes},
      {"32 x 0.0003 sums below 0.01", with([](auto& s) { s.dashes.assign(32, 0.0003f); }), kTotal},
      {"0.005 + 0.005", with([](auto& s) { s.dashes = {0.005f, 0.005f}; }), kValid},
      {"0.01 alone", with([](auto& s) { s.dashes = {0.01f}; }), kValid},
      {"just below 0.01", with([](auto& s) { s.dashes = {std::nextafter(0.01f, 0.0f)}; }), kTotal},
      {"empty dashes with any offset", with([](auto& s) { s.dashes.clear(); s.dash_offset = 5.0f; }),
       kValid},
  };
  for (const ValidateCase& c : cases) {
    EXPECT_EQ(verdict(c.stroke), c.expected) << c.name;
  }
}

TEST(ShapeStrokeValidate, PaintAlignCapAndJoinAreNotChecked) {
  ShapeStroke stroke;
  stroke.paint = Fill{Fill::Pattern{"gone", 0.0f, "", 0.0f, true, {kNaN, kNaN}}};
  stroke.align = StrokeAlign::Outside;
  stroke.cap = LineCap::Square;
  stroke.join = LineJoin::Bevel;
  EXPECT_TRUE(stroke.validate().has_value());
}

TEST(ShapeStrokeRecord, Defaults) {
  const ShapeStroke stroke;
  EXPECT_EQ(stroke.width, 3.0f);
  const auto* solid = std::get_if<Fill::Solid>(&stroke.paint.value);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->value, (marblewick_color::Color{marblewick_color::ColorMode::Rgb,
                                                    {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f}));
  EXPECT_EQ(stroke.opacity, 1.0f);
  EXPECT_EQ(stroke.align, StrokeAlign::Center);
  EXPECT_EQ(stroke.cap, LineCap::Butt);
  EXPECT_EQ(stroke.join, LineJoin::Miter);
  EXPECT_EQ(stroke.miter_limit, 100.0f);
  EXPECT_TRUE(stroke.dashes.empty());
  EXPECT_EQ(stroke.dash_offset, 0.0f);
  EXPECT_EQ(static_cast<int>(StrokeAlign::Outside), 2);
  EXPECT_EQ(static_cast<int>(LineCap::Square), 2);
  EXPECT_EQ(static_cast<int>(LineJoin::Bevel), 2);
}

constexpr std::string_view kDefaultText =
    R"({"width":3.0,"paint":{"Solid":{"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0}},)"
    R"("opacity":1.0,"align":"Center","cap":"Butt","join":"Miter","miter_limit":100.0,)"
    R"("dashes":[],"dash_offset":0.0})";

ShapeStroke sample_stroke() {
  ShapeStroke stroke;
  stroke.width = 2.5f;
  stroke.paint = Fill{Fill::Solid{{marblewick_color::ColorMode::Cmyk, {0.1f, 0.2f, 0.3f, 0.4f}, 0.5f}}};
  stroke.opacity = 0.1f;
  stroke.align = StrokeAlign::Inside;
  stroke.cap = LineCap::Round;
  stroke.join = LineJoin::Bevel;
  stroke.miter_limit = 4.0f;
  stroke.dashes = {2.0f, 0.5f, 1.0f};
  stroke.dash_offset = -0.25f;
  return stroke;
}

TEST(ShapeStrokeJson, GoldenTexts) {
  EXPECT_EQ(compact(ShapeStroke{}), kDefaultText);
  EXPECT_EQ(compact(sample_stroke()),
            R"({"width":2.5,"paint":{"Solid":{"mode":"Cmyk","c":[0.1,0.2,0.3,0.4],"alpha":0.5}},)"
            R"("opacity":0.1,"align":"Inside","cap":"Round","join":"Bevel","miter_limit":4.0,)"
            R"("dashes":[2.0,0.5,1.0],"dash_offset":-0.25})");
  // The value tree: keys in byte order, floats widened, non-finite as null.
  ShapeStroke odd;
  odd.opacity = 0.1f;
  odd.width = kNaN;
  EXPECT_EQ(json::to_value(odd).dump(),
            R"({"align":"Center","cap":"Butt","dash_offset":0.0,"dashes":[],"join":"Miter",)"
            R"("miter_limit":100.0,"opacity":0.10000000149011612,)"
            R"("paint":{"Solid":{"alpha":1.0,"c":[0.0,0.0,0.0,0.0],"mode":"Rgb"}},"width":null})");
  EXPECT_EQ(compact(StrokeAlign::Outside), R"("Outside")");
  EXPECT_EQ(compact(LineCap::Square), R"("Square")");
  EXPECT_EQ(compact(LineJoin::Round), R"("Round")");
}

TEST(ShapeStrokeJson, ReadsAnySubsetWithDefaults) {
  ShapeStroke five;
  five.width = 5.0f;
  ShapeStroke dashed;
  dashed.dashes = {1.0f, 2.0f};
  dashed.join = LineJoin::Round;
  ShapeStroke arrayed;
  arrayed.width = 1.0f;
  arrayed.paint = Fill{Fill::Solid{{marblewick_color::ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f}}};
  arrayed.opacity = 0.5f;
  arrayed.align = StrokeAlign::Outside;
  const struct {
    std::string input;
    ShapeStroke expected;
  } cases[] = {
      {"{}", ShapeStroke{}},
      {"[]", ShapeStroke{}},
      {R"({"width": 5})", five},
      {R"({"width": 1, "width": 5})", five},  // a repeated key keeps its later value
      {R"({"width": 5, "bogus": [1, 2], "miter": 3})", five},
      {R"({"join": {"Round": null}, "dashes": [1, 2]})", dashed},
      {R"({"dashes": [1, 2], "join": "Round"})", dashed},
      {R"([1, {"Solid": {"mode": "Rgb", "c": [1, 0, 0, 0], "alpha": 1}}, 0.5, "Outside"])", arrayed},
      {std::string(kDefaultText), ShapeStroke{}},
      {compact(sample_stroke()), sample_stroke()},
      {pretty(sample_stroke()), sample_stroke()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read<ShapeStroke>(c.input), c.expected) << c.input;
  }
  EXPECT_EQ(json::read<ShapeStroke>(json::to_value(sample_stroke())), sample_stroke());
}

TEST(ShapeStrokeJson, ReadingDoesNotValidate) {
  const auto stroke = read<ShapeStroke>(R"({"width": -4, "opacity": 7, "dashes": [0, 0]})");
  ASSERT_TRUE(stroke.has_value()) << stroke.error();
  EXPECT_EQ(stroke->validate().error(), kWidth);
}

TEST(ShapeStrokeJson, ReadErrors) {
  const ErrorCase cases[] = {
      {R"({"align": "Middle"})",
       "unknown variant `Middle`, expected one of `Inside`, `Center`, `Outside`"},
      {R"({"cap": "round"})", "unknown variant `round`, expected one of `Butt`, `Round`, `Square`"},
      {R"({"join": "Arcs"})", "unknown variant `Arcs`, expected one of `Miter`, `Round`, `Bevel`"},
      {R"("stroke")", R"(invalid type: string "stroke", expected struct ShapeStroke)"},
      {"3", "invalid type: integer `3`, expected struct ShapeStroke"},
      {"true", "invalid type: boolean `true`, expected struct ShapeStroke"},
      {R"({"width": "3"})", R"(invalid type: string "3", expected f32)"},
      {R"({"dashes": 1})", "invalid type: integer `1`, expected a sequence"},
      {R"({"dashes": [1, null]})", "invalid type: null, expected f32"},
      {R"({"paint": "Solid"})", "invalid type: unit variant, expected newtype variant"},
      {R"([3, null])", "invalid type: null, expected string or map"},
      {R"([3, {"Solid": {"mode": "Rgb", "c": [0, 0, 0, 0], "alpha": 1}}, 1, "Center", "Butt",)"
       R"( "Miter", 100, [], 0, 0])",
       "invalid length 10, expected fewer elements in array"},
      // The first error ends the read, in key order of the parsed object.
      {R"({"width": "x", "align": "Middle"})",
       "unknown variant `Middle`, expected one of `Inside`, `Center`, `Outside`"},
  };
  expect_errors<ShapeStroke>(cases);
}

TEST(ShapeStrokeJson, NumberWalkNamesPaths) {
  ShapeStroke stroke;
  stroke.dashes = {1.0f, kInf};
  std::vector<std::string> paths;
  const auto stopped =
      json::walk_numbers(stroke, [&](std::string_view p, const Number& n) -> std::optional<std::string> {
        paths.emplace_back(p);
        if (std::isfinite(std::get<float>(n))) return std::nullopt;
        return std::string(p);
      });
  EXPECT_EQ(stopped, "dashes[1]");
  const std::vector<std::string> expected{
      "width",   "paint.Solid.c[0]", "paint.Solid.c[1]", "paint.Solid.c[2]", "paint.Solid.c[3]",
      "paint.Solid.alpha", "opacity", "miter_limit", "dashes[0]", "dashes[1]"};
  EXPECT_EQ(paths, expected);
}

// Random strokes (any float bits that are finite, so they survive the
// writers) through the compact and indented texts and the value tree.
TEST(ShapeStrokeJson, RandomStrokesRoundTripThroughEveryWriter) {
  std::mt19937 rng(1234);
  auto number = [&] {
    std::uniform_int_distribution<std::uint32_t> bits;
    for (;;) {
      const float f = std::bit_cast<float>(bits(rng));
      if (std::isfinite(f)) return f;
    }
  };
  for (int i = 0; i < 200; ++i) {
    ShapeStroke stroke;
    stroke.width = number();
    stroke.paint = Fill{Fill::Solid{{static_cast<marblewick_color::ColorMode>(rng() % 8),
                                     {number(), number(), number(), number()}, number()}}};
    stroke.opacity = number();
    stroke.align = static_cast<StrokeAlign>(rng() % 3);
    stroke.cap = static_cast<LineCap>(rng() % 3);
    stroke.join = static_cast<LineJoin>(rng() % 3);
    stroke.miter_limit = number();
    stroke.dashes.resize(rng() % 5);
    for (float& dash : stroke.dashes) dash = number();
    stroke.dash_offset = number();
    ASSERT_EQ(read<ShapeStroke>(compact(stroke)), stroke) << compact(stroke);
    ASSERT_EQ(read<ShapeStroke>(pretty(stroke)), stroke) << compact(stroke);
    ASSERT_EQ(json::read<ShapeStroke>(json::to_value(stroke)), stroke) << compact(stroke);
  }
}

}  // namespace
}  // namespace marblewick_doc::vector::testing
