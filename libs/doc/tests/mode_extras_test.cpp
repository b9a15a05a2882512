// Colour-mode extras: how duotone inks print, and the JSON forms of the
// colour table and the duotone inks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "libs/base/json/entry.hpp"
#include "libs/testing/json/json_checks.hpp"
#include "libs/doc/mode.hpp"

namespace marblewick_doc::mode {
namespace {

namespace json = marblewick_base::json;
using marblewick_testing::json::compact;
using marblewick_testing::json::expect_round_trips;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;
using adjust::CurvePoint;
using Rgb = std::array<float, 3>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

DuotoneInk ink(std::vector<CurvePoint> curve, Rgb color = {0.0f, 0.0f, 0.0f}) {
  return DuotoneInk{"Ink", color, std::move(curve)};
}

TEST(ModeExtrasDensity, CurveLookup) {
  const std::vector<CurvePoint> rising{{0.2f, 0.1f}, {0.6f, 0.5f}, {1.0f, 0.9f}};
  struct Case {
    const char* name;
    std::vector<CurvePoint> curve;
    float amount;
    float expected;
  };
  const Case cases[] = {
      {"empty curve: density equals amount", {}, 0.25f, 0.25f},
      {"empty curve clamps the amount above", {}, 1.5f, 1.0f},
      {"empty curve clamps the amount below", {}, -0.5f, 0.0f},
      {"NaN amount reads as 0", {}, kNaN, 0.0f},
      {"one point is flat", {{0.5f, 0.3f}}, 0.9f, 0.3f},
      {"one point is flat below its input", {{0.5f, 0.3f}}, 0.0f, 0.3f},
      {"below the first input: first output", rising, 0.1f, 0.1f},
      {"at the first input: first output", rising, 0.2f, 0.1f},
      {"inside a segment", rising, 0.4f, 0.1f + (0.4f - 0.2f) * (0.5f - 0.1f) / (0.6f - 0.2f)},
      {"at an inner point", rising, 0.6f, 0.5f},
      {"the second segment", rising, 0.8f, 0.5f + (0.8f - 0.6f) * (0.9f - 0.5f) / (1.0f - 0.6f)},
      {"above the last input: last output", {{0.0f, 0.2f}, {0.5f, 0.7f}}, 0.9f, 0.7f},
      // Out of order: the list is not sorted; the segment ends at the first
      // point (from the second on) whose input reaches the amount and starts
      // at the point listed before it.
      {"unsorted: the first point reaching the amount ends it",
       {{0.0f, 0.0f}, {0.8f, 0.8f}, {0.4f, 0.2f}, {1.0f, 1.0f}},
       0.5f,
       0.0f + (0.5f - 0.0f) * (0.8f - 0.0f) / (0.8f - 0.0f)},
      {"unsorted: it starts at the point listed before",
       {{0.0f, 0.0f}, {0.8f, 0.8f}, {0.4f, 0.2f}, {1.0f, 1.0f}},
       0.9f,
       0.2f + (0.9f - 0.4f) * (1.0f - 0.2f) / (1.0f - 0.4f)},
      // A vertical step at 0.5: the amount at the step reaches its first
      // point, so the segment below the step is used.
      {"vertical step at its input",
       {{0.0f, 0.0f}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1.0f, 1.0f}},
       0.5f,
       0.2f},
      {"outputs above 1 clamp", {{0.0f, 1.5f}, {1.0f, 3.0f}}, 0.5f, 1.0f},
      {"outputs below 0 clamp", {{0.0f, -1.0f}, {1.0f, -0.5f}}, 0.5f, 0.0f},
      {"NaN output reads as 0", {{0.0f, kNaN}, {1.0f, kNaN}}, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ink(c.curve).density(c.amount), c.expected) << c.name;
  }
}

TEST(ModeExtrasDensity, RunNeverFallsBelowOneMillionth) {
  // Two points one float step (about 6e-8) apart: divided by 1e-6.
  const float x0 = 0.5f;
  const float x1 = std::nextafter(x0, 1.0f);
  const DuotoneInk steep = ink({{0.0f, 0.0f}, {x0, 0.0f}, {x1, 1.0f}});
  const float amount = x1;
  EXPECT_EQ(steep.density(amount), 1.0f * (amount - x0) / 0.000001f);
  EXPECT_LT(steep.density(amount), 0.1f);
}

TEST(ModeExtrasRender, NoInksIsWhite) {
  const Duotone none{};
  for (float tone : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f, kNaN}) {
    EXPECT_EQ(none.render(tone), (Rgb{1.0f, 1.0f, 1.0f})) << tone;
  }
}

