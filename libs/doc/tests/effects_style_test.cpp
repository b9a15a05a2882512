// The layer style: switches, equality and sharing, the effect list's JSON
// form and re-expression of an effect's colours in a colour mode.

#include "libs/doc/tests/effects_samples.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <variant>

namespace marblewick_doc::effects::testing {
namespace {

Effect with_switch(Effect e, bool on) {
  std::visit(
      [on](auto& kind) {
        if constexpr (requires { kind.common; }) {
          kind.common.enabled = on;
        } else if constexpr (requires { kind.value.common; }) {
          kind.value.common.enabled = on;
        } else {
          kind.value.enabled = on;
        }
      },
      e);
  return e;
}

TEST(EffectsStyle, EnabledFollowsEachKindsSwitch) {
  for (const Effect& e : one_of_each_kind()) {
    EXPECT_TRUE(enabled(with_switch(e, true))) << e.index();
    EXPECT_FALSE(enabled(with_switch(e, false))) << e.index();
  }
  // A bevel's own switch decides; its tones' flags do not.
  Bevel b = sample_bevel();
  b.highlight.enabled = false;
  b.shadow.enabled = false;
  EXPECT_TRUE(enabled(BevelEmbossEffect{b}));
  b.enabled = false;
  b.highlight.enabled = true;
  b.shadow.enabled = true;
  EXPECT_FALSE(enabled(BevelEmbossEffect{b}));
}

TEST(EffectsStyle, DrawsOnlyWithMasterSwitchAndOneItemOn) {
  Effects style;
  EXPECT_TRUE(style.enabled);
  EXPECT_TRUE(style.items.empty());
  EXPECT_FALSE(style.psd_raw);
  EXPECT_FALSE(style.reference);
  EXPECT_FALSE(style.draws());

  for (const Effect& e : one_of_each_kind()) style.items.push_back(with_switch(e, false));
  EXPECT_FALSE(style.draws());
  style.items[4] = with_switch(style.items[4], true);
  EXPECT_TRUE(style.draws());
  style.enabled = false;
  EXPECT_FALSE(style.draws());
  EXPECT_TRUE(enabled(style.items[4]));
}

TEST(EffectsStyle, EqualityAndSharedPsdBytes) {
  Effects a;
  a.items = one_of_each_kind();
  a.psd_raw = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  a.reference = std::pair(10.0, -2.5);

  const Effects copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_EQ(copy.psd_raw.get(), a.psd_raw.get());

  Effects reordered = a;
  std::swap(reordered.items[0], reordered.items[1]);
  EXPECT_NE(reordered, a);

  Effects same_bytes = a;
  same_bytes.psd_raw =
      std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(same_bytes, a);
  Effects other_bytes = a;
  other_bytes.psd_raw =
      std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 4});
  EXPECT_NE(other_bytes, a);
  Effects no_bytes = a;
  no_bytes.psd_raw.reset();
  EXPECT_NE(no_bytes, a);
  EXPECT_NE(a, no_bytes);

  Effects nan_reference = a;
  nan_reference.reference = std::pair(std::numeric_limits<double>::quiet_NaN(), 0.0);
  const Effects nan_copy = nan_reference;
  EXPECT_NE(nan_copy, nan_reference);
  Effects no_reference = a;
  no_reference.reference.reset();
  EXPECT_NE(no_reference, a);
  Effects master_off = a;
  master_off.enabled = false;
  EXPECT_NE(master_off, a);
}

TEST(EffectsStyle, EffectListRoundTripsInOrder) {
  std::vector<Effect> list = one_of_each_kind();
  list.push_back(DropShadowEffect{sample_shadow()});  // a kind may repeat
  EXPECT_EQ(json::read<std::vector<Effect>>(json::to_value(list)).value(), list);
  EXPECT_EQ(read<std::vector<Effect>>(compact(list)).value(), list);
  EXPECT_EQ(compact(std::vector<Effect>{}), "[]");
  EXPECT_TRUE(read<std::vector<Effect>>("[]")->empty());
  // One refused effect refuses the list.
  EXPECT_EQ(error_of<std::vector<Effect>>(R"([{"Satin": )" + compact(sample_satin()) +
                                          R"(}, "ColorOverlay"])"),
            "invalid type: unit variant, expected struct variant");
  EXPECT_EQ(error_of<std::vector<Effect>>("{}"), "invalid type: map, expected a sequence");
}

