// Generator parameters: the starting record, equality, the JSON forms (value
// tree, document text, reading from objects and arrays) and the number walk
// behind the finite check.

#include "zelvo/zelvo-generators/src/parameters.hpp"

#include "libs/testing/json/json_checks.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zelvo_generators {
namespace {

namespace json = marblewick_base::json;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using marblewick_testing::json::compact;
using marblewick_testing::json::read;

constexpr std::string_view kDefaultText =
    R"({"kind":"Mesh","seed":66,)"
    R"("palette":[[0.12,0.65,0.94],[0.48,0.22,0.91],[0.96,0.28,0.51],[0.99,0.67,0.35]],)"
    R"("points":[{"x":0.12,"y":0.18,"color":[0.12,0.65,0.94],"radius":0.7,"softness":1.4},)"
    R"({"x":0.82,"y":0.14,"color":[0.48,0.22,0.91],"radius":0.65,"softness":1.4},)"
    R"({"x":0.73,"y":0.81,"color":[0.96,0.28,0.51],"radius":0.75,"softness":1.4},)"
    R"({"x":0.16,"y":0.78,"color":[0.99,0.67,0.35],"radius":0.6,"softness":1.4}],)"
    R"("count":6,"amplitude":0.17,"frequency":1.15,"phase":0.0,"twist":0.28,"thickness":0.115,)"
    R"("softness":0.22,"glow":0.22,"sheen":0.72,"depth_blur":0.14,)"
    R"("background":[[0.012,0.018,0.055],[0.055,0.035,0.12]],)"
    R"("density":150,"length":0.52,"direction":-0.3,"turbulence":0.65,"taper":0.7,)"
    R"("color_by_angle":false,"octaves":5,"scale":3.5,"contrast":1.35,"grain":0.018,)"
    R"("blend":"Normal"})";

TEST(GeneratorParamsRecord, StartingRecordWritesEveryKeyInFieldOrder) {
  EXPECT_EQ(compact(Parameters{}), kDefaultText);
  // The first key is "kind" in the text form; the value form keeps its keys
  // in byte order and holds the widened floats.
  const nlohmann::json value = json::to_value(Parameters{});
  EXPECT_EQ(value.begin().key(), "amplitude");
  EXPECT_EQ(value.size(), 26u);
  EXPECT_EQ(value["palette"][0][0].get<double>(), 0.11999999731779099);
  EXPECT_EQ(value["seed"].get<std::uint64_t>(), 66u);
  EXPECT_TRUE(value["seed"].is_number_unsigned());
}

TEST(GeneratorParamsRecord, EqualityIsFieldByFieldWithFloatsByValue) {
  Parameters a, b;
  EXPECT_EQ(a, b);
  b.phase = -0.0f;  // 0 against -0
  EXPECT_EQ(a, b);
  b.points[0].color[2] = 0.5f;
  EXPECT_NE(a, b);
  b = a;
  std::swap(b.points[1], b.points[2]);  // order matters
  EXPECT_NE(a, b);
  b = a;
  b.palette.pop_back();
  EXPECT_NE(a, b);
  a.grain = b.grain = kNaN;  // a NaN equals nothing, itself included
  EXPECT_NE(a, a);
  EXPECT_NE(a, b);
}

struct ReadCase {
  std::string_view input;
  std::expected<Parameters, std::string> expected;
};

Parameters with(auto change) {
  Parameters p;
  change(p);
  return p;
}

std::unexpected<std::string> error(std::string text) { return std::unexpected(std::move(text)); }

TEST(GeneratorParamsRead, CaseTable) {
  const ReadCase cases[] = {
      {"{}", Parameters{}},
      {"null", error("invalid type: null, expected struct Parameters")},
      {R"("Mesh")", error(R"(invalid type: string "Mesh", expected struct Parameters)")},
      {"3", error("invalid type: integer `3`, expected struct Parameters")},
      // Missing keys take the starting record's values, whatever the kind.
      {R"({"kind":"Clouds"})", with([](Parameters& p) { p.kind = Kind::Clouds; })},
      {R"({"kind":"Wind","opacity":{"deep":[1,2]}})", with([](Parameters& p) { p.kind = Kind::Wind; })},
      {R"({"kind":"clouds"})",
       error("unknown variant `clouds`, expected one of `Mesh`, `Waves`, `Wind`, `Clouds`, `Grain`, `Aurora`")},
      {R"({"kind":{"Clouds":null}})", with([](Parameters& p) { p.kind = Kind::Clouds; })},
      {R"({"kind":{"Clouds":1}})", error("invalid type: integer `1`, expected unit")},
      {R"({"kind":{"Clouds":null,"Wind":null}})", error("invalid value: map, expected map with a single key")},
      {R"({"kind":{}})", error("invalid value: map, expected map with a single key")},
      {R"({"kind":3})", error("invalid type: integer `3`, expected string or map")},
      {R"({"blend":"Add"})", with([](Parameters& p) { p.blend = Blend::Add; })},
      {R"({"blend":"Multiply"})", error("unknown variant `Multiply`, expected one of `Normal`, `Screen`, `Add`")},
      // Integers: whole JSON integers within the width only.
      {R"({"count":6.0})", error("invalid type: floating point `6.0`, expected u32")},
      {R"({"count":-1})", error("invalid value: integer `-1`, expected u32")},
      {R"({"density":4294967296})", error("invalid value: integer `4294967296`, expected u32")},
      {R"({"octaves":4294967295})", with([](Parameters& p) { p.octaves = 4294967295u; })},
      {R"({"seed":-1})", error("invalid value: integer `-1`, expected u64")},
      {R"({"seed":18446744073709551615})",
       with([](Parameters& p) { p.seed = std::numeric_limits<std::uint64_t>::max(); })},
      // Floats: any number, to the nearest 32-bit float; beyond its range, infinite.
      {R"({"amplitude":1})", with([](Parameters& p) { p.amplitude = 1.0f; })},
      {R"({"amplitude":1e39})", with([](Parameters& p) { p.amplitude = kInf; })},
      {R"({"direction":-1e39})", with([](Parameters& p) { p.direction = -kInf; })},
      {R"({"amplitude":null})", error("invalid type: null, expected f32")},
      {R"({"color_by_angle":1})", error("invalid type: integer `1`, expected a boolean")},
      // Colours are exactly three numbers, the background exactly two colours.
      {R"({"palette":[[0.1,0.2]]})", error("invalid length 2, expected an array of length 3")},
      {R"({"palette":[[0.1,0.2,0.3,1]]})", error("invalid length 4, expected fewer elements in array")},
      {R"({"background":[[0,0,0]]})", error("invalid length 1, expected an array of length 2")},
      {R"({"background":[[0,0,0],[1,1,1],[0,0,0]]})", error("invalid length 3, expected fewer elements in array")},
      {R"({"background":[[0,0,0],[1,1,1]]})",
       with([](Parameters& p) { p.background = {Rgb{0, 0, 0}, Rgb{1, 1, 1}}; })},
      // Lists of any length; ranges are the caller's business.
      {R"({"palette":[]})", with([](Parameters& p) { p.palette.clear(); })},
      {R"({"points":[]})", with([](Parameters& p) { p.points.clear(); })},
      // Points: all five keys required, extra keys dropped, or five values.
      {R"({"points":[{"x":0.5,"y":0.25,"color":[1,0,0],"radius":1}]})", error("missing field `softness`")},
      {R"({"points":[{"x":0.5,"y":0.25,"color":[1,0,0],"radius":1,"softness":2,"z":9}]})",
       with([](Parameters& p) { p.points = {Point{0.5f, 0.25f, Rgb{1, 0, 0}, 1, 2}}; })},
      {R"({"points":[[0.5,0.25,[1,0,0],1,2]]})",
       with([](Parameters& p) { p.points = {Point{0.5f, 0.25f, Rgb{1, 0, 0}, 1, 2}}; })},
      {R"({"points":[[0.5,0.25,[1,0,0],1]]})", error("invalid length 4, expected struct Point with 5 elements")},
      {R"({"points":[[0.5,0.25,[1,0,0],1,2,3]]})", error("invalid length 6, expected fewer elements in array")},
      {R"({"points":[7]})", error("invalid type: integer `7`, expected struct Point")},
      // The array form: field order, missing trailing values defaulted.
      {R"(["Waves",7])", with([](Parameters& p) {
         p.kind = Kind::Waves;
         p.seed = 7;
       })},
      {"[]", Parameters{}},
      {R"(["Waves",-7])", error("invalid value: integer `-7`, expected u64")},
      // The first failure in key order ends the read.
      {R"({"count":1.5,"amplitude":"x"})", error(R"(invalid type: string "x", expected f32)")},
  };
  for (const ReadCase& c : cases) {
    const auto got = read<Parameters>(c.input);
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << c.input << ": " << got.error();
      EXPECT_EQ(compact(*got), compact(*c.expected)) << c.input;
      EXPECT_EQ(*got, *c.expected) << c.input;
    } else {
      ASSERT_FALSE(got.has_value()) << c.input;
      EXPECT_EQ(got.error(), c.expected.error()) << c.input;
    }
  }
}

