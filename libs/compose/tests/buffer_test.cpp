#include "libs/compose/buffer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "libs/color/color.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose {
namespace {

using marblewick_geom::Rect;

TEST(Buffer, TransparentHoldsOneZeroPixelPerPosition) {
  const Buffer b = Buffer::transparent(Rect{-2, 3, 1, 5});
  EXPECT_EQ(b.pixels.size(), 6u);
  for (const Pixel& p : b.pixels) EXPECT_EQ(p, (Pixel{0, 0, 0, 0}));
  EXPECT_TRUE(Buffer::transparent(Rect{4, 4, 4, 9}).pixels.empty());
  EXPECT_TRUE(Buffer::transparent(Rect{5, 5, 2, 9}).pixels.empty());
  const Buffer none = Buffer::empty();
  EXPECT_EQ(none.rect, (Rect{0, 0, 0, 0}));
  EXPECT_TRUE(none.pixels.empty());
}

TEST(Buffer, ToRgba8RoundsClampsAndZeroesNan) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Buffer b{Rect{0, 0, 2, 2},
                 {Pixel{0.5f, 1.2f, -0.1f, nan}, Pixel{0.0f, 1.0f, 0.998f, 0.002f},
                  Pixel{1.0f / 255.0f, 0.5f / 255.0f, 0.49f / 255.0f, 254.5f / 255.0f}}};
  const Rgba8Image image = b.to_rgba8();
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 2u);
  // The buffer holds three pixels for four positions: the fourth stays zero.
  const std::vector<std::uint8_t> want = {128, 255, 0, 0, 0, 255, 254, 1,
                                          1, 1, 0, 255, 0, 0, 0, 0};
  EXPECT_EQ(image.bytes, want);
}

TEST(Buffer, ToRgba8OfLargeBufferMatchesEveryChunk) {
  // More than one 16,384-pixel chunk.
  Buffer b = Buffer::transparent(Rect{0, 0, 300, 130});
  for (std::size_t i = 0; i < b.pixels.size(); ++i) {
    const float v = static_cast<float>(i % 256) / 255.0f;
    b.pixels[i] = Pixel{v, 1.0f - v, 0.5f, 1.0f};
  }
  const Rgba8Image image = b.to_rgba8();
  ASSERT_EQ(image.bytes.size(), 300u * 130u * 4u);
  for (std::size_t i = 0; i < b.pixels.size(); ++i) {
    ASSERT_EQ(image.bytes[i * 4], i % 256) << i;
    ASSERT_EQ(image.bytes[i * 4 + 1], 255 - i % 256) << i;
    ASSERT_EQ(image.bytes[i * 4 + 2], 128) << i;
  }
}

TEST(Buffer, ToRgba8OfInvertedRectangleIsEmpty) {
  const Rgba8Image image = Buffer{Rect{5, 5, 2, 9}, {}}.to_rgba8();
  EXPECT_EQ(image.width, 0u);
  EXPECT_EQ(image.height, 4u);
  EXPECT_TRUE(image.bytes.empty());
}

TEST(Buffer, OverBackground) {
  const Buffer b{Rect{0, 0, 3, 1},
                 {Pixel{0.9f, 0.1f, 0.3f, 0.0f}, Pixel{0.9f, 0.1f, 0.3f, 1.0f},
                  Pixel{1.0f, 0.0f, 0.5f, 0.25f}}};
  const Buffer flat = b.over_background({0.2f, 0.4f, 0.6f});
  EXPECT_EQ(flat.rect, b.rect);
  EXPECT_EQ(flat.pixels[0], (Pixel{0.2f, 0.4f, 0.6f, 1.0f}));
  EXPECT_EQ(flat.pixels[1], (Pixel{0.9f, 0.1f, 0.3f, 1.0f}));
  EXPECT_EQ(flat.pixels[2], (Pixel{1.0f * 0.25f + 0.2f * 0.75f, 0.0f * 0.25f + 0.4f * 0.75f,
                                   0.5f * 0.25f + 0.6f * 0.75f, 1.0f}));
}

