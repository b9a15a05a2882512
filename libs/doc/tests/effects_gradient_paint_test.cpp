// Gradients, their styles, paints and the default effect gradient.

#include "libs/doc/tests/effects_samples.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace marblewick_doc::effects::testing {
namespace {

constexpr std::string_view kDefaultGradientText =
    R"({"stops":[[0.0,{"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0}],)"
    R"([1.0,{"mode":"Rgb","c":[1.0,1.0,1.0,0.0],"alpha":1.0}]],)"
    R"("opacity_stops":[],"style":"Linear","angle":90.0,"scale":1.0,)"
    R"("reverse":false,"align":true,"offset":[0.0,0.0]})";

TEST(EffectsGradient, DefaultGradient) {
  const Gradient g = Gradient::default_gradient();
  ASSERT_EQ(g.stops.size(), 2u);
  EXPECT_EQ(g.stops[0], ColorStop(0.0f, kBlack));
  EXPECT_EQ(g.stops[1], ColorStop(1.0f, kWhite));
  EXPECT_TRUE(g.opacity_stops.empty());
  EXPECT_EQ(g.style, GradientStyle(LinearStyle{}));
  EXPECT_EQ(g.angle, 90.0f);
  EXPECT_EQ(g.scale, 1.0f);
  EXPECT_FALSE(g.reverse);
  EXPECT_TRUE(g.align);
  EXPECT_EQ(g.offset, std::pair(0.0f, 0.0f));

  EXPECT_EQ(compact(g), kDefaultGradientText);
  EXPECT_EQ(json::to_value(g).dump(),
            R"({"align":true,"angle":90.0,"offset":[0.0,0.0],"opacity_stops":[],"reverse":false,)"
            R"("scale":1.0,"stops":[[0.0,{"alpha":1.0,"c":[0.0,0.0,0.0,0.0],"mode":"Rgb"}],)"
            R"([1.0,{"alpha":1.0,"c":[1.0,1.0,1.0,0.0],"mode":"Rgb"}]],"style":"Linear"})");
  EXPECT_EQ(read<Gradient>(kDefaultGradientText).value(), g);
  EXPECT_EQ(json::read<Gradient>(json::to_value(g)).value(), g);
}

TEST(EffectsGradient, EveryKeyIsRequiredAndExtraKeysSkipped) {
  const Gradient g = Gradient::default_gradient();
  const char* keys[] = {"stops", "opacity_stops", "style", "angle",
                        "scale", "reverse",       "align", "offset"};
  for (const char* key : keys) {
    EXPECT_EQ(error_of<Gradient>(without_key(g, key)), "missing field `" + std::string(key) + "`");
  }
  nlohmann::json extra = json::to_value(g);
  extra["dither"] = true;
  EXPECT_EQ(json::read<Gradient>(extra).value(), g);

  // Array form: eight values in key order.
  const std::string array = R"([[], [[0, 1]], "Radial", 30, 2, true, false, [0.5, -0.5]])";
  const Gradient from_array = read<Gradient>(array).value();
  EXPECT_EQ(from_array.opacity_stops, (std::vector<OpacityStop>{{0.0f, 1.0f}}));
  EXPECT_EQ(from_array.style, GradientStyle(RadialStyle{}));
  EXPECT_EQ(from_array.offset, std::pair(0.5f, -0.5f));
  EXPECT_EQ(error_of<Gradient>(R"([[], [], "Radial"])"),
            "invalid length 3, expected struct Gradient with 8 elements");
  EXPECT_EQ(error_of<Gradient>(R"([[], [], "Radial", 30, 2, true, false, [0, 0], 1])"),
            "invalid length 9, expected fewer elements in array");
  EXPECT_EQ(error_of<Gradient>("7"), "invalid type: integer `7`, expected struct Gradient");
}

TEST(EffectsGradient, StopsKeepTheirOrderAndValues) {
  Gradient g = Gradient::default_gradient();
  g.stops = {{1.0f, kWhite}, {0.0f, kBlack}, {1.5f, kRed}};
  g.opacity_stops = {{0.5f, -1.0f}};
  g.scale = 0.0f;
  const auto back = read<Gradient>(compact(g));
  EXPECT_EQ(back.value(), g);
  EXPECT_EQ(back->stops[0].first, 1.0f);
  // A stop given as one element, or as a bare colour, is refused.
  nlohmann::json bad = json::to_value(g);
  bad["stops"][0] = nlohmann::json::array({1.0});
  EXPECT_EQ(json::read<Gradient>(bad).error(), "invalid length 1, expected a tuple of size 2");
}

