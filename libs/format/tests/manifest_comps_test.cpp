#include "libs/format/manifest/comps.hpp"

#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace marblewick_format::manifest {
namespace {

using marblewick_color::blend::BlendMode;
using marblewick_testing::json::compact;
using marblewick_testing::json::error_of;
using marblewick_testing::json::ErrorCase;
using marblewick_testing::json::expect_errors;
using marblewick_testing::json::expect_round_trips;
using marblewick_testing::json::pretty;
using marblewick_testing::json::read;

// A state with nothing recorded.
CompStateM bare(std::uint64_t layer) {
  CompStateM state;
  state.layer = layer;
  return state;
}

TEST(ManifestComps, CompWithOnlyItsRequiredKeys) {
  const auto comp = read<LayerCompM>(
      R"({"id": 3, "name": "Day", "apply_visibility": true, "apply_position": false,
          "apply_appearance": true, "extra": [1, 2]})");
  ASSERT_TRUE(comp.has_value()) << comp.error();
  EXPECT_EQ(comp->comment, "");
  EXPECT_TRUE(comp->states.empty());
  EXPECT_EQ(pretty(*comp), R"({
  "id": 3,
  "name": "Day",
  "comment": "",
  "apply_visibility": true,
  "apply_position": false,
  "apply_appearance": true,
  "states": []
})");
}

TEST(ManifestComps, StateWithNothingRecorded) {
  const auto state = read<CompStateM>(R"({"layer": 7})");
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_EQ(*state, bare(7));
  EXPECT_EQ(compact(*state), R"({"layer":7,"visible":null,"position":null,"appearance":null})");
}

TEST(ManifestComps, AppearanceKeysInOrder) {
  CompStateM state{.layer = 18446744073709551615u,
                   .visible = false,
                   .position = std::pair{-5, 12},
                   .appearance = CompAppearanceM{.blend = BlendMode::Multiply,
                                                 .opacity = 0.5f,
                                                 .fill_opacity = 1.0f,
                                                 .effects = {}}};
  EXPECT_EQ(pretty(state), R"({
  "layer": 18446744073709551615,
  "visible": false,
  "position": [
    -5,
    12
  ],
  "appearance": {
    "blend": "Multiply",
    "opacity": 0.5,
    "fill_opacity": 1.0,
    "effects": {
      "enabled": true,
      "items": [],
      "psd_raw": null,
      "reference": null
    }
  }
})");
  expect_round_trips(state);
  const std::string hash(64, 'e');
  state.appearance->effects.psd_raw = hash;
  LayerCompM comp{.id = 1, .name = "Night", .comment = "dark", .apply_visibility = true,
                  .apply_position = true, .apply_appearance = false, .states = {state, bare(2)}};
  expect_round_trips(comp);
}

TEST(ManifestComps, ArrayForms) {
  const auto comp = read<LayerCompM>(
      R"([4, "C", "note", false, true, false,
          [[9, true, [-5, 12], ["Screen", 0.25, 0.75, [false, [], null, null]]], [10]]])");
  ASSERT_TRUE(comp.has_value()) << comp.error();
  ASSERT_EQ(comp->states.size(), 2u);
  EXPECT_EQ(comp->states[0].visible, true);
  EXPECT_EQ(comp->states[0].position, (std::pair{-5, 12}));
  ASSERT_TRUE(comp->states[0].appearance.has_value());
  EXPECT_EQ(comp->states[0].appearance->blend, BlendMode::Screen);
  EXPECT_EQ(comp->states[0].appearance->opacity, 0.25f);
  EXPECT_FALSE(comp->states[0].appearance->effects.enabled);
  EXPECT_EQ(comp->states[1], bare(10));
}

TEST(ManifestComps, ReadingErrors) {
  const ErrorCase comps[] = {
      {R"({"name": "C"})", "missing field `id`"},
      {R"({"id": 1, "apply_position": true})", "missing field `name`"},
      {R"({"id": 1, "name": "C", "apply_position": true, "apply_appearance": true})",
       "missing field `apply_visibility`"},
      {R"({"id": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"id": 1, "name": "C", "comment": null})", "invalid type: null, expected a string"},
      {R"({"id": 1, "name": "C", "states": null})", "invalid type: null, expected a sequence"},
      {R"([1, "C", "", true, false])", "invalid length 5, expected struct LayerCompM with 7 elements"},
  };
  expect_errors<LayerCompM>(comps);
  const ErrorCase states[] = {
      {R"({"visible": true})", "missing field `layer`"},
      {R"({"layer": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"layer": 1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"layer": 1, "position": [1.5, 2]})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"layer": 1, "position": [1]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"layer": 1, "position": [1, 2, 3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"layer": 1, "visible": "yes"})", R"(invalid type: string "yes", expected a boolean)"},
      {R"({"layer": 1, "appearance": {"blend": "Normal", "opacity": 1, "fill_opacity": 1}})",
       "missing field `effects`"},
      {R"({"layer": 1, "appearance": {"blend": "Normal", "opacity": 1, "fill_opacity": 1,
          "effects": null}})",
       "invalid type: null, expected struct EffectsM"},
  };
  expect_errors<CompStateM>(states);
  EXPECT_EQ(error_of<CompAppearanceM>(R"({"blend": "normal"})"),
            "unknown variant `normal`, expected one of `PassThrough`, `Normal`, `Dissolve`, "
            "`Darken`, `Multiply`, `ColorBurn`, `LinearBurn`, `DarkerColor`, `Lighten`, `Screen`, "
            "`ColorDodge`, `LinearDodge`, `LighterColor`, `Overlay`, `SoftLight`, `HardLight`, "
            "`VividLight`, `LinearLight`, `PinLight`, `HardMix`, `Difference`, `Exclusion`, "
            "`Subtract`, `Divide`, `Hue`, `Saturation`, `Color`, `Luminosity`, `Reflect`, `Glow`, "
            "`Negation`, `Xor`, `PaintNetColorBurn`, `PaintNetColorDodge`");
}

}  // namespace
}  // namespace marblewick_format::manifest
