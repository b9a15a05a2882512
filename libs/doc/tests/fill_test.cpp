// Fill paint: its JSON forms (golden texts, reading rules and errors),
// re-expressing its colours in a colour mode, and the number walk behind the
// finite check.

#include "libs/doc/fill.hpp"

#include "libs/testing/json/json_checks.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace marblewick_doc {
namespace {

namespace json = marblewick_base::json;
namespace effects = marblewick_doc::effects;
using marblewick_color::Color;
using marblewick_color::ColorMode;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using marblewick_testing::json::compact;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;

std::unexpected<std::string> error(std::string text) { return std::unexpected(std::move(text)); }

const Color kRed{ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f};
const Color kBlue{ColorMode::Rgb, {0.0f, 0.0f, 1.0f, 0.0f}, 0.5f};

Fill gradient_fill() {
  Fill::Gradient g;
  g.stops = {{0.0f, kRed}, {1.0f, kBlue}};
  g.angle = 90.0f;
  g.scale = 1.5f;
  g.style = effects::EllipticalStyle{1500};
  g.reverse = true;
  g.opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.25f}};
  g.midpoints = {0.4f};
  g.offset = {0.1f, -0.2f};
  g.dither = true;
  g.align = false;
  return Fill{g};
}

Fill pattern_fill() { return Fill{Fill::Pattern{"Bubbles", 0.5f, "abc", 45.0f, false, {3.0f, 4.5f}}}; }

constexpr std::string_view kRedText = R"({"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0})";
constexpr std::string_view kBlueText = R"({"mode":"Rgb","c":[0.0,0.0,1.0,0.0],"alpha":0.5})";

TEST(FillJson, GoldenTexts) {
  zelvo_generators::Parameters params;
  params.kind = zelvo_generators::Kind::Grain;
  params.palette = {{0.1f, 0.2f, 0.3f}};
  params.points = {};
  const std::string generator_text =
      R"({"Generator":{"params":{"kind":"Grain","seed":66,"palette":[[0.1,0.2,0.3]],"points":[],)"
      R"("count":6,"amplitude":0.17,"frequency":1.15,"phase":0.0,"twist":0.28,"thickness":0.115,)"
      R"("softness":0.22,"glow":0.22,"sheen":0.72,"depth_blur":0.14,)"
      R"("background":[[0.012,0.018,0.055],[0.055,0.035,0.12]],"density":150,"length":0.52,)"
      R"("direction":-0.3,"turbulence":0.65,"taper":0.7,"color_by_angle":false,"octaves":5,)"
      R"("scale":3.5,"contrast":1.35,"grain":0.018,"blend":"Normal"}}})";
  struct Case {
    Fill fill;
    std::string text;
  };
  const Case cases[] = {
      {Fill{Fill::Solid{kRed}}, "{\"Solid\":" + std::string(kRedText) + "}"},
      {gradient_fill(),
       R"({"Gradient":{"stops":[[0.0,)" + std::string(kRedText) + "],[1.0," + std::string(kBlueText) +
           R"(]],"angle":90.0,"scale":1.5,"style":{"Elliptical":{"aspect":1500}},"reverse":true,)"
           R"("opacity_stops":[[0.0,1.0],[1.0,0.25]],"midpoints":[0.4],"offset":[0.1,-0.2],)"
           R"("dither":true,"align":false}})"},
      {pattern_fill(),
       R"({"Pattern":{"name":"Bubbles","scale":0.5,"id":"abc","angle":45.0,"link":false,"phase":[3.0,4.5]}})"},
      {Fill{Fill::Generator{params}}, generator_text},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compact(c.fill), c.text);
    EXPECT_EQ(read<Fill>(c.text), c.fill) << c.text;
  }

  EXPECT_EQ(pretty(pattern_fill()),
            "{\n"
            "  \"Pattern\": {\n"
            "    \"name\": \"Bubbles\",\n"
            "    \"scale\": 0.5,\n"
            "    \"id\": \"abc\",\n"
            "    \"angle\": 45.0,\n"
            "    \"link\": false,\n"
            "    \"phase\": [\n"
            "      3.0,\n"
            "      4.5\n"
            "    ]\n"
            "  }\n"
            "}");
}

