#include "libs/compose/blend_if.hpp"

#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "libs/doc/layer.hpp"

namespace marblewick_compose {
namespace {

using marblewick_color::ColorMode;
using marblewick_doc::Layer;
using marblewick_doc::blend_if::BlendIf;
using marblewick_doc::blend_if::BlendIfEntry;
using marblewick_doc::blend_if::BlendRange;
using marblewick_geom::Rect;

Layer raster_layer() {
  return Layer::raster("layer", {ColorMode::Rgb, marblewick_color::SampleType::U8, true});
}

BlendRange range(std::uint8_t bl, std::uint8_t bh, std::uint8_t wl, std::uint8_t wh) {
  BlendRange r;
  r.black = {bl, bh};
  r.white = {wl, wh};
  return r;
}

BlendIf with_entry(std::size_t channel, const BlendIfEntry& entry) {
  BlendIf b;
  b.ranges.resize(channel + 1);
  b.ranges[channel] = entry;
  return b;
}

TEST(BlendIf, ActiveOnlyForNonNeutralRangesInGreyRgbAndDuotone) {
  Layer layer = raster_layer();
  EXPECT_FALSE(blend_if_active(layer, ColorMode::Rgb));
  layer.blend_if.ranges.resize(3);  // neutral entries only
  EXPECT_FALSE(blend_if_active(layer, ColorMode::Rgb));
  layer.blend_if.ranges[2][1].white.second = 254;
  for (const ColorMode mode : {ColorMode::Grayscale, ColorMode::Rgb, ColorMode::Duotone}) {
    EXPECT_TRUE(blend_if_active(layer, mode));
  }
  for (const ColorMode mode : {ColorMode::Bitmap, ColorMode::Indexed, ColorMode::Cmyk,
                               ColorMode::Lab, ColorMode::Multichannel}) {
    EXPECT_FALSE(blend_if_active(layer, mode));
  }
}

TEST(BlendIf, ChannelWeights) {
  struct Row {
    ColorMode mode;
    std::uint32_t bits;
    std::optional<ChannelWeights> want;
  };
  const std::optional<ChannelWeights> none;
  for (const Row& r : {
           Row{ColorMode::Rgb, 0, none},
           Row{ColorMode::Rgb, 0b101, ChannelWeights{0, 1, 0}},
           Row{ColorMode::Rgb, 0b010, ChannelWeights{1, 0, 1}},
           Row{ColorMode::Rgb, 0b1000, none},  // a fourth channel: all weights stay 1
           Row{ColorMode::Grayscale, 0b1, ChannelWeights{0, 0, 0}},
           Row{ColorMode::Duotone, 0b1, ChannelWeights{0, 0, 0}},
           Row{ColorMode::Grayscale, 0b10, none},
           Row{ColorMode::Grayscale, 0, none},
           Row{ColorMode::Cmyk, 0b1, none},
           Row{ColorMode::Lab, 0b1, none},
       }) {
    Layer layer = raster_layer();
    layer.excluded_channels = r.bits;
    EXPECT_EQ(channel_weights(layer, r.mode), r.want)
        << static_cast<int>(r.mode) << " bits " << r.bits;
  }
}

TEST(BlendIf, ChannelRestrictionMixesColoursAndKeepsAlpha) {
  std::vector<Pixel> dst = {Pixel{0.9f, 0.8f, 0.7f, 1.0f}, Pixel{0.1f, 0.2f, 0.3f, 0.5f}};
  const std::vector<Pixel> backdrop = {Pixel{0.2f, 0.3f, 0.4f, 0.25f},
                                       Pixel{0.6f, 0.6f, 0.6f, 1.0f}};
  restrict_channels(dst, backdrop, ChannelWeights{0, 1, 0});
  EXPECT_EQ(dst[0], (Pixel{0.2f, 0.8f, 0.4f, 1.0f}));
  EXPECT_EQ(dst[1], (Pixel{0.6f, 0.6f + (0.2f - 0.6f), 0.6f, 0.5f}));
  // Grey documents with their channel excluded change only alpha.
  restrict_channels(dst, backdrop, ChannelWeights{0, 0, 0});
  EXPECT_EQ(dst[1], (Pixel{0.6f, 0.6f, 0.6f, 0.5f}));
}

TEST(BlendIf, TonalLevelsSnapWithinATenThousandth) {
  EXPECT_EQ(tonal_level(63.99995f / 255.0f), 64.0f);
  EXPECT_FLOAT_EQ(tonal_level(63.9f / 255.0f), 63.9f);
  EXPECT_EQ(tonal_level(-0.5f), 0.0f);
  EXPECT_EQ(tonal_level(1.5f), 255.0f);
  EXPECT_EQ(tonal_level(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(BlendIf, RangeRamps) {
  struct Row {
    BlendRange r;
    float v, want;
  };
  for (const Row& row : {
           Row{range(64, 64, 255, 255), 64.0f, 1.0f},
           Row{range(64, 64, 255, 255), 63.9f, 0.0f},
           Row{range(0, 0, 128, 192), 128.0f, 1.0f},
           Row{range(0, 0, 128, 192), 100.0f, 1.0f},
           Row{range(0, 0, 128, 192), 160.0f, 0.5f},
           Row{range(0, 0, 128, 192), 192.0f, 0.0f},
           Row{range(0, 0, 128, 192), 230.0f, 0.0f},
           Row{range(10, 30, 255, 255), 20.0f, 0.5f},
           Row{range(10, 30, 255, 255), 5.0f, 0.0f},
           Row{range(10, 30, 200, 200), 201.0f, 0.0f},
           Row{range(10, 30, 200, 200), 200.0f, 1.0f},
           Row{range(30, 10, 255, 255), 29.0f, 0.0f},  // reversed split: a step at low
           Row{range(0, 0, 255, 255), 0.0f, 1.0f},
           Row{range(0, 0, 255, 255), 255.0f, 1.0f},
       }) {
    EXPECT_EQ(range_weight(row.r, row.v), row.want) << row.v;
  }
}

TEST(BlendIf, GreyBlackSplitCountsNearlyWholeLevels) {
  const BlendIf ranges = with_entry(0, BlendIfEntry{range(64, 64, 255, 255), BlendRange{}});
  const Pixel nearly{63.99995f / 255.0f, 0, 0, 1};
  const Pixel below{63.9f / 255.0f, 0, 0, 1};
  EXPECT_EQ(blend_if_weight(ranges, ColorMode::Grayscale, &nearly, nullptr), 1.0f);
  EXPECT_EQ(blend_if_weight(ranges, ColorMode::Grayscale, &below, nullptr), 0.0f);
  // Entry 1 of a one-channel document reads the same channel.
  const BlendIf second = with_entry(1, BlendIfEntry{range(64, 64, 255, 255), BlendRange{}});
  EXPECT_EQ(blend_if_weight(second, ColorMode::Duotone, &below, nullptr), 0.0f);
}

TEST(BlendIf, UnderlyingWhiteSplitOnTheRgbGrey) {
  const BlendIf ranges = with_entry(0, BlendIfEntry{BlendRange{}, range(0, 0, 128, 192)});
  struct Row {
    float level, want;
  };
  for (const Row r : {Row{100, 1.0f}, Row{128, 1.0f}, Row{160, 0.5f}, Row{192, 0.0f},
                      Row{250, 0.0f}}) {
    const float c = r.level / 255.0f;
    const std::vector<Pixel> backdrop = {Pixel{c, c, c, 1.0f}};
    std::vector<Pixel> dst = {Pixel{1.0f, 0.0f, 0.0f, 1.0f}};
    mix_blend_if(ranges, ColorMode::Rgb, std::nullopt, backdrop, dst);
    EXPECT_NEAR(dst[0][0], c + (1.0f - c) * r.want, 1e-6f) << r.level;
    EXPECT_NEAR(dst[0][1], c * (1.0f - r.want), 1e-6f) << r.level;
    EXPECT_EQ(dst[0][3], 1.0f);
  }
}

TEST(BlendIf, TransparentPixelsTakeNoPart) {
  // This layer's side hides everything; a transparent own pixel takes no part.
  const BlendIf ranges = with_entry(0, BlendIfEntry{range(255, 255, 255, 255), BlendRange{}});
  const std::vector<Pixel> backdrop = {Pixel{0.5f, 0.5f, 0.5f, 1.0f}};
  const std::vector<Pixel> own = {Pixel{0.2f, 0.2f, 0.2f, 0.0f}};
  std::vector<Pixel> dst = {Pixel{0.3f, 0.3f, 0.3f, 1.0f}};
  mix_blend_if(ranges, ColorMode::Rgb, std::span<const Pixel>(own), backdrop, dst);
  EXPECT_EQ(dst[0], (Pixel{0.3f, 0.3f, 0.3f, 1.0f}));
  // Without own pixels the composited pixel stands for the layer's: hidden.
  mix_blend_if(ranges, ColorMode::Rgb, std::nullopt, backdrop, dst);
  EXPECT_EQ(dst[0], (Pixel{0.5f, 0.5f, 0.5f, 1.0f}));
  // The underlying side ignores a transparent backdrop pixel.
  const BlendIf under = with_entry(0, BlendIfEntry{BlendRange{}, range(255, 255, 255, 255)});
  std::vector<Pixel> over_clear = {Pixel{0.3f, 0.3f, 0.3f, 0.7f}};
  mix_blend_if(under, ColorMode::Rgb, std::nullopt,
               std::vector<Pixel>{Pixel{0.9f, 0.9f, 0.9f, 0.0f}}, over_clear);
  EXPECT_EQ(over_clear[0], (Pixel{0.3f, 0.3f, 0.3f, 0.7f}));
}

TEST(BlendIf, PartialWeightMixesPremultipliedTowardTheBackdrop) {
  const BlendIf ranges = with_entry(0, BlendIfEntry{BlendRange{}, range(0, 0, 128, 192)});
  const float c = 160.0f / 255.0f;  // weight 0.5
  const std::vector<Pixel> backdrop = {Pixel{c, c, c, 0.5f}};
  std::vector<Pixel> dst = {Pixel{1.0f, 0.0f, 0.2f, 1.0f}};
  mix_blend_if(ranges, ColorMode::Rgb, std::nullopt, backdrop, dst);
  const float alpha = 0.5f + (1.0f - 0.5f) * 0.5f;
  EXPECT_EQ(dst[0][3], alpha);
  EXPECT_NEAR(dst[0][0], (c * 0.5f + (1.0f - c * 0.5f) * 0.5f) / alpha, 1e-6f);
  EXPECT_NEAR(dst[0][2], (c * 0.5f + (0.2f - c * 0.5f) * 0.5f) / alpha, 1e-6f);
}

TEST(BlendIf, ApplyRendersOwnPixelsExceptForAdjustmentsAndDeepGroups) {
  const Rect rect{0, 0, 1, 1};
  const BlendIf hide_dark = with_entry(0, BlendIfEntry{range(128, 128, 255, 255), BlendRange{}});
  const Buffer backdrop{rect, {Pixel{0.5f, 0.5f, 0.5f, 1.0f}}};

  // A raster layer tests its rendered pixels (dark here, so hidden), not the
  // bright composite.
  Layer layer = raster_layer();
  layer.blend_if = hide_dark;
  int renders = 0;
  auto dark = [&](const Layer&, const Rect& r) -> std::optional<Buffer> {
    ++renders;
    return Buffer{r, {Pixel{0.1f, 0.1f, 0.1f, 1.0f}}};
  };
  Buffer dst{rect, {Pixel{0.9f, 0.9f, 0.9f, 1.0f}}};
  apply_blend_if(layer, ColorMode::Rgb, backdrop, dst, dark);
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(dst.pixels[0], backdrop.pixels[0]);

  // An adjustment layer tests its own result: bright, so it stays.
  Layer adjustment(marblewick_doc::LayerId{}, "levels", marblewick_doc::adjust::Adjustment{});
  adjustment.blend_if = hide_dark;
  dst = Buffer{rect, {Pixel{0.9f, 0.9f, 0.9f, 1.0f}}};
  apply_blend_if(adjustment, ColorMode::Rgb, backdrop, dst, dark);
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(dst.pixels[0], (Pixel{0.9f, 0.9f, 0.9f, 1.0f}));

  // Groups render one level deeper each; from two levels on they use the
  // composite, and the counter is restored afterwards.
  Layer group(marblewick_doc::LayerId{}, "group", marblewick_doc::Group{});
  group.blend_if = hide_dark;
  std::vector<int> depths;
  auto record = [&](const Layer&, const Rect& r) -> std::optional<Buffer> {
    depths.push_back(BLEND_IF_GROUPS().get());
    return Buffer{r, {Pixel{0.1f, 0.1f, 0.1f, 1.0f}}};
  };
  for (const int start : {0, 1, 2}) {
    auto scope = BLEND_IF_GROUPS().scoped(start);
    dst = Buffer{rect, {Pixel{0.9f, 0.9f, 0.9f, 1.0f}}};
    apply_blend_if(group, ColorMode::Rgb, backdrop, dst, record);
    EXPECT_EQ(BLEND_IF_GROUPS().get(), start);
    const Pixel want = start < 2 ? backdrop.pixels[0] : Pixel{0.9f, 0.9f, 0.9f, 1.0f};
    EXPECT_EQ(dst.pixels[0], want);
  }
  EXPECT_EQ(depths, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace marblewick_compose
