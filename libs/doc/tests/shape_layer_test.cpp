// Live shapes and shape layer content: the tagged and flattened JSON form of
// live shapes with its array form and read errors, values the builders
// clamp read as records, and equality of shape layer content.

#include "libs/base/json/define.hpp"
#include "libs/doc/shape.hpp"
#include "libs/doc/tests/vector_samples.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_doc::vector::testing {
namespace {

using marblewick_testing::json::ErrorCase;
using marblewick_testing::json::expect_errors;

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;

LiveShape rect_shape(std::array<double, 4> box, std::array<double, 4> radii) {
  return {LiveShape::Rect{box, radii}};
}
LiveShape ellipse_shape(std::array<double, 4> box) { return {LiveShape::Ellipse{box}}; }
LiveShape polygon_shape(std::array<double, 4> box, std::uint32_t sides, double star_ratio,
                        double corner_radius) {
  return {LiveShape::Polygon{box, sides, star_ratio, corner_radius}};
}
LiveShape line_shape(std::array<double, 2> from, std::array<double, 2> to, double weight) {
  return {LiveShape::Line{from, to, weight}};
}

TEST(ShapeLayerLive, GoldenTextsWriteTheKindFirst) {
  const struct {
    LiveShape shape;
    std::string_view text;
  } cases[] = {
      {rect_shape({10, 20, 200, 100}, {0, 0, 0, 0}),
       R"({"kind":"rect","rect":[10.0,20.0,200.0,100.0],"radii":[0.0,0.0,0.0,0.0]})"},
      {ellipse_shape({-1.5, 0, 10, 10}), R"({"kind":"ellipse","rect":[-1.5,0.0,10.0,10.0]})"},
      {polygon_shape({0, 0, 100, 100}, 5, 0.5, 0),
       R"({"kind":"polygon","rect":[0.0,0.0,100.0,100.0],"sides":5,"star_ratio":0.5,)"
       R"("corner_radius":0.0})"},
      {line_shape({0, 0}, {50, 50}, 2), R"({"kind":"line","from":[0.0,0.0],"to":[50.0,50.0],"weight":2.0})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compact(c.shape), c.text);
    EXPECT_EQ(read<LiveShape>(c.text), c.shape) << c.text;
    EXPECT_EQ(read<LiveShape>(pretty(c.shape)), c.shape) << c.text;
    EXPECT_EQ(json::read<LiveShape>(json::to_value(c.shape)), c.shape) << c.text;
  }
  // The value tree holds the keys in byte order.
  EXPECT_EQ(json::to_value(line_shape({0, 0}, {1, 0.1}, -3)).dump(),
            R"({"from":[0.0,0.0],"kind":"line","to":[1.0,0.1],"weight":-3.0})");
  EXPECT_EQ(LiveShape{}.value.index(), 0u);
  EXPECT_EQ(polygon_shape({}, 0, 0, 0).value.index(), 2u);
}

TEST(ShapeLayerLive, Reads) {
  const struct {
    std::string_view input;
    LiveShape expected;
  } cases[] = {
      // The corner radius may be left out; a star ratio of 1 is kept as read.
      {R"({"kind": "polygon", "rect": [0, 0, 10, 10], "sides": 6, "star_ratio": 1})",
       polygon_shape({0, 0, 10, 10}, 6, 1, 0)},
      // Keys of other kinds are ignored.
      {R"({"kind": "ellipse", "rect": [0, 0, 10, 10], "radii": [1, 1, 1, 1]})",
       ellipse_shape({0, 0, 10, 10})},
      // "kind" may stand anywhere; a repeated key (kind included) keeps its
      // later value.
      {R"({"rect": [1, 2, 3, 4], "radii": [5, 6, 7, 8], "kind": "rect"})",
       rect_shape({1, 2, 3, 4}, {5, 6, 7, 8})},
      {R"({"kind": "rect", "rect": [0, 0, 1, 1], "kind": "ellipse", "rect": [0, 0, 2, 2]})",
       ellipse_shape({0, 0, 2, 2})},
      {R"({"kind": "line", "from": [3, 3], "to": [3, 3], "weight": -3})", line_shape({3, 3}, {3, 3}, -3)},
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "sides": 4294967295, "star_ratio": -2,
           "corner_radius": 1e300})",
       polygon_shape({0, 0, 1, 1}, 4294967295u, -2, 1e300)},
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "sides": 2, "star_ratio": 0.5, "corner_radius": null, "corner_radius": 4})",
       polygon_shape({0, 0, 1, 1}, 2, 0.5, 4)},
      // The array form: the kind, then the fields in order.
      {R"(["rect", [1, 2, 3, 4], [0, 0, 0, 1]])", rect_shape({1, 2, 3, 4}, {0, 0, 0, 1})},
      {R"(["ellipse", [0, 0, 5, 5]])", ellipse_shape({0, 0, 5, 5})},
      {R"(["polygon", [0, 0, 5, 5], 500, 0.25])", polygon_shape({0, 0, 5, 5}, 500, 0.25, 0)},
      {R"(["polygon", [0, 0, 5, 5], 3, 0, 2.5])", polygon_shape({0, 0, 5, 5}, 3, 0, 2.5)},
      {R"(["line", [0, 1], [2, 3], 4])", line_shape({0, 1}, {2, 3}, 4)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read<LiveShape>(c.input), c.expected) << c.input;
  }
}