TEST(FillJson, ValueFormHoldsKeysInByteOrderAndWidenedFloats) {
  const nlohmann::json value = json::to_value(gradient_fill());
  const nlohmann::json& g = value.at("Gradient");
  std::vector<std::string> keys;
  for (auto it = g.begin(); it != g.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"align", "angle", "dither", "midpoints", "offset", "opacity_stops",
                                            "reverse", "scale", "stops", "style"}));
  EXPECT_EQ(g["midpoints"][0].get<double>(), static_cast<double>(0.4f));
  EXPECT_EQ(json::read<Fill>(value), gradient_fill());

  Fill solid{Fill::Solid{kRed}};
  std::get<Fill::Solid>(solid.value).value.c[1] = kNaN;
  EXPECT_TRUE(json::to_value(solid)["Solid"]["c"][1].is_null());
}

TEST(FillJson, ReadCases) {
  const std::string red(kRedText);
  Fill::Gradient bare;  // what a gradient with only its required keys reads as
  bare.scale = 100.0f;
  struct Case {
    std::string input;
    std::expected<Fill, std::string> expected;
  };
  const Case cases[] = {
      // Defaults of the optional keys.
      {R"({"Gradient":{"stops":[],"angle":0,"scale":100,"style":"Linear","reverse":false}})", Fill{bare}},
      {R"({"Pattern":{"name":"P","scale":1}})", Fill{Fill::Pattern{"P", 1.0f, "", 0.0f, true, {0.0f, 0.0f}}}},
      // Keys in any order; unknown keys skipped, whatever they hold.
      {R"({"Pattern":{"zoom":{"x":[1]},"scale":1,"link":false,"name":"P"}})",
       Fill{Fill::Pattern{"P", 1.0f, "", 0.0f, false, {0.0f, 0.0f}}}},
      {R"({"Generator":{"params":{"kind":"Clouds"},"extra":1}})",
       Fill{Fill::Generator{zelvo_generators::Parameters{.kind = zelvo_generators::Kind::Clouds}}}},
      // Required keys.
      {R"({"Gradient":{"stops":[],"angle":0,"scale":100,"style":"Linear"}})", error("missing field `reverse`")},
      {R"({"Gradient":{"angle":0,"scale":100,"style":"Linear","reverse":false}})", error("missing field `stops`")},
      {R"({"Pattern":{"name":"P"}})", error("missing field `scale`")},
      {R"({"Pattern":{"scale":1}})", error("missing field `name`")},
      {R"({"Generator":{}})", error("missing field `params`")},
      {R"({"Solid":{"mode":"Rgb","c":[0,0,0,0]}})", error("missing field `alpha`")},
      // The outer form: one key naming the variant, exactly as spelled.
      {R"("Solid")", error("invalid type: unit variant, expected newtype variant")},
      {R"("Gradient")", error("invalid type: unit variant, expected struct variant")},
      {R"("Generator")", error("invalid type: unit variant, expected struct variant")},
      {R"("Pattern")", error("invalid type: unit variant, expected struct variant")},
      {R"("Fancy")", error("unknown variant `Fancy`, expected one of `Solid`, `Generator`, `Gradient`, `Pattern`")},
      {R"({"solid":)" + red + "}",
       error("unknown variant `solid`, expected one of `Solid`, `Generator`, `Gradient`, `Pattern`")},
      {R"({"Solid":)" + red + R"(,"Pattern":{"name":"P","scale":1}})",
       error("invalid value: map, expected map with a single key")},
      {"{}", error("invalid value: map, expected map with a single key")},
      {"null", error("invalid type: null, expected string or map")},
      {"5", error("invalid type: integer `5`, expected string or map")},
      {"[]", error("invalid type: sequence, expected string or map")},
      // Variant contents are objects; the colour keeps its own forms.
      {R"({"Gradient":[[],0,100,"Linear",false]})", error("invalid type: sequence, expected struct variant")},
      {R"({"Pattern":null})", error("invalid type: null, expected struct variant")},
      {R"({"Solid":null})", error("invalid type: null, expected struct Color")},
      {R"({"Solid":["Lab",[0.5,0.5,0.5,0],1]})", Fill{Fill::Solid{Color{ColorMode::Lab, {0.5f, 0.5f, 0.5f, 0}, 1}}}},
      // Fields by their types.
      {R"({"Gradient":{"stops":[[0,)" + red + R"(,1]],"angle":0,"scale":1,"style":"Linear","reverse":false}})",
       error("invalid length 3, expected fewer elements in array")},
      {R"({"Gradient":{"stops":[],"angle":0,"scale":1,"style":"Linear","reverse":false,"offset":[1]}})",
       error("invalid length 1, expected a tuple of size 2")},
      {R"({"Gradient":{"stops":[],"angle":0,"scale":1,"style":"Spiral","reverse":false}})",
       error("invalid type: unit variant, expected struct variant")},
      {R"({"Gradient":{"stops":[],"angle":0,"scale":1,"style":"Conic","reverse":false}})",
       error("unknown variant `Conic`, expected one of `Linear`, `Radial`, `Angle`, `Reflected`, `Diamond`, "
             "`Elliptical`, `Spiral`, `Noise`")},
      {R"({"Gradient":{"stops":[],"angle":"0","scale":1,"style":"Linear","reverse":false}})",
       error(R"(invalid type: string "0", expected f32)")},
      {R"({"Pattern":{"name":"P","scale":1,"link":"yes"}})", error(R"(invalid type: string "yes", expected a boolean)")},
      {R"({"Pattern":{"name":7,"scale":1}})", error("invalid type: integer `7`, expected a string")},
      {R"({"Pattern":{"name":"P","scale":1e39}})", Fill{Fill::Pattern{"P", kInf, "", 0.0f, true, {0.0f, 0.0f}}}},
      // The parameters' own errors come through unchanged.
      {R"({"Generator":{"params":null}})", error("invalid type: null, expected struct Parameters")},
      {R"({"Generator":{"params":{"count":6.0}}})", error("invalid type: floating point `6.0`, expected u32")},
  };
  for (const Case& c : cases) {
    const auto got = read<Fill>(c.input);
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << c.input << ": " << got.error();
      EXPECT_EQ(compact(*got), compact(*c.expected)) << c.input;
    } else {
      ASSERT_FALSE(got.has_value()) << c.input;
      EXPECT_EQ(got.error(), c.expected.error()) << c.input;
    }
  }
}