TEST(GeneratorParamsRead, ArrayFormOfTwentySixValuesAndNoMore) {
  // Every value of the starting record, in field order, through the array form.
  const nlohmann::json object = json::to_value(Parameters{});
  nlohmann::json array = nlohmann::json::array();
  const char* keys[] = {"kind",      "seed",       "palette",    "points",    "count",     "amplitude",
                        "frequency", "phase",      "twist",      "thickness", "softness",  "glow",
                        "sheen",     "depth_blur", "background", "density",   "length",    "direction",
                        "turbulence", "taper",     "color_by_angle", "octaves", "scale",   "contrast",
                        "grain",     "blend"};
  for (const char* key : keys) array.push_back(object.at(key));
  array[1] = 9;
  Parameters expected;
  expected.seed = 9;
  EXPECT_EQ(json::read<Parameters>(array), expected);
  array.push_back(nullptr);
  EXPECT_EQ(json::read<Parameters>(array).error(), "invalid length 27, expected fewer elements in array");
}

TEST(GeneratorParamsWrite, NonFiniteFloatsAreNullAndDoNotReadBack) {
  Parameters p;
  p.glow = kNaN;
  p.points[1].radius = kInf;
  const nlohmann::json value = json::to_value(p);
  EXPECT_TRUE(value["glow"].is_null());
  EXPECT_TRUE(value["points"][1]["radius"].is_null());
  EXPECT_EQ(json::read<Parameters>(value).error(), "invalid type: null, expected f32");
  const std::string text = compact(p);
  EXPECT_NE(text.find(R"("glow":null)"), std::string::npos);
  EXPECT_EQ(read<Parameters>(text).error(), "invalid type: null, expected f32");
}

