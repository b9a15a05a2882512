// The shared JSON rules of effect records, checked on the real records:
// enumeration shapes, the array form, number, flag, text, list and pair
// readings, error precedence and what each writer does with floats.

#include "libs/doc/tests/effects_samples.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace marblewick_doc::effects::testing {
namespace {

// Cases whose texts are built when the test runs.
struct BuiltCase {
  std::string input;
  std::string expected;
};

TEST(EffectsJsonRules, EffectShapesAreRefusedWithExactTexts) {
  const BuiltCase cases[] = {
      {R"({"DropShadow": {}, "Stroke": {}})",
       "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"Satin": {}, "Stroke": {}})", "invalid value: map, expected map with a single key"},
      {R"("DropShadow")", "invalid type: unit variant, expected newtype variant"},
      {R"("Satin")", "invalid type: unit variant, expected newtype variant"},
      {R"("OuterGlow")", "invalid type: unit variant, expected newtype variant"},
      {R"("ColorOverlay")", "invalid type: unit variant, expected struct variant"},
      {R"({"DropShadow": null})", "invalid type: null, expected struct Shadow"},
      {R"({"DropShadow": 5})", "invalid type: integer `5`, expected struct Shadow"},
      {R"({"ColorOverlay": null})", "invalid type: null, expected struct variant"},
      {R"({"ColorOverlay": [{"enabled": true, "blend": "Normal", "opacity": 1},
                            {"mode": "Rgb", "c": [0, 0, 0, 0], "alpha": 1}]})",
       "invalid type: sequence, expected struct variant"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
      {R"("dropShadow")", "unknown variant `dropShadow`, expected " + std::string(kEffectKinds)},
      {R"({"dropShadow": {}})", "unknown variant `dropShadow`, expected " + std::string(kEffectKinds)},
      {R"("Glow")", "unknown variant `Glow`, expected " + std::string(kEffectKinds)},
      {R"({"ColorOverlay": {"common": {"enabled": true, "blend": "Normal", "opacity": 1}}})",
       "missing field `color`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<Effect>(c.input), c.expected) << c.input;
  }
}

TEST(EffectsJsonRules, UnitEnumerationShapes) {
  EXPECT_EQ(read<GlowTechnique>(R"({"Softer": null})").value(), GlowTechnique::Softer);
  EXPECT_EQ(read<GlowTechnique>(R"("Precise")").value(), GlowTechnique::Precise);
  const ErrorCase cases[] = {
      {R"({"Softer": 0})", "invalid type: integer `0`, expected unit"},
      {R"({"Softer": {}})", "invalid type: map, expected unit"},
      {R"("Middle")", "unknown variant `Middle`, expected `Softer` or `Precise`"},
      {R"({"Softer": null, "Precise": null})", "invalid value: map, expected map with a single key"},
      {"1", "invalid type: integer `1`, expected string or map"},
  };
  expect_errors<GlowTechnique>(cases);
}

// The eleven values of the sample shadow in field order, as array elements.
std::string shadow_elements(std::size_t count) {
  const nlohmann::json object = json::to_value(sample_shadow());
  const char* keys[] = {"common", "color", "angle", "use_global_light", "distance", "spread",
                        "size", "contour", "anti_alias", "noise", "knocks_out"};
  nlohmann::json array = nlohmann::json::array();
  for (std::size_t i = 0; i < count; ++i) array.push_back(object.at(keys[i % 11]));
  return array.dump();
}

TEST(EffectsJsonRules, ShadowArrayFormHasElevenElements) {
  EXPECT_EQ(read<Shadow>(shadow_elements(11)).value(), sample_shadow());
  EXPECT_EQ(error_of<Shadow>(shadow_elements(10)),
            "invalid length 10, expected struct Shadow with 11 elements");
  EXPECT_EQ(error_of<Shadow>(shadow_elements(0)),
            "invalid length 0, expected struct Shadow with 11 elements");
  EXPECT_EQ(error_of<Shadow>(shadow_elements(12)),
            "invalid length 12, expected fewer elements in array");
  // The same array under the effect's kind.
  EXPECT_EQ(read<Effect>(R"({"InnerShadow": )" + shadow_elements(11) + "}").value(),
            Effect(InnerShadowEffect{sample_shadow()}));
}

// Reads `value` into the angle of the sample shadow.
std::expected<Shadow, std::string> shadow_with_angle(std::string_view value) {
  nlohmann::json j = json::to_value(sample_shadow());
  j["angle"] = json::parse(value).value();
  return json::read<Shadow>(j);
}