TEST(ShapeLayerLive, ReadErrors) {
  const ErrorCase cases[] = {
      {R"({"rect": [0, 0, 1, 1], "radii": [0, 0, 0, 0]})", "missing field `kind`"},
      {"{}", "missing field `kind`"},
      {R"({"kind": "square", "rect": [0, 0, 1, 1]})",
       "unknown variant `square`, expected one of `rect`, `ellipse`, `polygon`, `line`"},
      {R"({"kind": "Rect"})", "unknown variant `Rect`, expected one of `rect`, `ellipse`, `polygon`, `line`"},
      {R"({"kind": 0})", "invalid type: integer `0`, expected variant identifier"},
      // Missing fields, in the order of each kind's fields.
      {R"({"kind": "rect"})", "missing field `rect`"},
      {R"({"kind": "rect", "radii": [0, 0, 0, 0]})", "missing field `rect`"},
      {R"({"kind": "rect", "rect": [0, 0, 10, 10]})", "missing field `radii`"},
      {R"({"kind": "ellipse", "radii": [0, 0, 0, 0]})", "missing field `rect`"},
      {R"({"kind": "polygon", "sides": 3, "star_ratio": 0})", "missing field `rect`"},
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "star_ratio": 0})", "missing field `sides`"},
      {R"({"kind": "polygon", "rect": [0, 0, 10, 10], "sides": 6})", "missing field `star_ratio`"},
      {R"({"kind": "line", "to": [0, 0], "weight": 1})", "missing field `from`"},
      {R"({"kind": "line", "from": [0, 0], "weight": 1})", "missing field `to`"},
      {R"({"kind": "line", "from": [0, 0], "to": [1, 1]})", "missing field `weight`"},
      // Fixed lengths.
      {R"({"kind": "rect", "rect": [0, 0, 10], "radii": [0, 0, 0, 0]})",
       "invalid length 3, expected an array of length 4"},
      {R"({"kind": "rect", "rect": [0, 0, 10, 10, 0], "radii": [0, 0, 0, 0]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"kind": "rect", "rect": [0, 0, 10, 10], "radii": [0, 0]})",
       "invalid length 2, expected an array of length 4"},
      {R"({"kind": "line", "from": [0], "to": [1, 1], "weight": 1})",
       "invalid length 1, expected an array of length 2"},
      {R"({"kind": "line", "from": [0, 0], "to": [1, 1, 1], "weight": 1})",
       "invalid length 3, expected fewer elements in array"},
      // Whole sides within 32 bits.
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "sides": -1, "star_ratio": 0})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "sides": 4294967296, "star_ratio": 0})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "sides": 5.0, "star_ratio": 0})",
       "invalid type: floating point `5.0`, expected u32"},
      {R"({"kind": "polygon", "rect": [0, 0, 1, 1], "sides": 5, "star_ratio": "0.5"})",
       R"(invalid type: string "0.5", expected f64)"},
      {R"({"kind": "line", "from": [0, 0], "to": [1, 1], "weight": null})",
       "invalid type: null, expected f64"},
      // The array form: a missing required element.
      {R"(["rect", [0, 0, 1, 1]])", "invalid length 1, expected struct variant LiveShape::Rect with 2 elements"},
      {R"(["ellipse"])", "invalid length 0, expected struct variant LiveShape::Ellipse with 1 element"},
      {R"(["polygon", [0, 0, 1, 1], 5])",
       "invalid length 2, expected struct variant LiveShape::Polygon with 4 elements"},
      {R"(["line", [0, 0], [1, 1]])", "invalid length 2, expected struct variant LiveShape::Line with 3 elements"},
      {R"(["ellipse", [0, 0, 1, 1], 7])", "invalid length 2, expected fewer elements in array"},
      {R"(["hexagon", [0, 0, 1, 1]])",
       "unknown variant `hexagon`, expected one of `rect`, `ellipse`, `polygon`, `line`"},
      // Any other JSON type.
      {R"("square")", R"(invalid type: string "square", expected internally tagged enum LiveShape)"},
      {"7", "invalid type: integer `7`, expected internally tagged enum LiveShape"},
      {"null", "invalid type: null, expected internally tagged enum LiveShape"},
  };
  expect_errors<LiveShape>(cases);
}

