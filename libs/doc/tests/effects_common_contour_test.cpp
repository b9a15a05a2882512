// FxCommon, contours and the global light.

#include "libs/doc/tests/effects_samples.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace marblewick_doc::effects::testing {
namespace {

TEST(EffectsCommon, ReadsObjectAndArrayForms) {
  const FxCommon expected{true, BlendMode::Multiply, 0.75f};
  EXPECT_EQ(read<FxCommon>(R"({"opacity": 0.75, "blend": "Multiply", "enabled": true})").value(),
            expected);
  EXPECT_EQ(read<FxCommon>(R"([true, "Multiply", 0.75])").value(), expected);
  // An extra key is skipped and does not come back.
  const auto extra = read<FxCommon>(R"({"enabled": true, "blend": "Multiply", "opacity": 0.75,
                                        "mode": 3})");
  EXPECT_EQ(extra.value(), expected);
  EXPECT_EQ(compact(*extra), R"({"enabled":true,"blend":"Multiply","opacity":0.75})");
  EXPECT_EQ(json::to_value(*extra).dump(), R"({"blend":"Multiply","enabled":true,"opacity":0.75})");
  // No range: 1.5 is stored as read; an integer reads as a float.
  EXPECT_EQ(read<FxCommon>(R"({"enabled": false, "blend": "Normal", "opacity": 1.5})")->opacity,
            1.5f);
  EXPECT_EQ(read<FxCommon>(R"({"enabled": false, "blend": "Normal", "opacity": 1})")->opacity,
            1.0f);
}

TEST(EffectsCommon, RefusesWithExactTexts) {
  const ErrorCase cases[] = {
      {R"({"enabled": true, "opacity": 1})", "missing field `blend`"},
      {R"({"blend": "Normal"})", "missing field `enabled`"},
      {R"({"enabled": true, "blend": "Normal"})", "missing field `opacity`"},
      {R"([true, "Multiply"])", "invalid length 2, expected struct FxCommon with 3 elements"},
      {R"([true, "Multiply", 1, 2])", "invalid length 4, expected fewer elements in array"},
      {R"("Normal")", "invalid type: string \"Normal\", expected struct FxCommon"},
      {R"({"enabled": 1, "blend": "Normal", "opacity": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"enabled": true, "blend": "normal", "opacity": 1})",
       "unknown variant `normal`, expected one of `PassThrough`, `Normal`, `Dissolve`, `Darken`, "
       "`Multiply`, `ColorBurn`, `LinearBurn`, `DarkerColor`, `Lighten`, `Screen`, `ColorDodge`, "
       "`LinearDodge`, `LighterColor`, `Overlay`, `SoftLight`, `HardLight`, `VividLight`, "
       "`LinearLight`, `PinLight`, `HardMix`, `Difference`, `Exclusion`, `Subtract`, `Divide`, "
       "`Hue`, `Saturation`, `Color`, `Luminosity`, `Reflect`, `Glow`, `Negation`, `Xor`, "
       "`PaintNetColorBurn`, `PaintNetColorDodge`"},
  };
  expect_errors<FxCommon>(cases);
}

TEST(EffectsCommon, NanOpacityEqualsNothing) {
  const FxCommon a{true, BlendMode::Normal, std::numeric_limits<float>::quiet_NaN()};
  EXPECT_NE(a, a);
  EXPECT_EQ((FxCommon{true, BlendMode::Normal, 0.0f}), (FxCommon{true, BlendMode::Normal, -0.0f}));
}

TEST(EffectsContour, LinearReadsFromBothShapesAndWritesAsString) {
  EXPECT_EQ(read<Contour>(R"("Linear")").value(), Contour(LinearContour{}));
  const auto linear = read<Contour>(R"({"Linear": null})");
  EXPECT_EQ(linear.value(), Contour(LinearContour{}));
  EXPECT_EQ(compact(*linear), R"("Linear")");
  EXPECT_EQ(json::to_value(*linear).dump(), R"("Linear")");
}

TEST(EffectsContour, CustomCornersAreWrittenOnlyWhenNotEmpty) {
  const auto ring = read<Contour>(
      R"({"Custom": {"name": "Ring", "points": [{"input": 0, "output": 0}, {"input": 1, "output": 1}]}})");
  ASSERT_TRUE(ring);
  const auto& custom = std::get<CustomContour>(*ring);
  EXPECT_TRUE(custom.corners.empty());
  EXPECT_EQ(custom.points[1], (CurvePoint{1.0f, 1.0f}));
  EXPECT_EQ(compact(*ring),
            R"({"Custom":{"name":"Ring","points":[{"input":0.0,"output":0.0},{"input":1.0,"output":1.0}]}})");
  EXPECT_EQ(read<Contour>(
                R"({"Custom": {"name": "Ring", "points": [[0, 0], [1, 1]], "corners": []}})")
                .value(),
            *ring);

  // [false, false] is kept and written, and is unequal to the empty list.
  const auto flagged = read<Contour>(
      R"({"Custom": {"name": "Ring", "points": [[0, 0], [1, 1]], "corners": [false, false]}})");
  EXPECT_NE(flagged.value(), *ring);
  EXPECT_EQ(compact(*flagged),
            R"({"Custom":{"name":"Ring","points":[{"input":0.0,"output":0.0},{"input":1.0,"output":1.0}],"corners":[false,false]}})");
  EXPECT_EQ(json::to_value(*flagged).dump(),
            R"({"Custom":{"corners":[false,false],"name":"Ring","points":[{"input":0.0,"output":0.0},{"input":1.0,"output":1.0}]}})");
}

