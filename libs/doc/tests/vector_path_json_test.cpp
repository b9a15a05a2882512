// The JSON form of paths: exact written texts in both layouts and as a value
// tree, reading with defaults, array forms and exact error texts, the number
// walk behind the finite check, and round trips of random paths.

#include "libs/doc/tests/vector_samples.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace marblewick_doc::vector::testing {
namespace {

using marblewick_testing::json::ErrorCase;

constexpr std::string_view kSampleCompact =
    R"({"subpaths":[)"
    R"({"closed":true,"knots":[)"
    R"({"anchor":{"x":0.0,"y":0.0},"in_ctrl":{"x":0.0,"y":0.0},"out_ctrl":{"x":0.0,"y":0.0},"smooth":false},)"
    R"({"anchor":{"x":100.0,"y":0.0},"in_ctrl":{"x":100.0,"y":0.0},"out_ctrl":{"x":100.0,"y":0.0},"smooth":false},)"
    R"({"anchor":{"x":50.0,"y":80.0},"in_ctrl":{"x":50.0,"y":80.0},"out_ctrl":{"x":50.0,"y":80.0},"smooth":false}],)"
    R"("op":"Combine"},)"
    R"({"closed":false,"knots":[)"
    R"({"anchor":{"x":10.0,"y":20.0},"in_ctrl":{"x":5.0,"y":20.0},"out_ctrl":{"x":15.5,"y":20.0},"smooth":true},)"
    R"({"anchor":{"x":30.0,"y":40.0},"in_ctrl":{"x":25.0,"y":40.0},"out_ctrl":{"x":35.0,"y":40.0},"smooth":false}],)"
    R"("op":"Subtract"}],)"
    R"("fill_rule":"EvenOdd","inverted":true})";

TEST(VectorPathJson, WritesKeysInTheirOrderWithNumbersAsSixtyFourBitFloats) {
  EXPECT_EQ(compact(sample_path()), kSampleCompact);
}

TEST(VectorPathJson, PrettyLayout) {
  const Path path{{Subpath{{corner(0.1, -2)}, true, PathOp::Join}}, FillRule::NonZero, false};
  EXPECT_EQ(pretty(path), R"({
  "subpaths": [
    {
      "closed": true,
      "knots": [
        {
          "anchor": {
            "x": 0.1,
            "y": -2.0
          },
          "in_ctrl": {
            "x": 0.1,
            "y": -2.0
          },
          "out_ctrl": {
            "x": 0.1,
            "y": -2.0
          },
          "smooth": false
        }
      ],
      "op": "Join"
    }
  ],
  "fill_rule": "NonZero",
  "inverted": false
})");
  EXPECT_EQ(pretty(Path{}), R"({
  "subpaths": [],
  "fill_rule": "NonZero",
  "inverted": false
})");
}

TEST(VectorPathJson, NumberTextsAndNonFiniteCoordinates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Knot k = knot({0.1, -0.0}, {1e-7, 1e16}, {nan, -inf});
  EXPECT_EQ(compact(k),
            R"({"anchor":{"x":0.1,"y":-0.0},"in_ctrl":{"x":1e-7,"y":1e16},)"
            R"("out_ctrl":{"x":null,"y":null},"smooth":false})");
}

TEST(VectorPathJson, ValueTreeHoldsKeysInByteOrder) {
  const Path path{{Subpath{{knot({1.5, 2}, {0.1, 0}, {0, 0}, true)}, false, PathOp::Intersect}},
                  FillRule::EvenOdd, false};
  EXPECT_EQ(json::to_value(path).dump(),
            R"({"fill_rule":"EvenOdd","inverted":false,"subpaths":[{"closed":false,"knots":[)"
            R"({"anchor":{"x":1.5,"y":2.0},"in_ctrl":{"x":0.1,"y":0.0},"out_ctrl":{"x":0.0,"y":0.0},)"
            R"("smooth":true}],"op":"Intersect"}]})");
}

