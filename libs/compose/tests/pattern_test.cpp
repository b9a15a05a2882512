// Pattern tiles: sampling at centres, wrap-around and premultiplied edges,
// placement (offset, scale, rotation), the look in other colour modes, the
// 64-bit size limit and the per-render cache's count and byte limits.

#include "libs/compose/pattern.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace marblewick_compose::pattern {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::pattern::Pattern;
using Px = std::array<float, 4>;

constexpr PixelFormat kRgbaF32{ColorMode::Rgb, SampleType::F32, true};

// A pattern of straight RGBA pixels, row by row.
Pattern make_pattern(std::string name, std::uint32_t w, std::uint32_t h,
                     const std::vector<Px>& pixels) {
  marblewick_raster::Surface surface = marblewick_raster::Surface::new_(kRgbaF32);
  std::vector<float> samples;
  for (const Px& p : pixels) samples.insert(samples.end(), p.begin(), p.end());
  surface.write_region({0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)},
                       samples);
  return Pattern::new_(std::move(name), std::move(surface), w, h);
}

// 3 × 2: red, green, blue / white, black, half-transparent grey.
Pattern six() {
  return make_pattern("six", 3, 2,
                      {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                       {1, 1, 1, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}});
}

void expect_px(const Px& got, const Px& want, const char* what) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f) << what << " [" << k << "]";
}

TEST(PatternTile, SamplesCentresWrapsAndKeepsColourAtTransparentEdges) {
  const auto tile = Tile::new_(six());
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->width, 3u);
  EXPECT_EQ(tile->pixels[5], (Px{0.25f, 0.25f, 0.25f, 0.5f}));  // held premultiplied
  expect_px(tile->sample(1.5, 0.5), {0, 1, 0, 1}, "centre of (1, 0)");
  expect_px(tile->sample(2.5, 1.5), {0.5f, 0.5f, 0.5f, 0.5f}, "centre of (2, 1), straight");
  expect_px(tile->sample(-0.5, 0.5), {0, 0, 1, 1}, "u = -0.5 is the last column");
  expect_px(tile->sample(1.5, -0.5), {0, 0, 0, 1}, "v = -0.5 is the last row");
  expect_px(tile->sample(3.5 + 3e9, 2.5 - 4e9), {1, 0, 0, 1}, "far away wraps");
  expect_px(tile->sample(1.0, 0.5), {0.5f, 0.5f, 0, 1}, "between red and green");

  // Halfway between opaque red and transparent: red at half alpha.
  const auto edge = Tile::new_(make_pattern("edge", 2, 1, {{1, 0, 0, 1}, {0, 1, 0, 0}}));
  expect_px(edge->sample(1.0, 0.5), {1, 0, 0, 0.5f}, "red beside clear");
  const auto clear = Tile::new_(make_pattern("clear", 2, 2, std::vector<Px>(4, {1, 1, 1, 0})));
  EXPECT_EQ(clear->sample(0.7, 1.2), (Px{0, 0, 0, 0}));
}

TEST(PatternPlacement, OffsetScaleAndRotation) {
  const marblewick_geom::Rect frame{10, 20, 50, 60};
  // Linked: the origin is the frame's corner plus the phase.
  const Placement linked = Placement::new_(frame, true, 2.0f, 3.0f, 1.0f, 0.0f);
  EXPECT_EQ(linked.map(12, 23), (std::array<double, 2>{0.5, 0.5}));
  // Unlinked: the frame plays no part.
  const Placement free = Placement::new_(frame, false, 2.0f, 3.0f, 1.0f, 0.0f);
  EXPECT_EQ(free.map(2, 3), (std::array<double, 2>{0.5, 0.5}));
  // An empty frame adds nothing even when linked.
  EXPECT_EQ(Placement::new_({5, 5, 5, 9}, true, 0, 0, 1, 0).map(0, 0),
            (std::array<double, 2>{0.5, 0.5}));
  // Scale 2 halves tile coordinates; 0, NaN and 0.001 count as 1.
  EXPECT_EQ(Placement::new_(frame, false, 0, 0, 2.0f, 0).map(3, 0), (std::array<double, 2>{1.75, 0.25}));
  for (float bad : {0.0f, std::numeric_limits<float>::quiet_NaN(), 0.001f, -2.0f}) {
    EXPECT_EQ(Placement::new_(frame, false, 0, 0, bad, 0).inverse_scale, 1.0) << bad;
  }
  // 90 degrees: u = -dy, v = dx.
  const auto [u, v] = Placement::new_(frame, false, 0, 0, 1, 90).map(3, 0);
  EXPECT_NEAR(u, -0.5, 1e-12);
  EXPECT_NEAR(v, 3.5, 1e-12);

  // Rendered: the tile repeats from the origin.
  const auto tile = Tile::new_(six());
  const auto out = render(*tile, Placement::new_(frame, true, 1, 0, 1, 0), {10, 20, 15, 21});
  ASSERT_EQ(out.size(), 5u);
  expect_px(out[0], {0, 0, 1, 1}, "x 10 is column 2");
  expect_px(out[1], {1, 0, 0, 1}, "x 11 is column 0");
  expect_px(out[4], {1, 0, 0, 1}, "x 14 wraps to column 0");
}