TEST(ModeExtrasRender, ToneToInk) {
  const Rgb cyan{0.0f, 0.6f, 0.9f};
  const Rgb orange{1.0f, 0.5f, 0.0f};
  // Every ink's curve at amount 0: a white tone takes its density there.
  const Duotone two{{ink({}, cyan), ink({{0.0f, 0.25f}, {1.0f, 1.0f}}, orange)}, std::nullopt};
  struct Case {
    const char* name;
    Duotone duotone;
    float tone;
    Rgb expected;
  };
  const Case cases[] = {
      {"white tone, empty curves: white",
       Duotone{{ink({}, cyan), ink({}, orange)}, {}},
       1.0f,
       {1.0f, 1.0f, 1.0f}},
      {"tone above 1 is white", Duotone{{ink({}, cyan)}, {}}, 1.5f, {1.0f, 1.0f, 1.0f}},
      {"black tone, one linear ink: the ink colour", Duotone{{ink({}, cyan)}, {}}, 0.0f, cyan},
      {"tone below 0 is black", Duotone{{ink({}, cyan)}, {}}, -3.0f, cyan},
      {"NaN tone is black", Duotone{{ink({}, cyan)}, {}}, kNaN, cyan},
      {"white tone reads each curve at 0",
       two,
       1.0f,
       {1.0f, 1.0f - 0.25f * (1.0f - 0.5f), 1.0f - 0.25f * (1.0f - 0.0f)}},
      {"inks multiply in turn",
       two,
       0.5f,
       {1.0f * (1.0f - 0.5f * (1.0f - 0.0f)) * 1.0f,
        1.0f * (1.0f - 0.5f * (1.0f - 0.6f)) * (1.0f - 0.625f * (1.0f - 0.5f)),
        1.0f * (1.0f - 0.5f * (1.0f - 0.9f)) * (1.0f - 0.625f * (1.0f - 0.0f))}},
      {"an ink at density above 1 counts as 1", Duotone{{ink({{0.0f, 4.0f}}, orange)}, {}}, 1.0f,
       orange},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.duotone.render(c.tone), c.expected) << c.name;
  }
}

TEST(ModeExtrasJson, GoldenTexts) {
  const ColorTable table{{{255, 0, 0}, {0, 128, 255}}, 1};
  EXPECT_EQ(compact(table),
            R"({"colors":[[255,0,0],[0,128,255]],"transparent":1})");
  EXPECT_EQ(compact(ColorTable{}), R"({"colors":[],"transparent":null})");

  const Duotone duotone{
      {DuotoneInk{"PANTONE 300 C", {0.0f, 0.1f, 1.0f}, {{0.0f, 0.0f}, {1.0f, 0.85f}}},
       DuotoneInk{"Black", {0.0f, 0.0f, 0.0f}, {}}},
      std::vector<std::uint8_t>{0, 1, 255}};
  EXPECT_EQ(compact(duotone),
            R"({"inks":[{"name":"PANTONE 300 C","color":[0.0,0.1,1.0],)"
            R"("curve":[{"input":0.0,"output":0.0},{"input":1.0,"output":0.85}]},)"
            R"({"name":"Black","color":[0.0,0.0,0.0],"curve":[]}],"psd_raw":[0,1,255]})");
  EXPECT_EQ(pretty(Duotone{}), "{\n  \"inks\": [],\n  \"psd_raw\": null\n}");
  // A non-finite float is written as null; the finite check catches it first.
  EXPECT_EQ(compact(DuotoneInk{"x", {kNaN, kInf, 0.5f}, {}}),
            R"({"name":"x","color":[null,null,0.5],"curve":[]})");
  // The value tree widens 32-bit floats.
  EXPECT_EQ(json::to_value(DuotoneInk{"x", {0.1f, 0.0f, 1.0f}, {}}).dump(),
            R"({"color":[0.10000000149011612,0.0,1.0],"curve":[],"name":"x"})");
}