TEST(VectorPathJson, EnumerationNames) {
  const std::pair<PathOp, const char*> ops[] = {{PathOp::Combine, "\"Combine\""},
                                                {PathOp::Subtract, "\"Subtract\""},
                                                {PathOp::Intersect, "\"Intersect\""},
                                                {PathOp::Exclude, "\"Exclude\""},
                                                {PathOp::Join, "\"Join\""}};
  for (const auto& [op, text] : ops) {
    EXPECT_EQ(compact(op), text);
    EXPECT_EQ(read<PathOp>(text), op);
  }
  EXPECT_EQ(compact(FillRule::NonZero), "\"NonZero\"");
  EXPECT_EQ(compact(FillRule::EvenOdd), "\"EvenOdd\"");
  EXPECT_EQ(read<FillRule>(R"({"EvenOdd": null})"), FillRule::EvenOdd);
  EXPECT_EQ(read<PathOp>(R"({"Exclude": null})"), PathOp::Exclude);
}

TEST(VectorPathJson, ReadsWithDefaults) {
  struct Case {
    std::string input;
    Path expected;
  };
  const Subpath closed_empty{{}, true, PathOp::Combine};
  const Case cases[] = {
      {R"({"subpaths": []})", Path{{}, FillRule::NonZero, false}},
      {R"({"inverted": true, "subpaths": [], "fill_rule": "EvenOdd"})",
       Path{{}, FillRule::EvenOdd, true}},
      {R"({"subpaths": [{"closed": true, "knots": []}]})", Path{{closed_empty}, FillRule::NonZero, false}},
      {R"({"subpaths": [{"knots": [{"anchor": {"x": 1, "y": 2}, "in_ctrl": {"y": 4, "x": 3},
          "out_ctrl": {"x": 5.5, "y": -6}}], "closed": false}]})",
       Path{{Subpath{{knot({1, 2}, {3, 4}, {5.5, -6})}, false, PathOp::Combine}}, FillRule::NonZero,
             false}},
      // Unknown keys anywhere are ignored.
      {R"({"subpaths": [{"closed": true, "knots": [], "name": "x"}], "invert": true, "rule": 1})",
       Path{{closed_empty}, FillRule::NonZero, false}},
      // A key given twice counts with its later value.
      {R"({"subpaths": [], "inverted": true, "inverted": false, "fill_rule": "EvenOdd"})",
       Path{{}, FillRule::EvenOdd, false}},
      // Array forms at every level, trailing defaults left off.
      {R"([[]])", Path{{}, FillRule::NonZero, false}},
      {R"([[], "EvenOdd"])", Path{{}, FillRule::EvenOdd, false}},
      {R"([[[true, [[[1, 2], [3, 4], [5, 6]], [[7, 8], [7, 8], [7, 8], true]], "Exclude"]],
          "NonZero", true])",
       Path{{Subpath{{knot({1, 2}, {3, 4}, {5, 6}), knot({7, 8}, {7, 8}, {7, 8}, true)}, true,
                     PathOp::Exclude}},
            FillRule::NonZero, true}},
      {R"({"subpaths": [[false, []]]})", Path{{Subpath{{}, false, PathOp::Combine}}, FillRule::NonZero, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read<Path>(c.input), c.expected) << c.input;
  }
}