TEST(FillJson, MissingOptionalKeysAreWrittenWithTheirDefaults) {
  const auto gradient =
      read<Fill>(R"({"Gradient":{"style":{"Spiral":{"turns":-2500}},"reverse":true,"scale":1,"angle":30,"stops":[]}})");
  ASSERT_TRUE(gradient.has_value()) << gradient.error();
  EXPECT_EQ(compact(*gradient),
            R"({"Gradient":{"stops":[],"angle":30.0,"scale":1.0,"style":{"Spiral":{"turns":-2500}},"reverse":true,)"
            R"("opacity_stops":[],"midpoints":[],"offset":[0.0,0.0],"dither":false,"align":true}})");
  const auto pattern = read<Fill>(R"({"Pattern":{"scale":2,"name":"P"}})");
  ASSERT_TRUE(pattern.has_value()) << pattern.error();
  EXPECT_EQ(compact(*pattern),
            R"({"Pattern":{"name":"P","scale":2.0,"id":"","angle":0.0,"link":true,"phase":[0.0,0.0]}})");
}

TEST(FillEquality, SameVariantWithEqualFields) {
  EXPECT_EQ(gradient_fill(), gradient_fill());
  EXPECT_NE(Fill{Fill::Solid{kRed}}, Fill{Fill::Solid{kBlue}});
  Fill g = gradient_fill();
  std::get<Fill::Gradient>(g.value).midpoints.clear();
  EXPECT_NE(g, gradient_fill());
  // Generator fills compare by their parameters (0 equals -0).
  zelvo_generators::Parameters p;
  p.phase = -0.0f;
  EXPECT_EQ(Fill{Fill::Generator{p}}, Fill{Fill::Generator{}});
  p.seed = 1;
  EXPECT_NE(Fill{Fill::Generator{p}}, Fill{Fill::Generator{}});
}

