#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"

#include "libs/base/tests/json_test_records.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace marblewick_base::json::test_records {
namespace {

using nlohmann::json;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The callback the finite-number check will give: the path of the first
// float that is NaN or infinite.
std::optional<std::string> first_non_finite(std::string_view path, const Number& n) {
  if (is_finite(n)) return std::nullopt;
  return std::string(path);
}

template <typename T>
std::optional<std::string> check(const T& value) {
  return walk_numbers(value, first_non_finite);
}

Layer plain_layer(std::string name) {
  Layer layer;
  layer.name = std::move(name);
  return layer;
}

Manifest four_layers() {
  Manifest m;
  m.document.width = 100;
  for (int i = 0; i < 4; ++i) m.document.layers.push_back(plain_layer("L" + std::to_string(i)));
  return m;
}

TEST(JsonWalk, AllFiniteReportsNothing) {
  EXPECT_EQ(check(four_layers()), std::nullopt);
  EXPECT_EQ(check(Manifest{}), std::nullopt);
}

TEST(JsonWalk, FirstNonFiniteNumberByPath) {
  struct Case {
    const char* what;
    void (*spoil)(Manifest&);
    const char* path;
  };
  const Case cases[] = {
      {"root field", [](Manifest& m) { m.document.resolution_dpi = kInf; }, "document.resolution_dpi"},
      {"third layer, a later one not visited",
       [](Manifest& m) {
         m.document.layers[2].opacity = kNaN;
         m.document.layers[3].opacity = kNaN;
       },
       "document.layers[2].opacity"},
      {"present optional adds nothing",
       [](Manifest& m) { m.document.layers[1].mask = Mask{-kInf}; }, "document.layers[1].mask.density"},
      {"pair member in a list",
       [](Manifest& m) {
         m.document.layers[0].gradient =
             Gradient{{{0.0f, Color{}}, {kInf, Color{}}}};
       },
       "document.layers[0].gradient.stops[1][0]"},
      {"record inside a pair",
       [](Manifest& m) {
         Color bad{};
         bad.alpha = kNaN;
         m.document.layers[0].gradient = Gradient{{{0.0f, Color{}}, {1.0f, bad}}};
       },
       "document.layers[0].gradient.stops[1][1].alpha"},
      {"fixed array element",
       [](Manifest& m) {
         Color bad{};
         bad.c[2] = kInf;
         m.document.layers[0].gradient = Gradient{{{0.0f, bad}}};
       },
       "document.layers[0].gradient.stops[0][1].c[2]"},
      {"variant name like a field",
       [](Manifest& m) {
         Shadow s{};
         s.common.opacity = kNaN;
         m.document.layers[3].effects = {DropShadow{s}};
       },
       "document.layers[3].effects[0].DropShadow.common.opacity"},
      {"struct variant",
       [](Manifest& m) {
         Shadow s{};
         s.contour = Custom{"c", {{0.0f, 0.0f}, {0.5f, kInf}}, {}};
         m.document.layers[0].effects = {DropShadow{Shadow{}}, InnerShadow{s}};
       },
       "document.layers[0].effects[1].InnerShadow.contour.Custom.points[1].output"},
      {"tagged variant flattened",
       [](Manifest& m) { m.document.layers[0].live = Polygon{{0, 0, 1, 1}, 5, std::numeric_limits<double>::infinity(), 0}; },
       "document.layers[0].live.star_ratio"},
      {"map entry with its key escaped",
       [](Manifest& m) { m.document.layers[0].weights = {{"a", 1.0f}, {"q\"t", kNaN}}; },
       "document.layers[0].weights.q\\\"t"},
      {"map key that is not UTF-8",
       [](Manifest& m) { m.document.layers[0].weights = {{"\xFF", kNaN}}; }, "document.layers[0].weights.?"},
  };
  for (const auto& c : cases) {
    Manifest m = four_layers();
    c.spoil(m);
    EXPECT_EQ(check(m), std::optional<std::string>(c.path)) << c.what;
  }
}

TEST(JsonWalk, VisitsEveryNumberInWrittenOrder) {
  Layer layer;
  layer.name = "L";
  layer.opacity = 0.5f;
  layer.mask = Mask{1.0f};
  layer.effects = {ColorOverlay{FxCommon{}, Color{}}};
  layer.live = Line{{0, 1}, {2, 3}, 4};
  layer.weights = {{"w", 1.0f}};
  layer.params = make_free_value(json::parse(R"({"b": [1, 2.5], "a": true})"));
  std::vector<std::string> paths;
  const auto result = walk_numbers(layer, [&](std::string_view path, const Number&) {
    paths.emplace_back(path);
    return std::optional<std::string>();
  });
  EXPECT_EQ(result, std::nullopt);
  const std::vector<std::string> expected = {
      "opacity",
      "mask.density",
      "effects[0].ColorOverlay.common.opacity",
      "effects[0].ColorOverlay.color.c[0]",
      "effects[0].ColorOverlay.color.c[1]",
      "effects[0].ColorOverlay.color.c[2]",
      "effects[0].ColorOverlay.color.c[3]",
      "effects[0].ColorOverlay.color.alpha",
      "live.from[0]",
      "live.from[1]",
      "live.to[0]",
      "live.to[1]",
      "live.weight",
      "weights.w",
      "params.b[0]",
      "params.b[1]",
  };
  EXPECT_EQ(paths, expected);
}

TEST(JsonWalk, CallbackTextEndsTheWalk) {
  int visited = 0;
  const auto result = walk_numbers(four_layers(), [&](std::string_view path, const Number&) {
    ++visited;
    return path == "document.layers[1].opacity" ? std::optional<std::string>("stop here") : std::nullopt;
  });
  EXPECT_EQ(result, std::optional<std::string>("stop here"));
  EXPECT_EQ(visited, 4);  // width, resolution_dpi, layers[0].opacity, layers[1].opacity
}

TEST(JsonWalk, FreeValueTestsFractionsOnly) {
  json value = json::parse(R"({"a": 1, "b": [2, {"c": 1.5}], "d": "x"})");
  const auto fractions_only = [](std::string_view path, const Number& n) -> std::optional<std::string> {
    if (std::holds_alternative<double>(n)) return std::string(path);
    return std::nullopt;
  };
  EXPECT_EQ(walk_json_numbers(value, fractions_only), std::optional<std::string>("b[1].c"));
  value["b"][1]["c"] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(walk_json_numbers(value, first_non_finite), std::optional<std::string>("b[1].c"));
  EXPECT_EQ(walk_json_numbers(json::parse("[1, 2, 3]"), fractions_only), std::nullopt);
}

TEST(JsonWalk, TooLargeNumberReadAsInfinityIsReported) {
  const auto manifest = read<Manifest>(
      json::parse(R"({"document": {"width": 1, "resolution_dpi": 1e39, "layers": []}})"));
  ASSERT_TRUE(manifest.has_value()) << manifest.error();
  EXPECT_EQ(check(*manifest), std::optional<std::string>("document.resolution_dpi"));
}

}  // namespace
}  // namespace marblewick_base::json::test_records