TEST(VectorPathJson, ReadErrors) {
  const ErrorCase cases[] = {
      // Path
      {"{}", "missing field `subpaths`"},
      {R"({"fill_rule": "NonZero", "inverted": false})", "missing field `subpaths`"},
      {"null", "invalid type: null, expected struct Path"},
      {R"("path")", R"(invalid type: string "path", expected struct Path)"},
      {"[]", "invalid length 0, expected struct Path with 3 elements"},
      {R"([[], "NonZero", false, 1])", "invalid length 4, expected fewer elements in array"},
      {R"({"subpaths": {}})", "invalid type: map, expected a sequence"},
      {R"({"subpaths": null})", "invalid type: null, expected a sequence"},
      {R"({"subpaths": [], "inverted": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"subpaths": [], "fill_rule": "Winding"})",
       "unknown variant `Winding`, expected `NonZero` or `EvenOdd`"},
      {R"({"subpaths": [], "fill_rule": "nonzero"})",
       "unknown variant `nonzero`, expected `NonZero` or `EvenOdd`"},
      {R"({"subpaths": [], "fill_rule": 0})", "invalid type: integer `0`, expected string or map"},
      {R"({"subpaths": [], "fill_rule": {"EvenOdd": 1}})", "invalid type: integer `1`, expected unit"},
      // Subpath: "closed" is reported before "knots".
      {R"({"subpaths": [{}]})", "missing field `closed`"},
      {R"({"subpaths": [{"knots": []}]})", "missing field `closed`"},
      {R"({"subpaths": [{"closed": false, "op": "Join"}]})", "missing field `knots`"},
      {R"({"subpaths": [{"closed": true, "knots": [], "op": "Union"}]})",
       "unknown variant `Union`, expected one of `Combine`, `Subtract`, `Intersect`, `Exclude`, `Join`"},
      {R"({"subpaths": [5]})", "invalid type: integer `5`, expected struct Subpath"},
      {R"({"subpaths": [[true]]})", "invalid length 1, expected struct Subpath with 3 elements"},
      {R"({"subpaths": [[true, [], "Join", 0]]})", "invalid length 4, expected fewer elements in array"},
      {R"({"subpaths": [{"closed": "yes", "knots": []}]})",
       R"(invalid type: string "yes", expected a boolean)"},
      // Knot
      {R"({"subpaths": [{"closed": true, "knots": [{"anchor": {"x": 0, "y": 0}, "in_ctrl": {"x": 0, "y": 0}}]}]})",
       "missing field `out_ctrl`"},
      {R"({"subpaths": [{"closed": true, "knots": [{"smooth": true}]}]})", "missing field `anchor`"},
      {R"({"subpaths": [{"closed": true, "knots": ["k"]}]})",
       R"(invalid type: string "k", expected struct Knot)"},
      {R"({"subpaths": [{"closed": true, "knots": [[[0, 0], [0, 0]]]}]})",
       "invalid length 2, expected struct Knot with 4 elements"},
      {R"({"subpaths": [{"closed": true, "knots": [[[0, 0], [0, 0], [0, 0], false, 1]]}]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"subpaths": [{"closed": true, "knots": [)"
       R"({"anchor": {"x": 0, "y": 0}, "in_ctrl": {"x": 0, "y": 0}, "out_ctrl": {"x": 0, "y": 0}},)"
       R"({"anchor": {"x": 0}, "in_ctrl": {"x": 0, "y": 0}, "out_ctrl": {"x": 0, "y": 0}}]}]})",
       "missing field `y`"},
      // Point
      {R"({"subpaths": [{"closed": true, "knots": [{"anchor": {"x": "1", "y": 0}, "in_ctrl": {"x": 0, "y": 0}, "out_ctrl": {"x": 0, "y": 0}}]}]})",
       R"(invalid type: string "1", expected f64)"},
      {R"({"subpaths": [{"closed": true, "knots": [{"anchor": {"x": null, "y": 0}, "in_ctrl": {"x": 0, "y": 0}, "out_ctrl": {"x": 0, "y": 0}}]}]})",
       "invalid type: null, expected f64"},
      {R"({"subpaths": [{"closed": true, "knots": [{"anchor": 3, "in_ctrl": {"x": 0, "y": 0}, "out_ctrl": {"x": 0, "y": 0}}]}]})",
       "invalid type: integer `3`, expected struct Point"},
      {R"({"subpaths": [{"closed": true, "knots": [{"anchor": [1], "in_ctrl": {"x": 0, "y": 0}, "out_ctrl": {"x": 0, "y": 0}}]}]})",
       "invalid length 1, expected struct Point with 2 elements"},
  };
  marblewick_testing::json::expect_errors<Path>(cases);
}

TEST(VectorPathJson, RecordsReadOnTheirOwn) {
  EXPECT_EQ(read<Subpath>(R"({"closed": true, "knots": []})"), (Subpath{{}, true, PathOp::Combine}));
  EXPECT_EQ(read<Knot>(R"([[1, 2], [3, 4], [5, 6]])"), knot({1, 2}, {3, 4}, {5, 6}));
  EXPECT_EQ(error_of<Subpath>("1.5"), "invalid type: floating point `1.5`, expected struct Subpath");
  EXPECT_EQ(error_of<Knot>("true"), "invalid type: boolean `true`, expected struct Knot");
  EXPECT_EQ(error_of<PathOp>(R"("Union")"),
            "unknown variant `Union`, expected one of `Combine`, `Subtract`, `Intersect`, `Exclude`, `Join`");
}

