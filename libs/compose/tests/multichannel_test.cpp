#include "libs/compose/multichannel.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace marblewick_compose::multichannel {
namespace {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::AlphaChannel;
using marblewick_doc::Document;
using marblewick_doc::SpotInk;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr PixelFormat kGrayF32{ColorMode::Grayscale, SampleType::F32, false};
constexpr Rect kRect{0, 0, 4, 2};

Document doc_with(std::vector<AlphaChannel> channels) {
  Document doc = Document::new_("inks", 4, 2, ColorMode::Multichannel, SampleType::U8);
  doc.channels = std::move(channels);
  return doc;
}

// A channel over `surface`: a spot channel of that ink colour and solidity
// when `ink_colour` is given, else an alpha channel.
AlphaChannel ink(Surface surface, std::optional<Color> ink_colour, float solidity) {
  AlphaChannel channel{.name = "ink", .surface = std::move(surface), .spot = std::nullopt};
  if (ink_colour) channel.spot = SpotInk{.color = *ink_colour, .solidity = solidity};
  return channel;
}

// The same with the value `value` over the rectangle, stored in tiles.
AlphaChannel channel(float value, std::optional<Color> ink_colour, float solidity) {
  Surface surface = Surface::new_(kGrayF32);
  surface.fill_rect(kRect, std::vector<float>{value});
  return ink(std::move(surface), ink_colour, solidity);
}

// An alpha channel whose overlay is `overlay` at full opacity: the overlay
// is for the screen and never prints.
AlphaChannel overlaid(float value, Color overlay) {
  AlphaChannel c = channel(value, std::nullopt, 0.0f);
  c.color = overlay;
  c.opacity = 1.0f;
  return c;
}

const Color kRed{ColorMode::Rgb, {1, 0, 0, 0}, 1};
const Color kBlue{ColorMode::Rgb, {0, 0, 1, 0}, 1};

TEST(MultichannelInks, InksOverWhitePaper) {
  struct Case {
    const char* what;
    std::vector<AlphaChannel> channels;
    Pixel expected;
  };
  const Case cases[] = {
      {"no channels", {}, {1, 1, 1, 1}},
      {"colourless at 1", {channel(1.0f, std::nullopt, 0.5f)}, {1, 1, 1, 1}},
      {"colourless at 0", {channel(0.0f, std::nullopt, 0.5f)}, {0, 0, 0, 1}},
      {"colourless at 0.5", {channel(0.5f, std::nullopt, 0.5f)}, {0.5f, 0.5f, 0.5f, 1}},
      {"red, solidity 0", {channel(1.0f, kRed, 0.0f)}, {1, 0, 0, 1}},
      {"red, solidity 0, over grey",
       {channel(0.5f, std::nullopt, 0.5f), channel(1.0f, kRed, 0.0f)},
       {0.5f, 0, 0, 1}},
      {"red, solid, over grey",
       {channel(0.5f, std::nullopt, 0.5f), channel(1.0f, kRed, 1.0f)},
       {1, 0, 0, 1}},
      {"the later solid ink shows",
       {channel(1.0f, kRed, 1.0f), channel(1.0f, kBlue, 1.0f)},
       {0, 0, 1, 1}},
      {"solidity above 1 counts as 1", {channel(1.0f, kBlue, 7.0f)}, {0, 0, 1, 1}},
      {"half coverage of a transparent red", {channel(0.5f, kRed, 0.0f)}, {1, 0.5f, 0.5f, 1}},
      {"an overlay colour prints nothing", {overlaid(0.5f, kBlue)}, {0.5f, 0.5f, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    const Buffer out = inks(doc_with(c.channels), kRect);
    ASSERT_EQ(out.pixels.size(), 8u) << c.what;
    for (const Pixel& p : out.pixels) {
      for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(p[i], c.expected[i]) << c.what << " " << i;
    }
  }
}

TEST(MultichannelInks, ChannelsWithoutContentInTheRectangle) {
  const Rect far{1000, 1000, 1002, 1001};
  // A coloured channel whose content lies elsewhere and whose default holds
  // no ink is skipped.
  const Buffer skipped = inks(doc_with({channel(1.0f, kRed, 1.0f)}), far);
  EXPECT_EQ(skipped.pixels.front(), (Pixel{1, 1, 1, 1}));
  // A colourless channel reads its default (0: full black ink).
  const Buffer black = inks(doc_with({channel(1.0f, std::nullopt, 0.5f)}), far);
  EXPECT_EQ(black.pixels.front(), (Pixel{0, 0, 0, 1}));
  // A coloured channel whose default lays ink is printed without content.
  const std::array<float, 1> full{1.0f};
  const Buffer blue =
      inks(doc_with({ink(Surface::with_default(kGrayF32, full), kBlue, 1.0f)}), far);
  EXPECT_EQ(blue.pixels.front(), (Pixel{0, 0, 1, 1}));
}

}  // namespace
}  // namespace marblewick_compose::multichannel