TEST(Buffer, OverOperation) {
  const Pixel backdrop{0.2f, 0.4f, 0.6f, 0.5f};
  // Effective alpha 0 or less keeps the backdrop, whatever its colour.
  EXPECT_EQ(over(backdrop, Pixel{1, 1, 1, 0.0f}), backdrop);
  EXPECT_EQ(over(backdrop, Pixel{1, 1, 1, 1.0f}, 0.0f), backdrop);
  EXPECT_EQ(over(backdrop, Pixel{1, 1, 1, 1.0f}, -1.0f), backdrop);
  // Over a transparent backdrop the source colour comes through unchanged.
  EXPECT_EQ(over(Pixel{0, 0, 0, 0}, Pixel{0.3f, 0.7f, 0.9f, 0.4f}),
            (Pixel{0.3f, 0.7f, 0.9f, 0.4f}));
  const float a = 0.8f * 0.5f;
  const float g = (1.0f - a) * 0.5f;
  const float o = a + g;
  EXPECT_EQ(over(backdrop, Pixel{1.0f, 0.0f, 0.5f, 0.8f}, 0.5f),
            (Pixel{(1.0f * a + 0.2f * g) / o, (0.0f * a + 0.4f * g) / o,
                   (0.5f * a + 0.6f * g) / o, o}));
}

TEST(Buffer, SurfaceToBufferReadsStraightRgba) {
  using namespace marblewick_color;
  const float grey = 0.25f;
  const auto surface = marblewick_raster::Surface::with_default(
      PixelFormat{ColorMode::Grayscale, SampleType::F32, false}, std::span<const float>(&grey, 1));
  const Buffer b = surface_to_buffer(surface, Rect{-3, -3, 1, 0});
  EXPECT_EQ(b.rect, (Rect{-3, -3, 1, 0}));
  ASSERT_EQ(b.pixels.size(), 12u);
  for (const Pixel& p : b.pixels) EXPECT_EQ(p, (Pixel{0.25f, 0.25f, 0.25f, 1.0f}));
  EXPECT_TRUE(surface_to_buffer(surface, Rect{0, 0, 0, 5}).pixels.empty());
}

// Each scratch test runs on the calling test thread, whose spare starts empty
// unless an earlier test left one: drain it first.
void drain_spare() {
  Buffer b = scratch_buffer(Rect{0, 0, 1, 1});
  (void)b;
}

TEST(Buffer, ScratchReusesTheThreadsSpare) {
  drain_spare();
  Buffer first = scratch_buffer(Rect{0, 0, 16, 16});
  ASSERT_EQ(first.pixels.size(), 256u);
  for (Pixel& p : first.pixels) p = Pixel{7, 7, 7, 7};
  const Pixel* storage = first.pixels.data();
  recycle_buffer(std::move(first));

  // Shorter: the same storage, stale values kept.
  Buffer again = scratch_buffer(Rect{10, 10, 20, 20});
  EXPECT_EQ(again.rect, (Rect{10, 10, 20, 20}));
  EXPECT_EQ(again.pixels.data(), storage);
  ASSERT_EQ(again.pixels.size(), 100u);
  EXPECT_EQ(again.pixels[99], (Pixel{7, 7, 7, 7}));
  recycle_buffer(std::move(again));

  // Longer than the last length: the new pixels are zero.
  Buffer longer = scratch_buffer(Rect{0, 0, 12, 12});
  ASSERT_EQ(longer.pixels.size(), 144u);
  EXPECT_EQ(longer.pixels[99], (Pixel{7, 7, 7, 7}));
  EXPECT_EQ(longer.pixels[100], (Pixel{0, 0, 0, 0}));
  recycle_buffer(std::move(longer));
}