TEST(ShapeLayerLive, NumberWalkFollowsTheFlattenedKeys) {
  std::vector<std::string> paths;
  const LiveShape shape = polygon_shape({0, 0, 1, std::numeric_limits<double>::infinity()}, 5, 0.5, 0);
  const auto stopped =
      json::walk_numbers(shape, [&](std::string_view p, const Number& n) -> std::optional<std::string> {
        paths.emplace_back(p);
        if (const auto* d = std::get_if<double>(&n); d && !std::isfinite(*d)) return std::string(p);
        return std::nullopt;
      });
  EXPECT_EQ(stopped, "rect[3]");
  EXPECT_EQ(paths, (std::vector<std::string>{"rect[0]", "rect[1]", "rect[2]", "rect[3]"}));
}

// Random live shapes of every kind (finite doubles of any bits) through the
// compact and indented texts and the value tree.
TEST(ShapeLayerLive, RandomShapesRoundTripThroughEveryWriter) {
  std::mt19937_64 rng(99);
  auto number = [&] {
    for (;;) {
      const double d = std::bit_cast<double>(rng());
      if (std::isfinite(d)) return d;
    }
  };
  auto box = [&] { return std::array<double, 4>{number(), number(), number(), number()}; };
  for (int i = 0; i < 200; ++i) {
    LiveShape shape;
    switch (rng() % 4) {
      case 0: shape = rect_shape(box(), box()); break;
      case 1: shape = ellipse_shape(box()); break;
      case 2: shape = polygon_shape(box(), static_cast<std::uint32_t>(rng()), number(), number()); break;
      default: shape = line_shape({number(), number()}, {number(), number()}, number()); break;
    }
    ASSERT_EQ(read<LiveShape>(compact(shape)), shape) << compact(shape);
    ASSERT_EQ(read<LiveShape>(pretty(shape)), shape) << compact(shape);
    ASSERT_EQ(json::read<LiveShape>(json::to_value(shape)), shape) << compact(shape);
  }
}

// The native manifest nests the optional records of a shape layer; null
// stands for none. Its entry points are instantiated at the end of this file.
struct ManifestStandIn {
  std::optional<Fill> fill;
  std::optional<ShapeStroke> stroke;
  std::optional<LiveShape> live;

  friend bool operator==(const ManifestStandIn&, const ManifestStandIn&) = default;

  static constexpr std::string_view json_name = "ManifestStandIn";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::optional("fill", &ManifestStandIn::fill),
        json::optional("stroke", &ManifestStandIn::stroke),
        json::optional("live", &ManifestStandIn::live),
    };
  }
};