TEST(GeneratorParamsWalk, FloatsAreReportedWithPathsIntegersAsIntegers) {
  Parameters p;
  p.palette = {Rgb{0.1f, 0.2f, 0.3f}};
  p.points = {Point{0.5f, 0.5f, Rgb{1, 0, 0}, 1, 2}};
  std::vector<std::string> floats;
  std::vector<std::string> integers;
  auto collect = [&](std::string_view path, const json::Number& n) -> std::optional<std::string> {
    (std::holds_alternative<float>(n) ? floats : integers).emplace_back(path);
    return std::nullopt;
  };
  EXPECT_EQ(json::walk_numbers(p, collect), std::nullopt);
  // The integer settings come as integers, which are always finite; the
  // boolean and the names are not numbers at all.
  EXPECT_EQ(integers, (std::vector<std::string>{"seed", "count", "density", "octaves"}));
  EXPECT_EQ(floats, (std::vector<std::string>{
                        "palette[0][0]", "palette[0][1]", "palette[0][2]", "points[0].x", "points[0].y",
                        "points[0].color[0]", "points[0].color[1]", "points[0].color[2]", "points[0].radius",
                        "points[0].softness", "amplitude", "frequency", "phase", "twist", "thickness",
                        "softness", "glow", "sheen", "depth_blur", "background[0][0]", "background[0][1]",
                        "background[0][2]", "background[1][0]", "background[1][1]", "background[1][2]",
                        "length", "direction", "turbulence", "taper", "scale", "contrast", "grain"}));
}

TEST(GeneratorParamsWalk, FirstNonFiniteNumberStopsTheWalk) {
  Parameters p;
  p.points[2].softness = kNaN;
  p.contrast = kInf;  // later in written order
  auto first_non_finite = [](std::string_view path, const json::Number& n) -> std::optional<std::string> {
    if (const float* f = std::get_if<float>(&n); f && !std::isfinite(*f)) return std::string(path);
    return std::nullopt;
  };
  EXPECT_EQ(json::walk_numbers(p, first_non_finite), "points[2].softness");
  p.points[2].softness = 1;
  EXPECT_EQ(json::walk_numbers(p, first_non_finite), "contrast");
}

TEST(GeneratorParamsRoundTrip, RandomRecordsThroughBothWriters) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
  auto rgb = [&] { return Rgb{unit(rng), unit(rng), unit(rng)}; };
  for (int i = 0; i < 200; ++i) {
    Parameters p;
    p.kind = static_cast<Kind>(rng() % 6);
    p.blend = static_cast<Blend>(rng() % 3);
    p.seed = rng();
    p.palette.assign(rng() % 5, Rgb{});
    for (Rgb& c : p.palette) c = rgb();
    p.points.assign(rng() % 4, Point{});
    for (Point& q : p.points) q = Point{unit(rng), unit(rng), rgb(), unit(rng), unit(rng)};
    p.count = static_cast<std::uint32_t>(rng());
    p.density = static_cast<std::uint32_t>(rng());
    p.octaves = static_cast<std::uint32_t>(rng());
    p.amplitude = unit(rng) * 1e30f;
    p.phase = unit(rng) * 1e-30f;
    p.grain = std::bit_cast<float>(static_cast<std::uint32_t>(rng() % 0x7f800000u));  // any finite
    p.background = {rgb(), rgb()};
    p.color_by_angle = rng() % 2 == 0;

    marblewick_testing::json::expect_round_trips(p);
  }
}

}  // namespace
}  // namespace zelvo_generators