TEST(EffectsGradientStyle, ShapesAndIntegerData) {
  const struct {
    std::string_view input;
    GradientStyle style;
    std::string_view written;
  } cases[] = {
      {R"("Diamond")", DiamondStyle{}, R"("Diamond")"},
      {R"({"Reflected": null})", ReflectedStyle{}, R"("Reflected")"},
      {R"({"Spiral": {"turns": -2500}})", SpiralStyle{-2500}, R"({"Spiral":{"turns":-2500}})"},
      {R"({"Elliptical": {"aspect": 2000, "x": 1}})", EllipticalStyle{2000},
       R"({"Elliptical":{"aspect":2000}})"},
      {R"({"Noise": {"transparency": true, "restrict": false, "model": 7, "roughness": 500,
                     "seed": 18446744073709551615}})",
       NoiseStyle{18446744073709551615u, 500, 7, false, true},
       R"({"Noise":{"seed":18446744073709551615,"roughness":500,"model":7,"restrict":false,"transparency":true}})"},
  };
  for (const auto& c : cases) {
    const auto style = read<GradientStyle>(c.input);
    ASSERT_TRUE(style) << c.input << ": " << style.error();
    EXPECT_EQ(*style, c.style) << c.input;
    EXPECT_EQ(compact(*style), c.written);
    EXPECT_EQ(json::read<GradientStyle>(json::to_value(*style)).value(), c.style);
  }
  const ErrorCase errors[] = {
      {R"("Elliptical")", "invalid type: unit variant, expected struct variant"},
      {R"({"Spiral": [1000]})", "invalid type: sequence, expected struct variant"},
      {R"({"Spiral": {}})", "missing field `turns`"},
      {R"({"Elliptical": {}})", "missing field `aspect`"},
      {R"({"Noise": {"roughness": 0}})", "missing field `seed`"},
      {R"({"Noise": {"seed": 0, "roughness": 0, "model": 0, "restrict": false}})",
       "missing field `transparency`"},
      {R"({"Spiral": {"turns": 2.5}})", "invalid type: floating point `2.5`, expected i16"},
      {R"("Conic")",
       "unknown variant `Conic`, expected one of `Linear`, `Radial`, `Angle`, `Reflected`, "
       "`Diamond`, `Elliptical`, `Spiral`, `Noise`"},
  };
  expect_errors<GradientStyle>(errors);
}

TEST(EffectsPaint, KindsAndErrors) {
  const FxPaint pattern = PatternPaint{"Dots", "p-1", 1.5f};
  EXPECT_EQ(compact(pattern), R"({"Pattern":{"name":"Dots","id":"p-1","scale":1.5}})");
  EXPECT_EQ(json::to_value(pattern).dump(), R"({"Pattern":{"id":"p-1","name":"Dots","scale":1.5}})");
  EXPECT_EQ(compact(FxPaint(ColorPaint{kRed})),
            R"({"Color":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0}})");
  const FxPaint gradient = GradientPaint{two_stop_gradient()};
  EXPECT_EQ(read<FxPaint>(compact(gradient)).value(), gradient);
  EXPECT_EQ(read<FxPaint>(R"({"Color": ["Rgb", [1, 0, 0, 0], 1]})").value(), FxPaint(ColorPaint{kRed}));

  const struct {
    std::string input;
    std::string expected;
  } errors[] = {
      {R"({"Pattern": {"id": "p", "scale": 1}})", "missing field `name`"},
      {R"({"Pattern": {"name": "p", "scale": 1}})", "missing field `id`"},
      {R"({"Pattern": ["p", "p", 1]})", "invalid type: sequence, expected struct variant"},
      {R"("Pattern")", "invalid type: unit variant, expected struct variant"},
      {R"("Color")", "invalid type: unit variant, expected newtype variant"},
      {R"({"Color": {"mode": "Rgb", "c": [0, 0, 0, 0]}})", "missing field `alpha`"},
      {R"({"Color": 1})", "invalid type: integer `1`, expected struct Color"},
      {R"({"Gradient": )" + without_key(Gradient::default_gradient(), "align") + "}",
       "missing field `align`"},
      {R"({"Solid": null})", "unknown variant `Solid`, expected one of `Color`, `Gradient`, `Pattern`"},
  };
  for (const auto& e : errors) {
    EXPECT_EQ(error_of<FxPaint>(e.input), e.expected) << e.input;
  }
}

TEST(EffectsGradient, NumberWalkNamesPathsBelowTheGradient) {
  Gradient g = two_stop_gradient();
  g.stops.push_back({std::numeric_limits<float>::infinity(), kRed});
  const auto first_non_finite = [](const auto& value) {
    return json::walk_numbers(value, [](std::string_view path, const json::Number& n) -> std::optional<std::string> {
      if (const auto* f = std::get_if<float>(&n); f && !std::isfinite(*f)) return std::string(path);
      return std::nullopt;
    });
  };
  EXPECT_EQ(first_non_finite(g), "stops[2][0]");
  g.stops[2].first = 1.0f;
  g.stops[1].second.c[3] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(first_non_finite(g), "stops[1][1].c[3]");
  g.stops[1].second.c[3] = 0.0f;
  g.opacity_stops[0].second = -std::numeric_limits<float>::infinity();
  EXPECT_EQ(first_non_finite(g), "opacity_stops[0][1]");
  g.opacity_stops[0].second = 1.0f;
  g.offset.second = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(first_non_finite(g), "offset[1]");
  g.offset.second = 0.0f;
  EXPECT_EQ(first_non_finite(g), std::nullopt);
  EXPECT_EQ(first_non_finite(FxPaint(PatternPaint{"p", "", std::nanf("")})), "Pattern.scale");

  // Every number, integers included, in written order.
  std::vector<std::string> paths;
  json::walk_numbers(GradientStyle(NoiseStyle{1, 2, 3, true, false}),
                     [&](std::string_view path, const json::Number&) -> std::optional<std::string> {
                       paths.emplace_back(path);
                       return std::nullopt;
                     });
  EXPECT_EQ(paths, (std::vector<std::string>{"Noise.seed", "Noise.roughness", "Noise.model"}));
}

}  // namespace
}  // namespace marblewick_doc::effects::testing