TEST(ShapeLayerLive, AbsentStrokeAndLiveShapeAreNull) {
  const ManifestStandIn none{};
  const std::string text = compact(none);
  EXPECT_EQ(text, R"({"fill":null,"stroke":null,"live":null})");
  EXPECT_EQ(json::read_text<ManifestStandIn>(text), none);
  const ManifestStandIn some{Fill{}, ShapeStroke{}, ellipse_shape({0, 0, 4, 4})};
  EXPECT_EQ(json::read_text<ManifestStandIn>(pretty(some)), some);
}

ShapeLayer sample_layer() {
  ShapeLayer layer;
  layer.path = sample_path();
  layer.fill = Fill{};
  layer.stroke = ShapeStroke{};
  layer.live = rect_shape({0, 0, 100, 80}, {4, 4, 4, 4});
  layer.density = 0.5f;
  layer.feather = 1.5f;
  return layer;
}

TEST(ShapeLayerRecord, DefaultsAndValidEdgeRecords) {
  const ShapeLayer layer;
  EXPECT_TRUE(layer.path.subpaths.empty());
  EXPECT_FALSE(layer.fill || layer.stroke || layer.live || layer.cache || layer.psd_raw);
  EXPECT_EQ(layer.density, 1.0f);
  EXPECT_EQ(layer.feather, 0.0f);
  // Neither fill nor a visible stroke is still a record like any other.
  ShapeLayer bare = sample_layer();
  bare.fill.reset();
  bare.stroke->width = 0.0f;
  EXPECT_TRUE(bare.stroke->validate().has_value());
  EXPECT_EQ(ShapeLayer(bare), bare);
}

TEST(ShapeLayerRecord, EqualityComparesEveryField) {
  const PixelFormat rgba{ColorMode::Rgb, SampleType::U8, true};
  const float red[] = {1.0f, 0.0f, 0.0f, 1.0f};
  ShapeLayer base = sample_layer();
  base.cache = marblewick_raster::Surface::with_default(rgba, red);
  base.psd_raw = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});

  const ShapeLayer copy = base;
  EXPECT_EQ(copy, base);
  EXPECT_EQ(copy.psd_raw.get(), base.psd_raw.get());  // shared, not copied

  const struct {
    const char* name;
    void (*change)(ShapeLayer&);
    bool equal;
  } cases[] = {
      {"path", [](ShapeLayer& l) { l.path.inverted = !l.path.inverted; }, false},
      {"fill", [](ShapeLayer& l) { l.fill.reset(); }, false},
      {"stroke", [](ShapeLayer& l) { l.stroke->dashes = {1.0f}; }, false},
      {"live", [](ShapeLayer& l) { l.live = ellipse_shape({0, 0, 100, 80}); }, false},
      {"live none", [](ShapeLayer& l) { l.live.reset(); }, false},
      {"density", [](ShapeLayer& l) { l.density = 1.0f; }, false},
      {"feather", [](ShapeLayer& l) { l.feather = std::numeric_limits<float>::quiet_NaN(); }, false},
      {"cache none", [](ShapeLayer& l) { l.cache.reset(); }, false},
      {"cache pixels",
       [](ShapeLayer& l) {
         const float other[] = {0.0f, 0.0f, 1.0f, 1.0f};
         l.cache = marblewick_raster::Surface::with_default(l.cache->format(), other);
       },
       false},
      {"psd none", [](ShapeLayer& l) { l.psd_raw.reset(); }, false},
      {"psd other bytes",
       [](ShapeLayer& l) {
         l.psd_raw = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 4});
       },
       false},
      {"psd same bytes, other buffer",
       [](ShapeLayer& l) {
         l.psd_raw = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
       },
       true},
      {"cache same pixels, other surface",
       [](ShapeLayer& l) {
         const float same[] = {1.0f, 0.0f, 0.0f, 1.0f};
         l.cache = marblewick_raster::Surface::with_default(l.cache->format(), same);
       },
       true},
  };
  for (const auto& c : cases) {
    ShapeLayer changed = base;
    c.change(changed);
    EXPECT_EQ(changed == base, c.equal) << c.name;
  }
}

}  // namespace
}  // namespace marblewick_doc::vector::testing

MW_JSON_ENTRY_POINTS(marblewick_doc::vector::testing::ManifestStandIn);