TEST(FillInMode, ReexpressesEveryColourAndNothingElse) {
  const Color lab{ColorMode::Lab, {0.5f, 0.6f, 0.3f, 0.0f}, 0.75f};
  const Color cmyk{ColorMode::Cmyk, {0.1f, 0.2f, 0.3f, 0.4f}, 1.0f};

  // Solid: the colour through Color::in_mode.
  EXPECT_EQ(Fill{Fill::Solid{lab}}.in_mode(ColorMode::Rgb), Fill{Fill::Solid{lab.in_mode(ColorMode::Rgb)}});
  EXPECT_EQ(Fill{Fill::Solid{kRed}}.in_mode(ColorMode::Rgb), Fill{Fill::Solid{kRed}});
  // Indexed, Rgb and Multichannel colours are left as they are among themselves.
  EXPECT_EQ(Fill{Fill::Solid{kRed}}.in_mode(ColorMode::Multichannel), Fill{Fill::Solid{kRed}});

  // Gradient: each stop colour in list order; everything else kept.
  Fill g = gradient_fill();
  auto& stops = std::get<Fill::Gradient>(g.value).stops;
  stops = {{0.7f, lab}, {0.2f, cmyk}, {0.9f, kRed}};
  const Fill converted = g.in_mode(ColorMode::Grayscale);
  Fill expected = g;
  std::get<Fill::Gradient>(expected.value).stops = {
      {0.7f, lab.in_mode(ColorMode::Grayscale)},
      {0.2f, cmyk.in_mode(ColorMode::Grayscale)},
      {0.9f, kRed.in_mode(ColorMode::Grayscale)},
  };
  EXPECT_EQ(converted, expected);
  EXPECT_EQ(std::get<Fill::Gradient>(converted.value).stops[1].second.mode, ColorMode::Grayscale);
  EXPECT_EQ(std::move(g).in_mode(ColorMode::Grayscale), expected);

  // Pattern and generator fills come back equal; the generator's own colours stay.
  EXPECT_EQ(pattern_fill().in_mode(ColorMode::Lab), pattern_fill());
  zelvo_generators::Parameters params;
  params.palette = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  const Fill generator{Fill::Generator{params}};
  EXPECT_EQ(generator.in_mode(ColorMode::Cmyk), generator);
  EXPECT_EQ(generator.in_mode(ColorMode::Grayscale), generator);
}

std::vector<std::string> float_paths(const Fill& fill) {
  std::vector<std::string> paths;
  json::walk_numbers(fill, [&](std::string_view path, const json::Number& n) -> std::optional<std::string> {
    if (std::holds_alternative<float>(n)) paths.emplace_back(path);
    return std::nullopt;
  });
  return paths;
}

TEST(FillFinite, WalkVisitsTheFloatsInWrittenOrder) {
  Fill g = gradient_fill();
  std::get<Fill::Gradient>(g.value).stops.resize(1);
  EXPECT_EQ(float_paths(g),
            (std::vector<std::string>{
                "Gradient.stops[0][0]", "Gradient.stops[0][1].c[0]", "Gradient.stops[0][1].c[1]",
                "Gradient.stops[0][1].c[2]", "Gradient.stops[0][1].c[3]", "Gradient.stops[0][1].alpha",
                "Gradient.angle", "Gradient.scale", "Gradient.opacity_stops[0][0]",
                "Gradient.opacity_stops[0][1]", "Gradient.opacity_stops[1][0]", "Gradient.opacity_stops[1][1]",
                "Gradient.midpoints[0]", "Gradient.offset[0]", "Gradient.offset[1]"}));
  EXPECT_EQ(float_paths(pattern_fill()),
            (std::vector<std::string>{"Pattern.scale", "Pattern.angle", "Pattern.phase[0]", "Pattern.phase[1]"}));
  EXPECT_EQ(float_paths(Fill{Fill::Solid{kRed}}),
            (std::vector<std::string>{"Solid.c[0]", "Solid.c[1]", "Solid.c[2]", "Solid.c[3]", "Solid.alpha"}));

  zelvo_generators::Parameters params;
  params.palette = {{0.1f, 0.2f, 0.3f}};
  params.points = {};
  const auto generator = float_paths(Fill{Fill::Generator{params}});
  ASSERT_EQ(generator.size(), 3u + 16u + 6u);  // palette, the settings, background
  EXPECT_EQ(generator.front(), "Generator.params.palette[0][0]");
  EXPECT_EQ(generator[3], "Generator.params.amplitude");
  EXPECT_EQ(generator.back(), "Generator.params.grain");
}

