#include "libs/base/json/read.hpp"

#include "libs/base/tests/json_test_records.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace marblewick_base::json::test_records {
namespace {

using nlohmann::json;

// The error text of reading T from `text`, or "ok".
template <typename T>
std::string outcome(std::string_view text) {
  const auto tree = json::parse(text);
  const auto result = read<T>(tree);
  return result ? std::string("ok") : result.error();
}

const char* const kShadow =
    R"({"common":{"enabled":true,"blend":"Multiply","opacity":0.75},)"
    R"("color":{"mode":"Rgb","c":[0,0,0,0],"alpha":1},"angle":120,"use_global_light":true,)"
    R"("distance":5,"spread":0,"size":5,"contour":"Linear","anti_alias":false,"noise":0,)"
    R"("knocks_out":true})";

const char* const kShadowArray =
    R"([{"enabled":true,"blend":"Multiply","opacity":0.75},{"mode":"Rgb","c":[0,0,0,0],"alpha":1},)"
    R"(120,true,5,0,5,"Linear",false,0,true])";

// kShadow with one key's value replaced (or the key removed when `value` is empty).
std::string shadow_with(const std::string& key, const std::string& value) {
  json j = json::parse(kShadow);
  if (value.empty()) {
    j.erase(key);
  } else {
    j[key] = json::parse(value);
  }
  return j.dump();
}

struct Case {
  std::string text;
  std::string expected;
};

TEST(JsonRead, EffectEnumerationErrors) {
  const std::string shadow = kShadow;
  const Case cases[] = {
      {R"({"DropShadow": )" + shadow + R"(, "InnerShadow": )" + shadow + "}",
       "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"("DropShadow")", "invalid type: unit variant, expected newtype variant"},
      {R"("ColorOverlay")", "invalid type: unit variant, expected struct variant"},
      {R"({"DropShadow": null})", "invalid type: null, expected struct Shadow"},
      {R"({"DropShadow": 5})", "invalid type: integer `5`, expected struct Shadow"},
      {R"({"ColorOverlay": null})", "invalid type: null, expected struct variant"},
      {R"({"ColorOverlay": [{"enabled":true,"blend":"Normal","opacity":1},)"
       R"({"mode":"Rgb","c":[0,0,0,0],"alpha":1}]})",
       "invalid type: sequence, expected struct variant"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {R"("dropShadow")",
       "unknown variant `dropShadow`, expected one of `DropShadow`, `InnerShadow`, `ColorOverlay`"},
      // The name is matched before its value is looked at.
      {R"({"Glow": 5})",
       "unknown variant `Glow`, expected one of `DropShadow`, `InnerShadow`, `ColorOverlay`"},
      // Of two wrong values, the one whose key comes first in byte order.
      {R"({"ColorOverlay": {"common": 1, "color": 2}})",
       "invalid type: integer `2`, expected struct Color"},
      {R"({"ColorOverlay": {"common": {"enabled":true,"blend":"Normal","opacity":1}}})",
       "missing field `color`"},
      {R"({"ColorOverlay": {"common": {"enabled":true,"blend":"Glow","opacity":1}, "color": 1}})",
       "invalid type: integer `1`, expected struct Color"},
      {R"({"ColorOverlay": {"color": {"mode":"Rgb","c":[0,0,0,0],"alpha":1}, "common": [true, "Screen"]}})",
       "invalid length 2, expected struct FxCommon with 3 elements"},
      {R"({"InnerShadow": )" + shadow + "}", "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<Effect>(c.text), c.expected) << c.text;
  }
}

TEST(JsonRead, UnitEnumerationForms) {
  const Case cases[] = {
      {R"("Softer")", "ok"},
      {R"({"Precise": null})", "ok"},
      {R"("Middle")", "unknown variant `Middle`, expected `Softer` or `Precise`"},
      {R"({"Middle": null})", "unknown variant `Middle`, expected `Softer` or `Precise`"},
      {R"("softer")", "unknown variant `softer`, expected `Softer` or `Precise`"},
      {R"({"Softer": 0})", "invalid type: integer `0`, expected unit"},
      {R"({"Softer": {}})", "invalid type: map, expected unit"},
      {R"({"Softer": null, "Precise": null})", "invalid value: map, expected map with a single key"},
      {"true", "invalid type: boolean `true`, expected string or map"},
      {"1.5", "invalid type: floating point `1.5`, expected string or map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<GlowTechnique>(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(read<GlowTechnique>(json::parse(R"({"Precise": null})")).value(),
            GlowTechnique::Precise);
}

TEST(JsonRead, ContourKinds) {
  const Case cases[] = {
      {R"({"Linear": null})", "ok"},
      {R"({"Custom": {"name": "Cone", "points": []}})", "ok"},
      {R"("Custom")", "invalid type: unit variant, expected struct variant"},
      {R"({"Custom": ["Cone", []]})", "invalid type: sequence, expected struct variant"},
      {R"({"Custom": {"name": "Cone"}})", "missing field `points`"},
      {R"({"Custom": {"points": [[0, 1], {"input": 1}]}})", "missing field `output`"},
      {R"({"Custom": {"name": "Cone", "points": [[0]]}})",
       "invalid length 1, expected struct CurvePoint with 2 elements"},
      {R"({"Custom": {"name": "Cone", "points": {}}})", "invalid type: map, expected a sequence"},
      {R"({"Custom": {"name": "Cone", "points": [], "corners": [1]}})",
       "invalid type: integer `1`, expected a boolean"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<Contour>(c.text), c.expected) << c.text;
  }
  const auto custom = read<Contour>(
      json::parse(R"({"Custom": {"name": "Cone", "points": [[0, 1], {"output": 0.5, "input": 2}]}})"));
  ASSERT_TRUE(custom.has_value()) << custom.error();
  const Custom expected{"Cone", {{0.0f, 1.0f}, {2.0f, 0.5f}}, {}};
  EXPECT_EQ(std::get<Custom>(*custom), expected);
}

TEST(JsonRead, ShadowObjectAndArrayForms) {
  const auto from_object = read<Shadow>(json::parse(kShadow));
  ASSERT_TRUE(from_object.has_value()) << from_object.error();
  EXPECT_EQ(from_object->common.blend, BlendMode::Multiply);
  EXPECT_EQ(from_object->distance, 5.0f);
  EXPECT_TRUE(from_object->knocks_out);
  const auto from_array = read<Shadow>(json::parse(kShadowArray));
  ASSERT_TRUE(from_array.has_value()) << from_array.error();
  EXPECT_EQ(*from_array, *from_object);

  json ten = json::parse(kShadowArray);
  ten.erase(10);
  json twelve = json::parse(kShadowArray);
  twelve.push_back(0);
  const Case cases[] = {
      {ten.dump(), "invalid length 10, expected struct Shadow with 11 elements"},
      {twelve.dump(), "invalid length 12, expected fewer elements in array"},
      {"[]", "invalid length 0, expected struct Shadow with 11 elements"},
      // A wrong element is reported before the missing ones.
      {R"([{"enabled":true,"blend":"Normal","opacity":1}, 5])",
       "invalid type: integer `5`, expected struct Color"},
      {R"("Shadow")", R"(invalid type: string "Shadow", expected struct Shadow)"},
      {shadow_with("knocks_out", ""), "missing field `knocks_out`"},
      {shadow_with("use_global_light", "1"), "invalid type: integer `1`, expected a boolean"},
      {shadow_with("angle", "null"), "invalid type: null, expected f32"},
      {shadow_with("angle", "true"), "invalid type: boolean `true`, expected f32"},
      {shadow_with("angle", R"("a\"b\\c\n\u0001")"),
       R"(invalid type: string "a\"b\\c\n\u{1}", expected f32)"},
      {shadow_with("angle", R"("\u0000\t\r\u007f\u0085\u00e9")"),
       "invalid type: string \"\\0\\t\\r\\u{7f}\\u{85}\u00e9\", expected f32"},
      // Unknown keys are skipped whatever they hold.
      {shadow_with("blur", R"({"x": [null, {"y": "z"}]})"), "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<Shadow>(c.text), c.expected) << c.text;
  }
}

TEST(JsonRead, RecordErrorPrecedence) {
  json renamed = json::parse(kShadow);
  renamed["Angle"] = renamed["angle"];
  renamed.erase("angle");
  json two_missing = json::parse(kShadow);
  two_missing.erase("noise");
  two_missing.erase("angle");
  json wrong_and_missing = json::parse(kShadow);
  wrong_and_missing.erase("angle");
  wrong_and_missing["size"] = "big";
  json two_wrong = json::parse(kShadow);  // field order: size before noise; byte order: noise first
  two_wrong["size"] = "big";
  two_wrong["noise"] = "much";
  const Case cases[] = {
      {renamed.dump(), "missing field `angle`"},
      {two_missing.dump(), "missing field `angle`"},
      {wrong_and_missing.dump(), R"(invalid type: string "big", expected f32)"},
      {two_wrong.dump(), R"(invalid type: string "much", expected f32)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<Shadow>(c.text), c.expected) << c.text;
  }
}

TEST(JsonRead, FloatsFromAnyNumber) {
  struct FloatCase {
    std::string text;
    float expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const FloatCase cases[] = {
      {"1", 1.0f},
      {"-2", -2.0f},
      {"0.1", 0.1f},
      {"1e39", inf},
      {"-1e39", -inf},
      {"1e300", inf},
      {"18446744073709551615", 18446744073709551615.0f},
      {"-9223372036854775808", -9223372036854775808.0f},
      // Round to nearest at the top of the range: just below FLT_MAX + half an
      // ulp stays FLT_MAX, from there on it is infinite.
      {"3.4028235e38", FLT_MAX},
      {"3.40282356e38", FLT_MAX},
      {"3.4028235677973362e38", FLT_MAX},
      {"3.4028235677973366e38", inf},
      {"1e-50", 0.0f},
  };
  for (const auto& c : cases) {
    const auto point = read<CurvePoint>(json::parse("[" + c.text + ", 0]"));
    ASSERT_TRUE(point.has_value()) << c.text << ": " << point.error();
    EXPECT_EQ(point->input, c.expected) << c.text;
  }
  const auto negative_zero = read<CurvePoint>(json::parse("[-0.0, 0]"));
  EXPECT_TRUE(std::signbit(negative_zero->input));
}

TEST(JsonRead, IntegersOnlyWholeAndInRange) {
  const Case cases[] = {
      {R"({"name": "n", "level": 255})", "ok"},
      {R"({"name": "n", "level": 300})", "invalid value: integer `300`, expected u8"},
      {R"({"name": "n", "level": -1})", "invalid value: integer `-1`, expected u8"},
      {R"({"name": "n", "level": 1.5})", "invalid type: floating point `1.5`, expected u8"},
      {R"({"name": "n", "level": 3.0})", "invalid type: floating point `3.0`, expected u8"},
      {R"({"name": "n", "level": 1e2})", "invalid type: floating point `100.0`, expected u8"},
      {R"({"name": "n", "level": "5"})", R"(invalid type: string "5", expected u8)"},
      {R"({"name": "n", "code": 65535})", "ok"},
      {R"({"name": "n", "code": 65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"name": "n", "count": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"name": "n", "count": null})", "invalid type: null, expected u32"},
      {R"({"name": "n", "big": 18446744073709551615})", "ok"},
      // Too large for 64 bits: held as floating point, so refused as a type.
      {R"({"name": "n", "big": 18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {R"({"name": "n", "big": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"name": "n", "tiny": -128})", "ok"},
      {R"({"name": "n", "tiny": -129})", "invalid value: integer `-129`, expected i8"},
      {R"({"name": "n", "tiny": 128})", "invalid value: integer `128`, expected i8"},
      {R"({"name": "n", "offset": 40000})", "invalid value: integer `40000`, expected i16"},
      {R"({"name": "n", "offset": -32768})", "ok"},
      {R"({"name": "n", "delta": -2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"name": "n", "wide": 9223372036854775807})", "ok"},
      {R"({"name": "n", "wide": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"name": "n", "wide": -9223372036854775808})", "ok"},
      {R"({"name": "n", "wide": true})", "invalid type: boolean `true`, expected i64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<Settings>(c.text), c.expected) << c.text;
  }
  const auto s = read<Settings>(json::parse(
      R"({"name": "n", "big": 18446744073709551615, "wide": -9223372036854775808, "tiny": -128})"));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->big, 18446744073709551615u);
  EXPECT_EQ(s->wide, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(s->tiny, -128);
}

TEST(JsonRead, OtherFieldTypes) {
  const Case cases[] = {
      {R"({"name": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"name": "n", "tags": {}})", "invalid type: map, expected a sequence"},
      {R"({"name": "n", "tags": ["a", 1]})", "invalid type: integer `1`, expected a string"},
      {R"({"name": "n", "phase": [1]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"name": "n", "phase": []})", "invalid length 0, expected a tuple of size 2"},
      {R"({"name": "n", "phase": [1, 2, 3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"name": "n", "phase": 5})", "invalid type: integer `5`, expected a tuple of size 2"},
      {R"({"name": "n", "phase": ["a"]})", R"(invalid type: string "a", expected f32)"},
      {R"({"name": "n", "weights": []})", "invalid type: sequence, expected a map"},
      {R"({"name": "n", "weights": {"a": "b"}})", R"(invalid type: string "b", expected f32)"},
      {R"({"name": "n", "precise": "x"})", R"(invalid type: string "x", expected f64)"},
      {R"({"name": "n", "technique": "Middle"})",
       "unknown variant `Middle`, expected `Softer` or `Precise`"},
      // A defaulted key takes only its own type when present; null only where optional.
      {R"({"name": "n", "depth": null})", "invalid type: null, expected f32"},
      {R"({"name": "n", "limit": null, "tint": null})", "ok"},
      {R"({"name": "n", "tint": 1})", "invalid type: integer `1`, expected struct Color"},
      {R"({"name": "n", "tint": {"mode": "Rgb", "c": [0, 0, 0], "alpha": 1}})",
       "invalid length 3, expected an array of length 4"},
      {R"({"name": "n", "tint": {"mode": "Rgb", "c": [0, 0, 0, 0, 0], "alpha": 1}})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"name": "n", "tint": {"mode": "Rgb", "c": 0, "alpha": 1}})",
       "invalid type: integer `0`, expected an array of length 4"},
      {R"({"name": "n", "tint": {"mode": "RGB", "c": [0, 0, 0, 0], "alpha": 1}})",
       "unknown variant `RGB`, expected one of `Bitmap`, `Grayscale`, `Indexed`, `Rgb`, `Cmyk`, "
       "`Lab`, `Multichannel`, `Duotone`"},
      {R"({"scale": 2})", "missing field `name`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<Settings>(c.text), c.expected) << c.text;
  }
}

TEST(JsonRead, DefaultsAndOptionals) {
  const auto absent = read<Settings>(json::parse(R"({"name": "n"})"));
  ASSERT_TRUE(absent.has_value()) << absent.error();
  EXPECT_EQ(absent->scale, 1.0f);             // the member's own default
  EXPECT_EQ(absent->depth, 100.0f);           // an explicit default
  EXPECT_EQ(absent->label, "untitled");       // a computed default
  EXPECT_FALSE(absent->limit.has_value());    // optional: none
  EXPECT_FALSE(absent->tint.has_value());
  EXPECT_EQ(absent->technique, GlowTechnique::Softer);
  EXPECT_EQ(absent->extra, FreeValue());

  const auto present = read<Settings>(json::parse(
      R"({"name": "n", "depth": 5, "label": "L", "limit": 2.5, "tint": ["Lab", [1, 0.5, 0.5, 0], 1],)"
      R"( "phase": [1, -2], "tags": ["x", "y"], "weights": {"b": 2, "a": 1}, "extra": {"k": [1, 2.5]}})"));
  ASSERT_TRUE(present.has_value()) << present.error();
  EXPECT_EQ(present->depth, 5.0f);
  EXPECT_EQ(present->label, "L");
  EXPECT_EQ(present->limit, 2.5f);
  EXPECT_EQ(present->tint, (Color{ColorMode::Lab, {1.0f, 0.5f, 0.5f, 0.0f}, 1.0f}));
  EXPECT_EQ(present->phase, (std::pair<float, float>{1.0f, -2.0f}));
  EXPECT_EQ(present->tags, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(present->weights, (std::map<std::string, float>{{"a", 1.0f}, {"b", 2.0f}}));
  EXPECT_EQ(free_value_json(present->extra), json::parse(R"({"k": [1, 2.5]})"));
}

TEST(JsonRead, ArrayFormMayStopBeforeFieldsThatMayBeAbsent) {
  const Case cases[] = {
      {"[1, 2, 3]", "ok"},
      {"[1, 2, 3, true, 4]", "ok"},
      // The first required field not reached is counted, past the defaulted one.
      {"[1]", "invalid length 2, expected struct Mixed with 5 elements"},
      {"[1, 2]", "invalid length 2, expected struct Mixed with 5 elements"},
      {"[]", "invalid length 0, expected struct Mixed with 5 elements"},
      {"[1, 2, 3, null, 4, 5]", "invalid length 6, expected fewer elements in array"},
      {"[1, 2, 3, 1]", "invalid type: integer `1`, expected a boolean"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<Mixed>(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(read<Mixed>(json::parse("[1, 2, 3]")).value(), (Mixed{1.0f, 2.0f, 3.0f, std::nullopt, 9}));
  EXPECT_EQ(read<Mixed>(json::parse(R"({"c": 3, "a": 1})")).value(),
            (Mixed{1.0f, 7.0f, 3.0f, std::nullopt, 9}));
}

TEST(JsonRead, TaggedVariants) {
  const Case shapes[] = {
      {R"({"kind": "rect", "rect": [10, 20, 200, 100], "radii": [0, 0, 0, 0]})", "ok"},
      {R"({"radii": [0, 0, 0, 0], "rect": [10, 20, 200, 100], "kind": "rect", "extra": 1})", "ok"},
      {R"({"rect": [0, 0, 1, 1]})", "missing field `kind`"},
      {R"({"kind": "star"})",
       "unknown variant `star`, expected one of `rect`, `ellipse`, `polygon`, `line`"},
      {R"({"kind": 3})", "invalid type: integer `3`, expected variant identifier"},
      {R"({"kind": "rect", "rect": [0, 0, 1, 1]})", "missing field `radii`"},
      {R"({"kind": "rect", "rect": [0, 0, 1]})", "invalid length 3, expected an array of length 4"},
      {R"({"kind": "polygon", "rect": [0, 0, 100, 100], "sides": 5, "star_ratio": 0.5})", "ok"},
      {R"({"kind": "polygon", "rect": [0, 0, 100, 100], "sides": 1.5, "star_ratio": 0.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"kind": "polygon", "rect": [0, 0, 100, 100], "sides": 4294967296, "star_ratio": 0})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind": "polygon", "rect": [0, 0, 100, 100], "sides": 5})", "missing field `star_ratio`"},
      {R"(["line", [0, 0], [50, 50], 2])", "ok"},
      {R"(["polygon", [0, 0, 100, 100], 5, 0.5])", "ok"},
      {R"(["rect", [0, 0, 1, 1]])", "invalid length 1, expected struct variant LiveShape::Rect with 2 elements"},
      {R"(["ellipse"])", "invalid length 0, expected struct variant LiveShape::Ellipse with 1 element"},
      {R"(["polygon", [0, 0, 1, 1]])",
       "invalid length 1, expected struct variant LiveShape::Polygon with 4 elements"},
      {R"(["line", [0, 0], [1, 1], 2, 3])", "invalid length 4, expected fewer elements in array"},
      {"[]", "missing field `kind`"},
      {R"("rect")", R"(invalid type: string "rect", expected internally tagged enum LiveShape)"},
      {"null", "invalid type: null, expected internally tagged enum LiveShape"},
  };
  for (const auto& c : shapes) {
    EXPECT_EQ(outcome<LiveShape>(c.text), c.expected) << c.text;
  }
  const auto polygon = read<LiveShape>(
      json::parse(R"({"kind": "polygon", "rect": [0, 0, 100, 100], "sides": 5, "star_ratio": 0.5})"));
  EXPECT_EQ(std::get<Polygon>(*polygon), (Polygon{{0, 0, 100, 100}, 5, 0.5, 0.0}));

  const Case kinds[] = {
      {R"({"type": "visibility"})", "ok"},
      {R"({"type": "textReplacement", "method": 5})", "ok"},
      {R"({"type": "pixelReplacement"})", "ok"},
      {R"({"type": "pixelReplacement", "method": "stretch"})",
       "unknown variant `stretch`, expected one of `fit`, `fill`, `asIs`"},
      {R"({"method": "fit"})", "missing field `type`"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum VarKind"},
      {R"({"type": "Visibility"})",
       "unknown variant `Visibility`, expected one of `visibility`, `textReplacement`, `pixelReplacement`"},
  };
  for (const auto& c : kinds) {
    EXPECT_EQ(outcome<VarKind>(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(std::get<PixelReplacement>(
                read<VarKind>(json::parse(R"({"clip": true, "type": "pixelReplacement", "method": "asIs"})"))
                    .value()),
            (PixelReplacement{PixelMethod::AsIs, true}));
}

TEST(JsonRead, TaggedKindHoldingARecord) {
  const Case cases[] = {
      {R"({"at": "pinned", "input": 1, "output": 2})", "ok"},
      {R"({"at": "pinned", "input": 1})", "missing field `output`"},
      {R"(["pinned", 1, 2])", "ok"},
      {R"(["pinned", 1])", "invalid length 1, expected struct CurvePoint with 2 elements"},
      {R"({"at": "loose", "input": "ignored"})", "ok"},
      {R"({"at": null})", "invalid type: null, expected variant identifier"},
      {R"({"at": "Pinned"})", "unknown variant `Pinned`, expected `pinned` or `loose`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<Anchor>(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(std::get<Pinned>(read<Anchor>(json::parse(R"(["pinned", 1, 2])")).value()).value,
            (CurvePoint{1.0f, 2.0f}));
}

TEST(JsonRead, RecursiveRecord) {
  const auto node = read<Node>(json::parse(R"({"weight": 1, "children": [[2], {"weight": 3, "children": [[4, []]]}]})"));
  ASSERT_TRUE(node.has_value()) << node.error();
  EXPECT_EQ(node->children[1].children[0].weight, 4.0f);
  EXPECT_EQ(outcome<Node>(R"({"weight": 1, "children": [{"weight": 3, "children": [{}]}]})"),
            "missing field `weight`");
}

TEST(JsonRead, RepeatedKeyKeepsTheLaterValue) {
  // nlohmann's own parser and ours agree: the later value wins, without failure.
  const std::string text = R"({"input": "bad", "output": 1, "input": 2})";
  const auto tree = json::parse(text);
  EXPECT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree["input"], 2);
  const auto point = read<CurvePoint>(tree);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(point->input, 2.0f);
  const auto from_text = read_text<CurvePoint>(text);
  ASSERT_TRUE(from_text.has_value()) << from_text.error();
  EXPECT_EQ(*from_text, (CurvePoint{2.0f, 1.0f}));
}

TEST(JsonRead, TextRefusingDuplicates) {
  const Case cases[] = {
      {R"({"mode": "Rgb", "c": [0, 0, 0, 0], "alpha": 1, "alpha": 0.5})", "duplicate field `alpha`"},
      {R"({"mode": "Rgb", "mode": "Lab", "c": [0, 0, 0, 0], "alpha": 1})", "duplicate field `mode`"},
      {R"({"mode": "Rgb", "c": [0, 0, 0, 0], "alpha": 1})", "ok"},
      {R"({"mode": "Rgb", "c": [0, 0, 0, 0]})", "missing field `alpha`"},
  };
  for (const auto& c : cases) {
    const auto color = read_text_refusing_duplicates<Color>(c.text);
    EXPECT_EQ(color ? std::string("ok") : color.error(), c.expected) << c.text;
  }
  const auto later = read_text<Color>(R"({"mode": "Rgb", "c": [0, 0, 0, 0], "alpha": 1, "alpha": 0.5})");
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->alpha, 0.5f);
}

}  // namespace
}  // namespace marblewick_base::json::test_records