TEST(ModeExtrasJson, ReadsColorTable) {
  struct Case {
    std::string text;
    std::expected<ColorTable, std::string> expected;
  };
  const Case cases[] = {
      {R"({"colors":[[1,2,3]]})", ColorTable{{{1, 2, 3}}, std::nullopt}},
      {R"({"colors":[[1,2,3]],"transparent":null})", ColorTable{{{1, 2, 3}}, std::nullopt}},
      {R"({"transparent":0,"colors":[],"x":true})", ColorTable{{}, 0}},
      {"[[[1,2,3]]]", ColorTable{{{1, 2, 3}}, std::nullopt}},
      {"[[],255]", ColorTable{{}, 255}},
      {"{}", std::unexpected("missing field `colors`")},
      {R"({"transparent":2})", std::unexpected("missing field `colors`")},
      {R"({"colors":[],"transparent":300})",
       std::unexpected("invalid value: integer `300`, expected u8")},
      {R"({"colors":[],"transparent":-1})",
       std::unexpected("invalid value: integer `-1`, expected u8")},
      {R"({"colors":[],"transparent":1.0})",
       std::unexpected("invalid type: floating point `1.0`, expected u8")},
      {R"({"colors":[[1,2]]})", std::unexpected("invalid length 2, expected an array of length 3")},
      {R"({"colors":[[1,2,3,4]]})",
       std::unexpected("invalid length 4, expected fewer elements in array")},
      {R"({"colors":[[1,2,256]]})", std::unexpected("invalid value: integer `256`, expected u8")},
      {R"({"colors":{}})", std::unexpected("invalid type: map, expected a sequence")},
      {"[]", std::unexpected("invalid length 0, expected struct ColorTable with 2 elements")},
      {"[[],null,3]", std::unexpected("invalid length 3, expected fewer elements in array")},
      {R"("table")",
       std::unexpected(R"(invalid type: string "table", expected struct ColorTable)")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read<ColorTable>(c.text), c.expected) << c.text;
  }
}

