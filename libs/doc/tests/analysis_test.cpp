// Measurement data and notes: defaults of missing keys, the default scale,
// the JSON forms and their errors.

#include "libs/doc/analysis.hpp"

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

namespace marblewick_doc::analysis {
namespace {

namespace json = marblewick_base::json;

const Color kRed{ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f};
const Color kPaleYellow{ColorMode::Rgb, {1.0f, 1.0f, 0.51f, 0.0f}, 1.0f};

using marblewick_testing::json::compact;
using marblewick_testing::json::ErrorCase;
using marblewick_testing::json::expect_errors;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;

TEST(AnalysisScale, OnlyTheExactDefaultIsDefault) {
  struct Case {
    MeasurementScale scale;
    bool is_default;
  };
  const Case cases[] = {
      {{}, true},
      {{1.0, 1.0, "pixels"}, true},
      {{2.0, 2.0, "pixels"}, false},  // the same ratio
      {{1.0, 1.0, "Pixels"}, false},
      {{1.0, 1.0, "px"}, false},
      {{1.0, 1.0, "pixels "}, false},
      {{1.0, 1.0000000000000002, "pixels"}, false},
      {{std::numeric_limits<double>::quiet_NaN(), 1.0, "pixels"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.scale.is_default(), c.is_default) << c.scale.pixel_length << " " << c.scale.units;
  }
}

TEST(AnalysisDefaults, NewRecordsAndMissingKeys) {
  const Measurement m = read<Measurement>("{}").value();
  EXPECT_EQ(m, Measurement{});
  EXPECT_TRUE(m.scale.is_default());
  EXPECT_TRUE(m.count_groups.empty());
  EXPECT_EQ(m.active_count_group, 0u);
  EXPECT_EQ(m.ruler, std::nullopt);

  const CountGroup g = read<CountGroup>("{}").value();
  EXPECT_EQ(g.name, "Count Group 1");
  EXPECT_EQ(g.color, kRed);
  EXPECT_EQ(g.marker_size, 1u);
  EXPECT_EQ(g.label_size, 8u);
  EXPECT_TRUE(g.visible);
  EXPECT_TRUE(g.points.empty());
  EXPECT_EQ(g, CountGroup{});

  const Note n = read<Note>(R"({"text": "check"})").value();
  EXPECT_FALSE(n.open);
  EXPECT_EQ(n.color, kPaleYellow);
  EXPECT_EQ(n.text, "check");
  EXPECT_EQ(n.popup, (std::array<double, 4>{0.0, 0.0, 0.0, 0.0}));

  EXPECT_EQ(read<MeasurementScale>("{}").value(), MeasurementScale{});
  // Keys of other names are ignored.
  EXPECT_EQ(read<Note>(R"({"colour": 5, "Open": true})").value(), Note{});
  EXPECT_EQ(read<Measurement>(R"({"Scale": 5, "rulers": []})").value(), Measurement{});
  EXPECT_EQ(read<MeasurementScale>(R"({"units": "mm"})").value(), (MeasurementScale{1.0, 1.0, "mm"}));
}

TEST(AnalysisJson, GoldenTexts) {
  EXPECT_EQ(compact(Measurement{}),
            R"({"scale":{"pixel_length":1.0,"logical_length":1.0,"units":"pixels"},)"
            R"("count_groups":[],"active_count_group":0,"ruler":null})");
  EXPECT_EQ(compact(CountGroup{}),
            R"({"name":"Count Group 1","color":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0},)"
            R"("marker_size":1,"label_size":8,"visible":true,"points":[]})");
  EXPECT_EQ(compact(Note{}),
            R"({"author":"","color":{"mode":"Rgb","c":[1.0,1.0,0.51,0.0],"alpha":1.0},"text":"",)"
            R"("position":[0.0,0.0],"popup":[0.0,0.0,0.0,0.0],"open":false,"modified":""})");
  EXPECT_EQ(json::to_value(Note{}).dump(),
            R"({"author":"","color":{"alpha":1.0,"c":[1.0,1.0,0.5099999904632568,0.0],"mode":"Rgb"},)"
            R"("modified":"","open":false,"popup":[0.0,0.0,0.0,0.0],"position":[0.0,0.0],"text":""})");

  Measurement m;
  m.scale = {10.0, 2.5, "mm"};
  CountGroup g;
  g.name = "Cells";
  g.points = {{1.5, 2.0}, {-3.0, 4.25}};
  m.count_groups = {g};
  m.active_count_group = 5;  // beyond the list: kept as it is
  m.ruler = Ruler{{0.0, 0.0}, {10.0, 0.5}, std::nullopt};
  EXPECT_EQ(compact(m),
            R"({"scale":{"pixel_length":10.0,"logical_length":2.5,"units":"mm"},"count_groups":[)"
            R"({"name":"Cells","color":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0},)"
            R"("marker_size":1,"label_size":8,"visible":true,"points":[[1.5,2.0],[-3.0,4.25]]}],)"
            R"("active_count_group":5,"ruler":{"start":[0.0,0.0],"end":[10.0,0.5],"protractor":null}})");
  EXPECT_EQ(read<Measurement>(compact(m)).value(), m);

  Note n;
  n.author = "Ana";
  n.text = "line 1\nline 2";
  n.position = {12.0, 34.5};
  n.popup = {10.0, 20.0, 210.0, 120.0};
  n.open = true;
  n.modified = "2024-05-01T10:00:00Z";
  EXPECT_EQ(compact(std::vector<Note>{n}),
            R"([{"author":"Ana","color":{"mode":"Rgb","c":[1.0,1.0,0.51,0.0],"alpha":1.0},)"
            R"("text":"line 1\nline 2","position":[12.0,34.5],"popup":[10.0,20.0,210.0,120.0],)"
            R"("open":true,"modified":"2024-05-01T10:00:00Z"}])");
}

TEST(AnalysisJson, RulerKeysAndArrayForms) {
  const Ruler plain{{1.0, 2.0}, {3.0, 4.0}, std::nullopt};
  const Ruler arms{{1.0, 2.0}, {3.0, 4.0}, std::pair{5.0, -6.0}};
  struct Case {
    std::string_view text;
    Ruler expected;
  };
  const Case cases[] = {
      {R"({"start":[1,2],"end":[3,4]})", plain},
      {R"({"end":[3,4],"start":[1,2],"protractor":null})", plain},
      {R"({"start":[1,2],"end":[3,4],"protractor":[5,-6]})", arms},
      {R"([[1,2],[3,4]])", plain},
      {R"([[1,2],[3,4],[5,-6.0]])", arms},
  };
  for (const Case& c : cases) {
    const auto r = read<Ruler>(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(*r, c.expected) << c.text;
  }
  EXPECT_EQ(read<MeasurementScale>(R"([2.0])").value(), (MeasurementScale{2.0, 1.0, "pixels"}));
  EXPECT_EQ(read<Measurement>(R"([])").value(), Measurement{});
  EXPECT_EQ(read<Measurement>(R"([[3, 4, "cm"], [], 2, [[0, 0], [1, 1]]])").value(),
            (Measurement{{3.0, 4.0, "cm"}, {}, 2, Ruler{{0.0, 0.0}, {1.0, 1.0}, std::nullopt}}));
  EXPECT_EQ(read<CountGroup>(R"(["A", {"mode":"Rgb","c":[0,0,1,0],"alpha":1}, 10])").value(),
            (CountGroup{"A", {ColorMode::Rgb, {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f}, 10, 8, true, {}}));
  Note n;
  n.author = "me";
  n.open = true;
  EXPECT_EQ(read<Note>(R"(["me", [ "Rgb", [1, 1, 0.51, 0], 1 ], "", [0, 0], [0, 0, 0, 0], true])").value(), n);
}

TEST(AnalysisJson, ReadErrors) {
  const ErrorCase rulers[] = {
      {R"({"start":[0,0]})", "missing field `end`"},
      {R"({"end":[0,0]})", "missing field `start`"},
      {R"([[0,0]])", "invalid length 1, expected struct Ruler with 3 elements"},
      {R"([[0,0],[1,1],null,5])", "invalid length 4, expected fewer elements in array"},
      {R"({"start":[0],"end":[1,1]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"start":[0,0,0],"end":[1,1]})", "invalid length 3, expected fewer elements in array"},
      {R"({"start":{"x":0,"y":0},"end":[1,1]})", "invalid type: map, expected a tuple of size 2"},
      {R"({"start":[0,0],"end":[1,1],"protractor":[true,1]})", "invalid type: boolean `true`, expected f64"},
      {R"("ruler")", "invalid type: string \"ruler\", expected struct Ruler"},
  };
  expect_errors<Ruler>(rulers);
  const ErrorCase measurements[] = {
      {R"(5)", "invalid type: integer `5`, expected struct Measurement"},
      {R"({"scale":"pixels"})", "invalid type: string \"pixels\", expected struct MeasurementScale"},
      {R"({"scale":{"units":5}})", "invalid type: integer `5`, expected a string"},
      {R"({"count_groups":[true]})", "invalid type: boolean `true`, expected struct CountGroup"},
      {R"({"count_groups":[{"marker_size":-1}]})", "invalid value: integer `-1`, expected u32"},
      {R"({"count_groups":[{"points":[[0,0],[1]]}]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"count_groups":[{"color":{"mode":"Rgb","c":[1,1,1,1]}}]})", "missing field `alpha`"},
      {R"({"active_count_group":1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"active_count_group":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"ruler":{"start":[0,0]}})", "missing field `end`"},
      {R"([{}, [], 0, null, 1])", "invalid length 5, expected fewer elements in array"},
  };
  expect_errors<Measurement>(measurements);
  const ErrorCase notes[] = {
      {R"({})", "invalid type: map, expected a sequence"},
      {R"([7])", "invalid type: integer `7`, expected struct Note"},
      {R"([{"popup":[0,0,0]}])", "invalid length 3, expected an array of length 4"},
      {R"([{"open":"no"}])", "invalid type: string \"no\", expected a boolean"},
      {R"([{"color":{"mode":"RGB","c":[1,1,1,1],"alpha":1}}])",
       "unknown variant `RGB`, expected one of `Bitmap`, `Grayscale`, `Indexed`, `Rgb`, `Cmyk`, `Lab`, "
       "`Multichannel`, `Duotone`"},
  };
  expect_errors<std::vector<Note>>(notes);
}

TEST(AnalysisJson, RoundTripsThroughBothWriters) {
  Measurement m;
  m.scale = {0.1, 1e-9, "µm"};
  CountGroup a;
  a.points = {{0.1, 0.2}, {1e300, -0.0}};
  CountGroup b{"B", {ColorMode::Lab, {0.5f, 0.25f, 0.75f, 0.0f}, 0.5f}, 10, 72, false, {}};
  m.count_groups = {a, b};
  m.active_count_group = 99;
  m.ruler = Ruler{{-1.5, 2.5}, {100.0, 200.0}, std::pair{0.1, 0.3}};
  for (const std::string& text : {compact(m), pretty(m), json::to_value(m).dump()}) {
    const auto back = read<Measurement>(text);
    ASSERT_TRUE(back) << text << ": " << back.error();
    EXPECT_EQ(*back, m) << text;
  }
  std::vector<Note> notes(2);
  notes[1].author = "Zoë";
  notes[1].color.alpha = 0.3f;
  notes[1].popup = {1.0, 2.0, 3.0, 4.0};
  for (const std::string& text : {compact(notes), json::to_value(notes).dump()}) {
    EXPECT_EQ(read<std::vector<Note>>(text).value(), notes) << text;
  }
}

TEST(AnalysisJson, NumberWalkNamesKeyPaths) {
  Measurement m;
  CountGroup g;
  g.points = {{1.0, 2.0}, {3.0, std::numeric_limits<double>::quiet_NaN()}};
  m.count_groups = {g};
  m.ruler = Ruler{{0.0, 0.0}, {1.0, 1.0}, std::pair{2.0, std::numeric_limits<double>::infinity()}};
  std::vector<std::string> bad;
  json::walk_numbers(m, [&](std::string_view path, const json::Number& n) -> std::optional<std::string> {
    const bool finite = std::visit([](auto v) { return std::isfinite(static_cast<double>(v)); }, n);
    if (!finite) bad.emplace_back(path);
    return std::nullopt;
  });
  EXPECT_EQ(bad, (std::vector<std::string>{"count_groups[0].points[1][1]", "ruler.protractor[1]"}));

  Note n;
  n.color.c[2] = std::numeric_limits<float>::infinity();
  EXPECT_EQ(json::walk_numbers(std::vector<Note>{Note{}, n},
                               [&](std::string_view path, const json::Number& num) -> std::optional<std::string> {
                                 const auto* f = std::get_if<float>(&num);
                                 if (f && !std::isfinite(*f)) return std::string(path);
                                 return std::nullopt;
                               }),
            "[1].color.c[2]");
}

using marblewick_doc::testing::random_double;

float random_float(std::mt19937_64& rng) {
  for (;;) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (std::isfinite(f)) return f;
  }
}

TEST(AnalysisJson, RandomRecordsRoundTrip) {
  std::mt19937_64 rng(31);
  const auto pair = [&] { return PointPair{random_double(rng), random_double(rng)}; };
  const auto color = [&] {
    return Color{static_cast<ColorMode>(rng() % 8),
                 {random_float(rng), random_float(rng), random_float(rng), random_float(rng)},
                 random_float(rng)};
  };
  for (int round = 0; round < 200; ++round) {
    Measurement m;
    m.scale = {random_double(rng), random_double(rng), rng() % 2 ? "pixels" : "\u00b5m"};
    for (auto n = rng() % 3; n > 0; --n) {
      CountGroup g{std::to_string(rng()), color(), static_cast<std::uint32_t>(rng()),
                   static_cast<std::uint32_t>(rng()), rng() % 2 == 0, {}};
      for (auto k = rng() % 4; k > 0; --k) g.points.push_back(pair());
      m.count_groups.push_back(std::move(g));
    }
    m.active_count_group = rng();
    if (rng() % 2) m.ruler = Ruler{pair(), pair(), rng() % 2 ? std::optional(pair()) : std::nullopt};
    std::vector<Note> notes(rng() % 3);
    for (Note& note : notes) {
      note = {std::to_string(rng()), color(), "t\n", pair(),
              {random_double(rng), random_double(rng), random_double(rng), random_double(rng)},
              rng() % 2 == 0, std::to_string(rng())};
    }
    for (const std::string& text : {compact(m), json::to_value(m).dump()}) {
      ASSERT_EQ(read<Measurement>(text).value(), m) << text;
    }
    for (const std::string& text : {compact(notes), json::to_value(notes).dump()}) {
      ASSERT_EQ(read<std::vector<Note>>(text).value(), notes) << text;
    }
  }
}

}  // namespace
}  // namespace marblewick_doc::analysis
