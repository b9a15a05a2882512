#pragma once
// Sample effect records shared by the effects tests, with the shared JSON
// checks in reach.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/effects/effects.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_doc::effects::testing {

namespace json = marblewick_base::json;
using marblewick_testing::json::compact;
using marblewick_testing::json::error_of;
using marblewick_testing::json::ErrorCase;
using marblewick_testing::json::expect_errors;
using marblewick_testing::json::expect_round_trips;
using marblewick_testing::json::read;

using marblewick_color::blend::BlendMode;

inline const FxCommon kCommon{true, BlendMode::Multiply, 0.75f};
inline const Color kRed{ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f};
inline const Color kBlue{ColorMode::Rgb, {0.0f, 0.0f, 1.0f, 0.0f}, 0.5f};
inline const Color kWhite{ColorMode::Rgb, {1.0f, 1.0f, 1.0f, 0.0f}, 1.0f};
inline const Color kBlack{ColorMode::Rgb, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f};

inline CustomContour ring_contour() {
  return {"Ring", {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, {false, true}};
}

inline Shadow sample_shadow() {
  return {kCommon, kRed, 120.0f, true, 5.0f, 0.25f, 10.0f, LinearContour{}, true, 0.0f, false};
}

inline Glow sample_glow() {
  return {kCommon, ColorPaint{kBlue}, GlowTechnique::Softer, 0.25f, 8.0f, ring_contour(), false,
          0.5f, 0.0f, 0.0f, GlowSource::Edge};
}

inline StrokeFx sample_stroke() {
  return {kCommon, 3.0f, StrokePosition::Center, PatternPaint{"Dots", "p-1", 1.5f}, true};
}

inline Satin sample_satin() {
  return {kCommon, kRed, 45.0f, 4.0f, 6.0f, LinearContour{}, true, false};
}

inline Bevel sample_bevel() {
  Bevel b;
  b.enabled = true;
  b.style = BevelStyle::InnerBevel;
  b.technique = BevelTechnique::ChiselHard;
  b.depth = 1.0f;
  b.up = true;
  b.size = 5.0f;
  b.soften = 0.0f;
  b.angle = 120.0f;
  b.altitude = 30.0f;
  b.use_global_light = true;
  b.gloss_contour = LinearContour{};
  b.gloss_anti_alias = false;
  b.highlight = {true, BlendMode::Screen, 0.75f};
  b.highlight_color = kWhite;
  b.shadow = {true, BlendMode::Multiply, 0.75f};
  b.shadow_color = kBlack;
  b.contour = BevelContour{LinearContour{}, 0.5f, true};
  b.texture = std::nullopt;
  return b;
}

inline BevelTexture sample_texture() { return {"Stone", "t-9", 1.0f, -2.0f, false, true, {3.0f, -2.0f}}; }

inline Gradient two_stop_gradient() {
  Gradient g = Gradient::default_gradient();
  g.stops = {{0.0f, kRed}, {1.0f, kBlue}};
  g.opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.5f}};
  return g;
}

// One effect of every kind, in kind order.
inline std::vector<Effect> one_of_each_kind() {
  return {
      DropShadowEffect{sample_shadow()},
      InnerShadowEffect{sample_shadow()},
      OuterGlowEffect{sample_glow()},
      InnerGlowEffect{sample_glow()},
      StrokeEffect{sample_stroke()},
      ColorOverlayEffect{kCommon, kRed},
      GradientOverlayEffect{kCommon, Gradient::default_gradient(), true},
      PatternOverlayEffect{kCommon, "Dots", "", 1.0f, 0.0f, true, {0.0f, 0.0f}},
      SatinEffect{sample_satin()},
      BevelEmbossEffect{sample_bevel()},
  };
}

// The object form of `value` with `key` taken out, as text.
template <typename T>
std::string without_key(const T& value, const std::string& key) {
  nlohmann::json j = json::to_value(value);
  j.erase(key);
  return j.dump();
}

// The kind list of the Effect "unknown variant" text.
inline constexpr std::string_view kEffectKinds =
    "one of `DropShadow`, `InnerShadow`, `OuterGlow`, `InnerGlow`, `Stroke`, `ColorOverlay`, "
    "`GradientOverlay`, `PatternOverlay`, `Satin`, `BevelEmboss`";

}  // namespace marblewick_doc::effects::testing