TEST(ModeExtrasJson, ReadsDuotone) {
  const DuotoneInk black{"Black", {0.0f, 0.0f, 0.0f}, {}};
  const DuotoneInk curved{"C", {0.25f, 0.5f, 1.0f}, {{0.0f, 0.1f}, {1.0f, 0.9f}}};
  struct Case {
    std::string text;
    std::expected<Duotone, std::string> expected;
  };
  const Case cases[] = {
      {R"({"inks":[]})", Duotone{}},
      {R"({"inks":[{"name":"Black","color":[0,0,0],"curve":[]}],"psd_raw":null})",
       Duotone{{black}, {}}},
      {R"({"psd_raw":[8,0],"inks":[["C",[0.25,0.5,1],[[0,0.1],{"output":0.9,"input":1}]]]})",
       Duotone{{curved}, std::vector<std::uint8_t>{8, 0}}},
      {R"([[["Black",[0,0,0],[]]]])", Duotone{{black}, {}}},
      {"{}", std::unexpected("missing field `inks`")},
      {R"({"inks":[{}]})", std::unexpected("missing field `name`")},
      {R"({"inks":[{"name":"a","curve":[]}]})", std::unexpected("missing field `color`")},
      {R"({"inks":[{"name":"a","color":[0,0,0]}]})", std::unexpected("missing field `curve`")},
      {R"({"inks":[{"name":5,"color":[0,0,0],"curve":[]}]})",
       std::unexpected("invalid type: integer `5`, expected a string")},
      {R"({"inks":[{"name":"a","color":[0,0],"curve":[]}]})",
       std::unexpected("invalid length 2, expected an array of length 3")},
      {R"({"inks":[{"name":"a","color":[0,0,"1"],"curve":[]}]})",
       std::unexpected(R"(invalid type: string "1", expected f32)")},
      {R"({"inks":[{"name":"a","color":[0,0,0],"curve":[{"input":0}]}]})",
       std::unexpected("missing field `output`")},
      {R"({"inks":[{"name":"a","color":[0,0,0],"curve":[[0,1,2]]}]})",
       std::unexpected("invalid length 3, expected fewer elements in array")},
      {R"({"inks":[5]})", std::unexpected("invalid type: integer `5`, expected struct DuotoneInk")},
      {R"({"inks":[],"psd_raw":[0,256]})",
       std::unexpected("invalid value: integer `256`, expected u8")},
      {R"({"inks":[],"psd_raw":"AAE="})",
       std::unexpected(R"(invalid type: string "AAE=", expected a sequence)")},
      {"[]", std::unexpected("invalid length 0, expected struct Duotone with 2 elements")},
      {"true", std::unexpected("invalid type: boolean `true`, expected struct Duotone")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read<Duotone>(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(read<DuotoneInk>("[]"),
            std::unexpected("invalid length 0, expected struct DuotoneInk with 3 elements"));
  // A number beyond the 32-bit range reads as an infinity, for the finite check to refuse.
  EXPECT_EQ(read<DuotoneInk>(R"({"name":"a","color":[1e39,-1e39,0],"curve":[]})")->color,
            (Rgb{kInf, -kInf, 0.0f}));
}

TEST(ModeExtrasJson, WalkNamesTheBadNumber) {
  Duotone d{{ink({}), ink({{0.0f, 0.0f}, {1.0f, kNaN}})}, std::vector<std::uint8_t>{7}};
  std::vector<std::string> paths;
  const auto first_bad =
      json::walk_numbers(d, [&](std::string_view path, const json::Number& n) -> std::optional<std::string> {
        paths.emplace_back(path);
        if (const float* f = std::get_if<float>(&n); f && !std::isfinite(*f))
          return std::string(path);
        return std::nullopt;
      });
  EXPECT_EQ(first_bad, "inks[1].curve[1].output");
  EXPECT_EQ(paths.front(), "inks[0].color[0]");

  const ColorTable table{{{1, 2, 3}}, 4};
  paths.clear();
  json::walk_numbers(table, [&](std::string_view path, const json::Number&) -> std::optional<std::string> {
    paths.emplace_back(path);
    return std::nullopt;
  });
  EXPECT_EQ(paths, (std::vector<std::string>{"colors[0][0]", "colors[0][1]", "colors[0][2]",
                                             "transparent"}));
}

TEST(ModeExtrasJson, RandomRecordsRoundTripThroughBothWriters) {
  std::mt19937 rng(112);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> small(0, 4);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int round = 0; round < 100; ++round) {
    ColorTable table;
    table.colors.resize(small(rng));
    for (TableRgb& rgb : table.colors)
      rgb = {std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), std::uint8_t(byte(rng))};
    if (small(rng) > 1) table.transparent = std::uint8_t(byte(rng));
    expect_round_trips(table);

    Duotone duotone;
    duotone.inks.resize(small(rng));
    for (DuotoneInk& i : duotone.inks) {
      i.name = "ink " + std::to_string(byte(rng));
      i.color = {unit(rng), unit(rng), unit(rng)};
      i.curve.resize(small(rng));
      for (CurvePoint& p : i.curve) p = {unit(rng), unit(rng)};
    }
    if (small(rng) > 1) {
      duotone.psd_raw.emplace(small(rng));
      for (std::uint8_t& b : *duotone.psd_raw) b = std::uint8_t(byte(rng));
    }
    expect_round_trips(duotone);
  }
}

}  // namespace
}  // namespace marblewick_doc::mode