// Every number visited, in order, with its path.
template <typename T>
std::vector<std::string> walked_paths(const T& value) {
  std::vector<std::string> paths;
  json::walk_numbers(value, [&](std::string_view path, const Number&) -> std::optional<std::string> {
    paths.emplace_back(path);
    return std::nullopt;
  });
  return paths;
}

// The path of the first non-finite number, as the manifest's check names it.
template <typename T>
std::optional<std::string> first_non_finite(const T& value) {
  return json::walk_numbers(value, [](std::string_view path, const Number& n) -> std::optional<std::string> {
    const double v = std::visit([](auto x) { return static_cast<double>(x); }, n);
    if (std::isfinite(v)) return std::nullopt;
    return std::string(path);
  });
}

TEST(VectorPathJson, NumberWalkVisitsKeysInWrittenOrder) {
  const Path path{{Subpath{{knot({1, 2}, {3, 4}, {5, 6}, true)}, true, PathOp::Combine}},
                  FillRule::NonZero, false};
  const std::vector<std::string> expected{
      "subpaths[0].knots[0].anchor.x",   "subpaths[0].knots[0].anchor.y",
      "subpaths[0].knots[0].in_ctrl.x",  "subpaths[0].knots[0].in_ctrl.y",
      "subpaths[0].knots[0].out_ctrl.x", "subpaths[0].knots[0].out_ctrl.y",
  };
  EXPECT_EQ(walked_paths(path), expected);
  EXPECT_TRUE(walked_paths(Path{}).empty());
}

TEST(VectorPathJson, FiniteCheckNamesTheFirstBadNumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Path path{{Subpath{{corner(0, 0)}, false, PathOp::Combine},
             Subpath{{corner(1, 1), corner(2, 2), corner(3, 3)}, true, PathOp::Join}},
            FillRule::NonZero, false};
  EXPECT_EQ(first_non_finite(path), std::nullopt);

  path.subpaths[1].knots[2].out_ctrl.y = nan;
  EXPECT_EQ(first_non_finite(path), "subpaths[1].knots[2].out_ctrl.y");
  path.subpaths[1].knots[2].anchor.x = -inf;  // earlier in written order
  EXPECT_EQ(first_non_finite(path), "subpaths[1].knots[2].anchor.x");
  path.subpaths[0].knots[0].in_ctrl.y = inf;
  EXPECT_EQ(first_non_finite(path), "subpaths[0].knots[0].in_ctrl.y");
  EXPECT_EQ(first_non_finite(path.subpaths[1]), "knots[2].anchor.x");
}

// ---- round trips ----

double random_coordinate(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0: return double(std::int64_t(rng() % 20001) - 10000);  // whole pixels
    case 1: return double(std::int64_t(rng() % 2000001) - 1000000) / 1000.0;
    case 2: return rng() % 2 ? -0.0 : 0.0;
    default: {
      // Any finite bit pattern: tiny, huge and subnormal numbers.
      double d;
      do d = std::bit_cast<double>(rng()); while (!std::isfinite(d));
      return d;
    }
  }
}

Path random_path(std::mt19937_64& rng) {
  auto point = [&] { return Point{random_coordinate(rng), random_coordinate(rng)}; };
  Path path;
  path.fill_rule = FillRule(rng() % 2);
  path.inverted = rng() % 2;
  path.subpaths.resize(rng() % 4);
  for (Subpath& subpath : path.subpaths) {
    subpath.closed = rng() % 2;
    subpath.op = PathOp(rng() % 5);
    subpath.knots.resize(rng() % 5);
    for (Knot& k : subpath.knots) k = knot(point(), point(), point(), rng() % 2);
  }
  return path;
}

TEST(VectorPathJson, RandomPathsComeBackEqualThroughBothWritersAndTheValueTree) {
  std::mt19937_64 rng(20240517);
  for (int i = 0; i < 300; ++i) {
    const Path path = random_path(rng);
    marblewick_testing::json::expect_round_trips(path);
  }
}

}  // namespace
}  // namespace marblewick_doc::vector::testing