TEST(PatternRgba, LookInOtherModes) {
  const Pattern p = make_pattern("c", 1, 1, {{1, 0, 0, 0.5f}});
  const auto grey = pattern_rgba(p, ColorMode::Grayscale);
  ASSERT_EQ(grey.size(), 1u);
  EXPECT_EQ(grey[0], (Px{0.299f, 0.299f, 0.299f, 0.5f}));
  EXPECT_EQ(pattern_rgba(p, ColorMode::Bitmap), grey);
  EXPECT_EQ(pattern_rgba(p, ColorMode::Lab)[0], (Px{1, 0, 0, 0.5f}));
  EXPECT_EQ(pattern_rgba(p, ColorMode::Rgb)[0], (Px{1, 0, 0, 0.5f}));
  const Px through_cmyk = pattern_rgba(p, ColorMode::Cmyk)[0];
  EXPECT_EQ(through_cmyk[3], 0.5f);

  EXPECT_EQ(display_mode(ColorMode::Duotone), ColorMode::Grayscale);
  EXPECT_EQ(display_mode(ColorMode::Bitmap), ColorMode::Grayscale);
  EXPECT_EQ(display_mode(ColorMode::Multichannel), ColorMode::Rgb);
  EXPECT_EQ(display_mode(ColorMode::Indexed), ColorMode::Rgb);
  EXPECT_EQ(display_mode(ColorMode::Lab), ColorMode::Lab);
}

TEST(PatternRgba, SizeLimitsInSixtyFourBits) {
  Pattern p = six();
  // 65,536 × 65,537 wraps to 65,536 in 32 bits; it is far above the limit.
  p.width = 65'536;
  p.height = 65'537;
  EXPECT_TRUE(pattern_rgba(p, ColorMode::Rgb).empty());
  EXPECT_FALSE(Tile::new_(p));
  PreparedPatterns cache({&p, 1}, ColorMode::Rgb);
  EXPECT_FALSE(cache.get(p.id, p.name));
  EXPECT_EQ(cache.charged(), 0u);
  p.width = 0;
  EXPECT_TRUE(pattern_rgba(p, ColorMode::Rgb).empty());
  // 8192 × 8193 is one row over.
  p.width = 8192;
  p.height = 8193;
  EXPECT_TRUE(pattern_rgba(p, ColorMode::Rgb).empty());
}

TEST(PreparedPatterns, BuildsOnceAndChargesTheBudget) {
  const std::vector<Pattern> list = {six(), make_pattern("two", 2, 1, {{1, 0, 0, 1}, {0, 0, 1, 1}})};
  PreparedPatterns cache(list, ColorMode::Grayscale);
  const auto a = cache.get("", "six");
  ASSERT_TRUE(a);
  EXPECT_EQ(cache.get(list[0].id, ""), a);  // by id, the same shared tile
  EXPECT_EQ(cache.charged(), 6u * 16u);
  EXPECT_EQ(a->pixels[0][0], 0.299f);  // built in the cache's mode
  EXPECT_FALSE(cache.get("", "missing"));

  // Many threads asking at once share one build.
  std::vector<std::shared_ptr<const Tile>> got(8);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { got[i] = cache.get("", "two"); });
  }
  for (const auto& t : got) EXPECT_EQ(t, got[0]);
  EXPECT_EQ(cache.charged(), 8u * 16u);
}

TEST(PreparedPatterns, OverTheLimitsBuildsUncached) {
  std::vector<Pattern> list;
  for (int i = 0; i < 65; ++i) {
    list.push_back(make_pattern("p" + std::to_string(i), 1, 1, {{1, 1, 1, 1}}));
  }
  PreparedPatterns cache(list, ColorMode::Rgb);
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(cache.get("", "p" + std::to_string(i)));
  EXPECT_EQ(cache.charged(), 64u * 16u);
  // The 65th: a new tile for each request, nothing charged.
  const auto first = cache.get("", "p64");
  ASSERT_TRUE(first);
  EXPECT_NE(cache.get("", "p64"), first);
  EXPECT_EQ(cache.charged(), 64u * 16u);

  // A budget too small for the pattern: built, not cached.
  PreparedPatterns tight(list, ColorMode::Rgb, 15);
  const auto t = tight.get("", "p0");
  ASSERT_TRUE(t);
  EXPECT_NE(tight.get("", "p0"), t);
  EXPECT_EQ(tight.charged(), 0u);

  // Uncached, a pattern above 16,777,216 pixels gives nothing (no pixel is
  // read: the size alone refuses it).
  Pattern big = list[0];
  big.width = 5000;
  big.height = 5000;
  PreparedPatterns no_room({&big, 1}, ColorMode::Rgb, 0);
  EXPECT_FALSE(no_room.get(big.id, ""));
}

}  // namespace
}  // namespace marblewick_compose::pattern