TEST(FillFinite, FirstNonFiniteNumberByPath) {
  auto first_non_finite = [](const Fill& fill) {
    return json::walk_numbers(fill, [](std::string_view path, const json::Number& n) -> std::optional<std::string> {
      if (const float* f = std::get_if<float>(&n); f && !std::isfinite(*f)) return std::string(path);
      return std::nullopt;
    });
  };
  struct Case {
    Fill fill;
    std::optional<std::string> path;
  };
  Fill stop_colour = gradient_fill();
  std::get<Fill::Gradient>(stop_colour.value).stops[1].second.c[2] = kNaN;
  std::get<Fill::Gradient>(stop_colour.value).offset.first = kInf;  // later in written order
  Fill midpoint = gradient_fill();
  std::get<Fill::Gradient>(midpoint.value).midpoints = {0.5f, -kInf};
  Fill phase = pattern_fill();
  std::get<Fill::Pattern>(phase.value).phase.second = kNaN;
  zelvo_generators::Parameters params;
  params.points[3].color[1] = kNaN;
  zelvo_generators::Parameters seed_only;
  seed_only.seed = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {gradient_fill(), std::nullopt},
      {stop_colour, "Gradient.stops[1][1].c[2]"},
      {midpoint, "Gradient.midpoints[1]"},
      {phase, "Pattern.phase[1]"},
      {Fill{Fill::Solid{Color{ColorMode::Rgb, {0, 0, 0, 0}, kInf}}}, "Solid.alpha"},
      {Fill{Fill::Generator{params}}, "Generator.params.points[3].color[1]"},
      {Fill{Fill::Generator{seed_only}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(first_non_finite(c.fill), c.path) << compact(c.fill);
}

TEST(FillRoundTrip, RandomFillsThroughBothWriters) {
  std::mt19937_64 rng(4110);
  std::uniform_real_distribution<float> any(-1e3f, 1e3f);
  auto colour = [&] {
    return Color{static_cast<ColorMode>(rng() % 8), {any(rng), any(rng), any(rng), any(rng)}, any(rng)};
  };
  const effects::GradientStyle styles[] = {
      effects::LinearStyle{},  effects::DiamondStyle{}, effects::EllipticalStyle{777},
      effects::SpiralStyle{-3}, effects::NoiseStyle{~0ull, 1000, 2, true, false},
  };
  for (int i = 0; i < 300; ++i) {
    Fill fill;
    switch (rng() % 4) {
      case 0: fill.value = Fill::Solid{colour()}; break;
      case 1: {
        zelvo_generators::Parameters p;
        p.seed = rng();
        p.twist = any(rng);
        p.palette.resize(rng() % 3);
        fill.value = Fill::Generator{p};
        break;
      }
      case 2: {
        Fill::Gradient g;
        for (std::size_t n = rng() % 4; n > 0; --n) g.stops.emplace_back(any(rng), colour());
        for (std::size_t n = rng() % 3; n > 0; --n) g.opacity_stops.emplace_back(any(rng), any(rng));
        for (std::size_t n = rng() % 3; n > 0; --n) g.midpoints.push_back(any(rng));
        g.angle = any(rng);
        g.scale = any(rng);
        g.style = styles[rng() % 5];
        g.reverse = rng() % 2;
        g.offset = {any(rng), any(rng)};
        g.dither = rng() % 2;
        g.align = rng() % 2;
        fill.value = g;
        break;
      }
      default:
        fill.value = Fill::Pattern{"n\xC3\xA4me " + std::to_string(rng() % 100), any(rng),
                                   std::to_string(rng()), any(rng), rng() % 2 == 0, {any(rng), any(rng)}};
    }
    marblewick_testing::json::expect_round_trips(fill);
  }
}

}  // namespace
}  // namespace marblewick_doc