TEST(EffectsJsonRules, FloatFieldsTakeAnyNumberAsNearestF32) {
  EXPECT_EQ(shadow_with_angle("1")->angle, 1.0f);
  EXPECT_EQ(shadow_with_angle("-2")->angle, -2.0f);
  EXPECT_EQ(shadow_with_angle("0.1")->angle, 0.1f);
  EXPECT_EQ(shadow_with_angle("1e39")->angle, std::numeric_limits<float>::infinity());
  EXPECT_EQ(shadow_with_angle("-1e39")->angle, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(shadow_with_angle("18446744073709551615")->angle, 18446744073709551615.0f);
  EXPECT_EQ(shadow_with_angle("null").error(), "invalid type: null, expected f32");
  EXPECT_EQ(shadow_with_angle("true").error(), "invalid type: boolean `true`, expected f32");
  EXPECT_EQ(shadow_with_angle(R"("7")").error(), "invalid type: string \"7\", expected f32");
}

TEST(EffectsJsonRules, IntegerFieldsAreRangeChecked) {
  const auto noise = [](std::string_view model) {
    return std::string(R"({"Noise": {"seed": 1, "roughness": 2, "model": )") + std::string(model) +
           R"(, "restrict": false, "transparency": true}})";
  };
  const BuiltCase cases[] = {
      {noise("300"), "invalid value: integer `300`, expected u8"},
      {noise("-1"), "invalid value: integer `-1`, expected u8"},
      {noise("1.5"), "invalid type: floating point `1.5`, expected u8"},
      {noise("3.0"), "invalid type: floating point `3.0`, expected u8"},
      {noise("1e2"), "invalid type: floating point `100.0`, expected u8"},
      {noise("null"), "invalid type: null, expected u8"},
      {R"({"Spiral": {"turns": 40000}})", "invalid value: integer `40000`, expected i16"},
      {R"({"Spiral": {"turns": -32769}})", "invalid value: integer `-32769`, expected i16"},
      {R"({"Elliptical": {"aspect": 70000}})", "invalid value: integer `70000`, expected u16"},
      {R"({"Elliptical": {"aspect": -1}})", "invalid value: integer `-1`, expected u16"},
      {R"({"Noise": {"seed": -1, "roughness": 0, "model": 0, "restrict": false,
                     "transparency": false}})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"Noise": {"seed": 18446744073709551616, "roughness": 0, "model": 0,
                     "restrict": false, "transparency": false}})",
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<GradientStyle>(c.input), c.expected) << c.input;
  }
  EXPECT_EQ(read<GradientStyle>(noise("255")).value(),
            GradientStyle(NoiseStyle{1, 2, 255, false, true}));
  EXPECT_EQ(read<GradientStyle>(R"({"Spiral": {"turns": -32768}})").value(),
            GradientStyle(SpiralStyle{-32768}));
}

TEST(EffectsJsonRules, FlagsTextsListsAndPairsTakeOnlyTheirOwnJsonType) {
  nlohmann::json shadow = json::to_value(sample_shadow());
  shadow["use_global_light"] = 1;
  EXPECT_EQ(json::read<Shadow>(shadow).error(), "invalid type: integer `1`, expected a boolean");

  const ErrorCase paint_cases[] = {
      {R"({"Pattern": {"name": 5, "id": "", "scale": 1}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"Gradient": {"stops": {}, "opacity_stops": [], "style": "Linear", "angle": 0,
                        "scale": 1, "reverse": false, "align": true, "offset": [0, 0]}})",
       "invalid type: map, expected a sequence"},
      {R"({"Gradient": {"stops": [], "opacity_stops": [], "style": "Linear", "angle": 0,
                        "scale": 1, "reverse": false, "align": true, "offset": [0]}})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"Gradient": {"stops": [], "opacity_stops": [], "style": "Linear", "angle": 0,
                        "scale": 1, "reverse": false, "align": true, "offset": [0, 1, 2]}})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"Gradient": {"stops": [], "opacity_stops": [], "style": "Linear", "angle": 0,
                        "scale": 1, "reverse": false, "align": true, "offset": 0}})",
       "invalid type: integer `0`, expected a tuple of size 2"},
  };
  expect_errors<FxPaint>(paint_cases);
}

TEST(EffectsJsonRules, KeysAreMatchedExactlyAndUnknownKeysSkipped) {
  // The later of a repeated key is read; an unknown key's value is never looked at.
  EXPECT_EQ(read<GlobalLight>(R"({"angle": 1, "altitude": 2, "angle": 120,
                                  "extra": {"DropShadow": [null, "x"]}})")
                .value_or(GlobalLight{}),
            (GlobalLight{120.0f, 2.0f}));
  EXPECT_EQ(error_of<GlobalLight>(R"({"Angle": 120, "altitude": 30})"), "missing field `angle`");
  // Two absent fields: the first in field order; a wrong value before an absent one.
  EXPECT_EQ(error_of<FxCommon>(R"({"blend": "Normal"})"), "missing field `enabled`");
  EXPECT_EQ(error_of<FxCommon>(R"({"blend": "Nope"})").substr(0, 24), "unknown variant `Nope`, ");
  // Of two wrong values, the one whose key comes first in byte order.
  EXPECT_EQ(error_of<Effect>(R"({"ColorOverlay": {"common": 1, "color": 2}})"),
            "invalid type: integer `2`, expected struct Color");
}

TEST(EffectsJsonRules, WritersTreatFloatsTheirOwnWay) {
  const GlobalLight light{0.1f, 30.0f};
  EXPECT_EQ(compact(light), R"({"angle":0.1,"altitude":30.0})");
  EXPECT_EQ(json::to_value(light).dump(), R"({"altitude":30.0,"angle":0.10000000149011612})");
  EXPECT_EQ(json::read<GlobalLight>(json::to_value(light)).value(), light);

  // NaN becomes null in a value tree, which reading refuses.
  const GlobalLight nan{std::numeric_limits<float>::quiet_NaN(), 30.0f};
  EXPECT_EQ(json::to_value(nan).dump(), R"({"altitude":30.0,"angle":null})");
  EXPECT_EQ(json::read<GlobalLight>(json::to_value(nan)).error(), "invalid type: null, expected f32");
}

}  // namespace
}  // namespace marblewick_doc::effects::testing