TEST(EffectsInMode, SameModeGivesAnEqualEffect) {
  for (const Effect& e : one_of_each_kind()) {
    EXPECT_EQ(in_mode(e, ColorMode::Rgb), e) << e.index();
    // Rgb, Indexed and Multichannel colours stay as they are among themselves.
    EXPECT_EQ(in_mode(e, ColorMode::Indexed), e) << e.index();
    EXPECT_EQ(in_mode(e, ColorMode::Multichannel), e) << e.index();
  }
}

TEST(EffectsInMode, ColourlessEffectsComeBackAsTheyWere) {
  const Effect pattern_overlay =
      PatternOverlayEffect{kCommon, "Dots", "id", 2.0f, 30.0f, false, {1.0f, 2.0f}};
  Glow glow = sample_glow();
  glow.paint = PatternPaint{"Dots", "", 1.0f};
  StrokeFx stroke = sample_stroke();
  GradientOverlayEffect no_stops{kCommon, Gradient::default_gradient(), false};
  no_stops.gradient.stops.clear();
  no_stops.gradient.opacity_stops = {{0.0f, 0.5f}};
  for (const Effect& e : {pattern_overlay, Effect(OuterGlowEffect{glow}),
                          Effect(StrokeEffect{stroke}), Effect(no_stops)}) {
    for (const ColorMode mode : {ColorMode::Bitmap, ColorMode::Grayscale, ColorMode::Cmyk,
                                 ColorMode::Lab, ColorMode::Duotone}) {
      EXPECT_EQ(in_mode(e, mode), e) << e.index();
    }
  }
}

TEST(EffectsInMode, VisitsEveryColourTheEffectHolds) {
  // Colours already in Lab pass; any colour left in Rgb is converted, which
  // shows that it was visited.
  const Color lab{ColorMode::Lab, {0.5f, 0.5f, 0.5f, 0.0f}, 1.0f};
  Bevel bevel = sample_bevel();
  bevel.highlight_color = lab;
  bevel.shadow_color = lab;
  EXPECT_EQ(in_mode(BevelEmbossEffect{bevel}, ColorMode::Lab), Effect(BevelEmbossEffect{bevel}));
  bevel.shadow_color = kBlack;
  Bevel bevel_lab = bevel;
  bevel_lab.shadow_color = kBlack.in_mode(ColorMode::Lab);
  EXPECT_EQ(in_mode(BevelEmbossEffect{bevel}, ColorMode::Lab),
            Effect(BevelEmbossEffect{bevel_lab}));

  GradientOverlayEffect overlay{kCommon, Gradient::default_gradient(), true};
  overlay.gradient.stops[0].second = lab;
  GradientOverlayEffect overlay_lab = overlay;
  overlay_lab.gradient.stops[1].second = overlay.gradient.stops[1].second.in_mode(ColorMode::Lab);
  EXPECT_NE(overlay_lab, overlay);
  EXPECT_EQ(in_mode(overlay, ColorMode::Lab), Effect(overlay_lab));
  overlay.gradient.stops[1].second = lab;
  EXPECT_EQ(in_mode(overlay, ColorMode::Lab), Effect(overlay));

  Glow glow = sample_glow();
  glow.paint = GradientPaint{two_stop_gradient()};
  Glow glow_lab = glow;
  for (auto& stop : std::get<GradientPaint>(glow_lab.paint).value.stops) {
    stop.second = stop.second.in_mode(ColorMode::Lab);
  }
  EXPECT_EQ(in_mode(InnerGlowEffect{glow}, ColorMode::Lab), Effect(InnerGlowEffect{glow_lab}));

  Shadow shadow = sample_shadow();
  shadow.color = kRed.in_mode(ColorMode::Cmyk);
  EXPECT_EQ(in_mode(DropShadowEffect{sample_shadow()}, ColorMode::Cmyk),
            Effect(DropShadowEffect{shadow}));
  EXPECT_EQ(in_mode(ColorOverlayEffect{kCommon, kRed}, ColorMode::Grayscale),
            Effect(ColorOverlayEffect{kCommon, {ColorMode::Grayscale, {0.299f, 0.0f, 0.0f, 0.0f}, 1.0f}}));
  Satin satin = sample_satin();
  satin.color = {ColorMode::Duotone, {0.299f, 0.0f, 0.0f, 0.0f}, kRed.alpha};
  EXPECT_EQ(in_mode(SatinEffect{sample_satin()}, ColorMode::Duotone), Effect(SatinEffect{satin}));
}

}  // namespace
}  // namespace marblewick_doc::effects::testing
