#include "libs/format/finite.hpp"

#include "libs/base/json/define.hpp"
#include "libs/base/json/fields.hpp"
#include "libs/base/json/free_value.hpp"
#include "libs/base/json/free_value_json.hpp"
#include "libs/doc/vector.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// A small manifest-shaped record set: the walk does not know the schema, so
// these show every shape the manifest records use (records, optional
// records, lists, pairs, fixed arrays, a variant tagged by "kind", a map
// with text keys, a free JSON value and a document-model path).
namespace finite_test {

namespace json = marblewick_base::json;

struct Mask {
  float feather = 0.0f;
  double density = 1.0;
  static constexpr std::string_view json_name = "Mask";
  static constexpr auto fields() {
    return json::Fields{json::required("feather", &Mask::feather),
                        json::required("density", &Mask::density)};
  }
};

struct Child {
  float opacity = 1.0f;
  std::optional<Mask> mask;
  static constexpr std::string_view json_name = "Child";
  static constexpr auto fields() {
    return json::Fields{json::required("opacity", &Child::opacity),
                        json::optional("mask", &Child::mask)};
  }
};

struct Pixels {
  std::vector<std::pair<float, float>> opacity_stops;
  static constexpr std::string_view json_variant = "pixels";
  static constexpr auto fields() {
    return json::Fields{json::required("opacity_stops", &Pixels::opacity_stops)};
  }
};

struct Group {
  std::vector<Child> children;
  static constexpr std::string_view json_variant = "group";
  static constexpr auto fields() {
    return json::Fields{json::required("children", &Group::children)};
  }
};

using Content = std::variant<Pixels, Group>;

constexpr json::Tagged json_tagged(std::type_identity<Content>) {
  return {.name = "Content", .tag = "kind"};
}

struct Layer {
  std::string name;
  // Written before "mask", though "mask" sorts first.
  float opacity = 1.0f;
  std::optional<Mask> mask;
  Content content;
  std::map<std::string, float> weights;
  json::FreeValue params;
  std::optional<marblewick_doc::vector::Path> path;
  static constexpr std::string_view json_name = "Layer";
  static constexpr auto fields() {
    return json::Fields{
        json::required("name", &Layer::name),       json::required("opacity", &Layer::opacity),
        json::optional("mask", &Layer::mask),       json::required("content", &Layer::content),
        json::required("weights", &Layer::weights), json::required("params", &Layer::params),
        json::optional("path", &Layer::path),
    };
  }
};

struct Document {
  std::uint32_t width = 1;
  float resolution_dpi = 72.0f;
  std::vector<Layer> layers;
  std::array<double, 2> ruler_origin{};
  static constexpr std::string_view json_name = "Document";
  static constexpr auto fields() {
    return json::Fields{
        json::required("width", &Document::width),
        json::required("resolution_dpi", &Document::resolution_dpi),
        json::required("layers", &Document::layers),
        json::required("ruler_origin", &Document::ruler_origin),
    };
  }
};

struct Manifest {
  std::uint32_t format_version = 1;
  std::string generator;
  Document document;
  static constexpr std::string_view json_name = "Manifest";
  static constexpr auto fields() {
    return json::Fields{
        json::required("format_version", &Manifest::format_version),
        json::required("generator", &Manifest::generator),
        json::required("document", &Manifest::document),
    };
  }
};

}  // namespace finite_test

MW_JSON_ENTRY_POINTS(finite_test::Manifest);