TEST(EffectsContour, CustomKeepsWhatItIsGiven) {
  // Points out of input order, a corner list longer than the points, no
  // points at all, an extra key, a custom contour named Linear.
  const auto odd = read<Contour>(
      R"({"Custom": {"smooth": true, "name": "Linear", "points": [[1, 0.5], [0, 2]],
                     "corners": [true, false, true]}})");
  ASSERT_TRUE(odd);
  EXPECT_EQ(compact(*odd),
            R"({"Custom":{"name":"Linear","points":[{"input":1.0,"output":0.5},{"input":0.0,"output":2.0}],"corners":[true,false,true]}})");
  EXPECT_NE(*odd, Contour(LinearContour{}));
  const auto empty = read<Contour>(R"({"Custom": {"name": "", "points": []}})");
  EXPECT_EQ(empty.value(), Contour(CustomContour{"", {}, {}}));
  const Contour straight = CustomContour{"Linear", {{0, 0}, {1, 1}}, {}};
  EXPECT_NE(straight, Contour(LinearContour{}));
  EXPECT_EQ(compact(straight),
            R"({"Custom":{"name":"Linear","points":[{"input":0.0,"output":0.0},{"input":1.0,"output":1.0}]}})");
}

TEST(EffectsContour, RefusesWithExactTexts) {
  const ErrorCase cases[] = {
      {R"("linear")", "unknown variant `linear`, expected `Linear` or `Custom`"},
      {R"("LINEAR")", "unknown variant `LINEAR`, expected `Linear` or `Custom`"},
      {R"({"Cone": {}})", "unknown variant `Cone`, expected `Linear` or `Custom`"},
      {R"("Custom")", "invalid type: unit variant, expected struct variant"},
      {R"({"Custom": ["Ring", []]})", "invalid type: sequence, expected struct variant"},
      {R"({"Custom": {}})", "missing field `name`"},
      {R"({"Custom": {"name": "Ring"}})", "missing field `points`"},
      {R"({"Linear": 0})", "invalid type: integer `0`, expected unit"},
      {R"({"Custom": {"name": "R", "points": [], "corners": [1]}})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"Custom": {"name": 1, "points": []}})", "invalid type: integer `1`, expected a string"},
      {R"({"Custom": {"name": "R", "points": {}}})", "invalid type: map, expected a sequence"},
      {R"({"Custom": {"name": "R", "points": [[0]]}})",
       "invalid length 1, expected struct CurvePoint with 2 elements"},
      {R"({"Custom": {"name": "R", "points": [{"input": 0}]}})", "missing field `output`"},
  };
  expect_errors<Contour>(cases);
}

TEST(EffectsContour, NanPointMakesContourUnequalToItself) {
  const Contour c = CustomContour{"N", {{std::numeric_limits<float>::quiet_NaN(), 0.0f}}, {}};
  EXPECT_NE(c, c);
  EXPECT_EQ(Contour(CustomContour{"Z", {{0.0f, 0.0f}}, {}}),
            Contour(CustomContour{"Z", {{-0.0f, 0.0f}}, {}}));
}

TEST(EffectsGlobalLight, ReadsWritesAndRefuses) {
  EXPECT_EQ(read<GlobalLight>(R"({"angle": 120, "altitude": 30})").value(),
            (GlobalLight{120.0f, 30.0f}));
  EXPECT_EQ(read<GlobalLight>("[120, 30]").value(), (GlobalLight{120.0f, 30.0f}));
  const auto wide = read<GlobalLight>(R"({"altitude": -5, "angle": 400})");
  EXPECT_EQ(compact(wide.value()), R"({"angle":400.0,"altitude":-5.0})");
  EXPECT_EQ(error_of<GlobalLight>(R"({"angle": 120})"), "missing field `altitude`");
  EXPECT_EQ(error_of<GlobalLight>("{}"), "missing field `angle`");
  EXPECT_EQ(error_of<GlobalLight>("[120]"),
            "invalid length 1, expected struct GlobalLight with 2 elements");
  EXPECT_EQ(error_of<GlobalLight>("120"), "invalid type: integer `120`, expected struct GlobalLight");
  EXPECT_EQ(json::to_text(GlobalLight{120.0f, 30.0f}, json::Layout::Pretty),
            "{\n  \"angle\": 120.0,\n  \"altitude\": 30.0\n}");
}

}  // namespace
}  // namespace marblewick_doc::effects::testing