TEST(Buffer, NestedScratchStartsEmptyAndTheLargerSpareStays) {
  drain_spare();
  Buffer outer = scratch_buffer(Rect{0, 0, 64, 64});
  for (Pixel& p : outer.pixels) p = Pixel{1, 1, 1, 1};
  Buffer inner = scratch_buffer(Rect{0, 0, 8, 8});
  for (const Pixel& p : inner.pixels) EXPECT_EQ(p, (Pixel{0, 0, 0, 0}));
  const std::size_t outer_capacity = outer.pixels.capacity();
  const Pixel* outer_storage = outer.pixels.data();
  recycle_buffer(std::move(inner));
  recycle_buffer(std::move(outer));  // larger: replaces the inner's storage
  Buffer next = scratch_buffer(Rect{0, 0, 2, 2});
  EXPECT_EQ(next.pixels.data(), outer_storage);
  EXPECT_GE(next.pixels.capacity(), outer_capacity);

  // A smaller buffer handed back is released; the spare stays.
  recycle_buffer(std::move(next));
  Buffer small = scratch_buffer(Rect{0, 0, 1, 1});
  Buffer small2 = scratch_buffer(Rect{0, 0, 1, 1});  // fresh: the spare is out
  recycle_buffer(std::move(small2));
  recycle_buffer(std::move(small));
  Buffer last = scratch_buffer(Rect{0, 0, 1, 1});
  EXPECT_EQ(last.pixels.data(), outer_storage);
}

TEST(Buffer, ScratchOverOneTileIsFreshAndNotKept) {
  drain_spare();
  Buffer big = scratch_buffer(Rect{0, 0, 257, 256});
  ASSERT_EQ(big.pixels.size(), 257u * 256u);
  for (const Pixel& p : big.pixels) ASSERT_EQ(p, (Pixel{0, 0, 0, 0}));
  const Pixel* storage = big.pixels.data();
  recycle_buffer(std::move(big));
  Buffer small = scratch_buffer(Rect{0, 0, 4, 4});
  EXPECT_NE(small.pixels.data(), storage);
  // Exactly one tile still uses the spare.
  Buffer tile = scratch_buffer(Rect{0, 0, 256, 256});
  for (Pixel& p : tile.pixels) p = Pixel{3, 3, 3, 3};
  const Pixel* tile_storage = tile.pixels.data();
  recycle_buffer(std::move(tile));
  Buffer reused = scratch_buffer(Rect{0, 0, 256, 256});
  EXPECT_EQ(reused.pixels.data(), tile_storage);
  EXPECT_EQ(reused.pixels[65535], (Pixel{3, 3, 3, 3}));
}

}  // namespace
}  // namespace marblewick_compose

namespace marblewick_compose {
namespace {

// The byte rule written out, for comparing every pixel of a long buffer.
std::uint8_t byte_rule(float v) {
  if (std::isnan(v)) return 0;
  const float c = std::min(std::max(v, 0.0f), 1.0f);
  return static_cast<std::uint8_t>(std::floor(c * 255.0f + 0.5f));
}

TEST(Buffer, ToRgba8EqualsTheByteRuleAtEveryHalfLevel) {
  // Values around every half level k + 0.5 (in units of 1/255) and around the
  // ends, a few bits either side, in a buffer long enough for the vector path.
  std::vector<float> values = {std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::infinity(), -0.0f, 2.0f};
  for (int k = 0; k <= 255; ++k) {
    for (const float centre : {static_cast<float>(k) / 255.0f, (k + 0.5f) / 255.0f}) {
      float v = centre;
      for (int step = 0; step < 3; ++step) v = std::nextafter(v, -1.0f);
      for (int step = 0; step < 7; ++step) {
        values.push_back(v);
        v = std::nextafter(v, 2.0f);
      }
    }
  }
  while (values.size() % 4 != 3) values.push_back(0.25f);  // a scalar tail too
  Buffer b{Rect{0, 0, static_cast<std::int32_t>(values.size() / 4 + 1), 1}, {}};
  for (std::size_t i = 0; i + 4 <= values.size() + 1; i += 4) {
    Pixel p{};
    for (int c = 0; c < 4; ++c) p[c] = i + c < values.size() ? values[i + c] : 0.5f;
    b.pixels.push_back(p);
  }
  const Rgba8Image image = b.to_rgba8();
  ASSERT_EQ(image.bytes.size(), b.pixels.size() * 4);
  for (std::size_t i = 0; i < b.pixels.size(); ++i) {
    for (int c = 0; c < 4; ++c) {
      ASSERT_EQ(image.bytes[i * 4 + c], byte_rule(b.pixels[i][c])) << b.pixels[i][c];
    }
  }
}

}  // namespace
}  // namespace marblewick_compose