namespace marblewick_format::finite {
namespace {

using finite_test::Child;
using finite_test::Group;
using finite_test::Layer;
using finite_test::Manifest;
using finite_test::Mask;
using finite_test::Pixels;
using marblewick_base::json::make_free_value;
using marblewick_doc::vector::Knot;
using marblewick_doc::vector::Path;
using marblewick_doc::vector::Subpath;

const std::expected<void, FiniteError> kPasses;

constexpr float kNaN32 = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf32 = std::numeric_limits<float>::infinity();
constexpr double kNaN64 = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf64 = std::numeric_limits<double>::infinity();

Path path_of(int subpaths, int knots) {
  Path path;
  path.subpaths.resize(subpaths);
  for (Subpath& s : path.subpaths) s.knots.resize(knots);
  return path;
}

// Four layers: 0 pixels with a mask, two stops, two weights, parameters and a
// path; 1 a group of two children, the second masked; 2 and 3 plain.
Manifest fixture() {
  Manifest m;
  m.generator = "marblewick-format test";
  m.document.ruler_origin = {-0.0, DBL_MAX};
  Layer pixels;
  pixels.name = "pixels";
  pixels.mask = Mask{FLT_MIN / 2, -DBL_MIN / 4};  // subnormal values pass
  pixels.content = Pixels{{{0.0f, 1.0f}, {1.0f, FLT_MAX}}};
  pixels.weights = {{"a", 0.5f}, {"b\"\\", -FLT_MAX}};
  pixels.params = make_free_value(nlohmann::json{
      {"b", 1.5}, {"a", 2}, {"n", std::numeric_limits<std::uint64_t>::max()}, {"t", "x"}});
  pixels.path = path_of(2, 3);
  Layer group;
  group.name = "group";
  group.content = Group{{Child{}, Child{0.5f, Mask{}}}};
  m.document.layers = {pixels, group, Layer{}, Layer{}};
  return m;
}

std::expected<void, FiniteError> failed_at(std::string path) {
  return std::unexpected(FiniteError{FiniteError::NonFiniteAt, std::move(path)});
}

TEST(FiniteCheck, FiniteManifestPasses) {
  // −0.0, subnormals, the largest finite values, integers of every size.
  EXPECT_EQ(check(fixture()), kPasses);
  EXPECT_EQ(check(Manifest{}), kPasses);
}

TEST(FiniteCheck, EachBadNumberIsNamedByItsPath) {
  using Set = void (*)(Manifest&, float, double);
  const struct {
    Set set;
    const char* path;
  } cases[] = {
      {[](Manifest& m, float f, double) { m.document.resolution_dpi = f; },
       "document.resolution_dpi"},
      {[](Manifest& m, float, double d) { m.document.ruler_origin[1] = d; },
       "document.ruler_origin[1]"},
      {[](Manifest& m, float f, double) { m.document.layers[2].opacity = f; },
       "document.layers[2].opacity"},
      {[](Manifest& m, float f, double) { m.document.layers[0].mask->feather = f; },
       "document.layers[0].mask.feather"},
      {[](Manifest& m, float, double d) { m.document.layers[0].mask->density = d; },
       "document.layers[0].mask.density"},
      {[](Manifest& m, float f, double) {
         std::get<Pixels>(m.document.layers[0].content).opacity_stops[1].first = f;
       },
       "document.layers[0].content.opacity_stops[1][0]"},
      {[](Manifest& m, float f, double) {
         std::get<Pixels>(m.document.layers[0].content).opacity_stops[1].second = f;
       },
       "document.layers[0].content.opacity_stops[1][1]"},
      // The content's "kind" tag adds no segment; nested lists add one each.
      {[](Manifest& m, float, double d) {
         std::get<Group>(m.document.layers[1].content).children[1].mask->density = d;
       },
       "document.layers[1].content.children[1].mask.density"},
      {[](Manifest& m, float f, double) { m.document.layers[0].weights["a"] = f; },
       "document.layers[0].weights.a"},
      {[](Manifest& m, float, double d) {
         m.document.layers[0].params = make_free_value(nlohmann::json{{"b", d}});
       },
       "document.layers[0].params.b"},
      {[](Manifest& m, float, double d) {
         m.document.layers[3].params = make_free_value(nlohmann::json::array({1, 2.5, d}));
       },
       "document.layers[3].params[2]"},
      {[](Manifest& m, float f, double) {
         m.document.layers[0].path->subpaths[1].knots[2].out_ctrl.y = f;
       },
       "document.layers[0].path.subpaths[1].knots[2].out_ctrl.y"},
  };
  const std::pair<float, double> bad[] = {{kNaN32, kNaN64}, {kInf32, kInf64}, {-kInf32, -kInf64}};
  for (const auto& c : cases) {
    for (const auto& [f, d] : bad) {
      Manifest m = fixture();
      c.set(m, f, d);
      EXPECT_EQ(check(m), failed_at(c.path)) << c.path << " with " << d;
    }
  }
}

TEST(FiniteCheck, PathsOfDocumentModelRecordsStartAtTheirRoot) {
  Path path = path_of(2, 3);
  path.subpaths[1].knots[2].out_ctrl.y = kNaN32;
  EXPECT_EQ(check(path), failed_at("subpaths[1].knots[2].out_ctrl.y"));
  Knot knot;
  knot.anchor.x = -kInf32;
  EXPECT_EQ(check(knot), failed_at("anchor.x"));
}

TEST(FiniteCheck, FirstBadNumberInWritingOrderWins) {
  const struct {
    void (*set)(Manifest&);
    const char* path;
  } cases[] = {
      // Layers by index: a later bad layer is never reached.
      {[](Manifest& m) {
         m.document.layers[3].opacity = kNaN32;
         m.document.layers[2].opacity = kNaN32;
       },
       "document.layers[2].opacity"},
      // Fields in writing order, not in key order ("mask" sorts first).
      {[](Manifest& m) {
         m.document.layers[0].mask->feather = kNaN32;
         m.document.layers[0].opacity = kInf32;
       },
       "document.layers[0].opacity"},
      // The document's own field before anything inside its layers.
      {[](Manifest& m) {
         m.document.layers[0].opacity = kNaN32;
         m.document.ruler_origin[0] = kNaN64;
         m.document.resolution_dpi = kNaN32;
       },
       "document.resolution_dpi"},
      // Map entries in the map's order.
      {[](Manifest& m) {
         m.document.layers[0].weights = {{"b", kNaN32}, {"a", kNaN32}};
       },
       "document.layers[0].weights.a"},
      // A free JSON object's members in ascending byte order of their keys.
      {[](Manifest& m) {
         m.document.layers[0].params =
             make_free_value(nlohmann::json{{"z", kNaN64}, {"B", kInf64}, {"a", kNaN64}});
       },
       "document.layers[0].params.B"},
  };
  for (const auto& c : cases) {
    Manifest m = fixture();
    c.set(m);
    EXPECT_EQ(check(m), failed_at(c.path));
  }
}

TEST(FiniteCheck, MapKeysStandAsTheirJsonStringBodies) {
  const struct {
    std::string key;
    const char* path;
  } cases[] = {
      {"plain", "document.layers[0].weights.plain"},
      {"q\"b\\", "document.layers[0].weights.q\\\"b\\\\"},
      {"\"quoted\"", "document.layers[0].weights.\\\"quoted\\\""},
      {"tab\t", "document.layers[0].weights.tab\\t"},
      {"é.x", "document.layers[0].weights.é.x"},
      {"", "document.layers[0].weights."},
      {"bad\xff", "document.layers[0].weights.?"},
  };
  for (const auto& c : cases) {
    Manifest m = fixture();
    m.document.layers[0].weights = {{c.key, kNaN32}};
    EXPECT_EQ(check(m), failed_at(c.path)) << c.key;
  }
}

TEST(FiniteCheck, FreeJsonIntegersAndTextsPass) {
  Manifest m = fixture();
  m.document.layers[2].params = make_free_value(
      nlohmann::json{{"i", 1}, {"neg", -7}, {"t", "NaN"}, {"b", true}, {"z", nullptr},
                     {"list", {1, 2, {{"deep", 3}}}}});
  EXPECT_EQ(check(m), kPasses);
}

TEST(FiniteCheck, ReadNumberTooLargeForA32BitFieldIsReported) {
  const auto text = [](const char* dpi, const char* origin) {
    return fmt::format(
        R"({{"format_version": 1, "generator": "g", "document": {{"width": 1,)"
        R"( "resolution_dpi": {}, "layers": [], "ruler_origin": [0, {}]}}}})",
        dpi, origin);
  };
  const auto too_large = marblewick_base::json::read_text<Manifest>(text("1e39", "1"));
  ASSERT_TRUE(too_large) << too_large.error();
  EXPECT_EQ(check(*too_large), failed_at("document.resolution_dpi"));
  // In a 64-bit field the same number is finite.
  const auto wide = marblewick_base::json::read_text<Manifest>(text("72", "1e39"));
  ASSERT_TRUE(wide) << wide.error();
  EXPECT_EQ(check(*wide), kPasses);
}

TEST(FiniteCheckFloat, RemovesOnlyLeadingDots) {
  const struct {
    const char* path;
    const char* reported;
  } cases[] = {
      {".format_version", "format_version"},
      {"...document.layers[0].opacity", "document.layers[0].opacity"},
      {"document..x.", "document..x."},
      {"[0].y", "[0].y"},
      {"..", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Check::float_(c.path, false), failed_at(c.reported)) << c.path;
    EXPECT_EQ(Check::float_(c.path, true), kPasses) << c.path;
  }
}

TEST(FiniteCheckErrors, SaveAndLoadTexts) {
  const FiniteError at{FiniteError::NonFiniteAt, "document.layers[3].effects.items[0]."
                                                 "DropShadow.common.opacity"};
  const FormatError saved = save_error(at);
  EXPECT_EQ(saved.kind(), FormatError::NonFinite);
  EXPECT_EQ(saved.message(),
            "`document.layers[3].effects.items[0].DropShadow.common.opacity` is NaN or "
            "infinite, which a .mwick manifest cannot hold; reset that value and save again");
  const std::optional<FormatError> loaded = load_error(at);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->kind(), FormatError::Corrupt);
  EXPECT_EQ(loaded->message(),
            "corrupt .mwick bundle: `document.layers[3].effects.items[0].DropShadow.common."
            "opacity` is out of range");

  const FiniteError message{FiniteError::Message, "style has no form"};
  EXPECT_EQ(save_error(message).kind(), FormatError::Unsupported);
  EXPECT_EQ(save_error(message).message(),
            "unsupported .mwick feature: manifest: style has no form");
  EXPECT_EQ(load_error(message), std::nullopt);
}

}  // namespace
}  // namespace marblewick_format::finite
