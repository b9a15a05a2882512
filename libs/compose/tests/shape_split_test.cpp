#include "libs/compose/shape_split.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "libs/compose/buffer.hpp"

namespace marblewick_compose::shape_split {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::Fill;
using marblewick_doc::vector::ShapeLayer;
using marblewick_doc::vector::ShapeStroke;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr Rect kCanvas{0, 0, 40, 40};

ShapeLayer stroked_square(bool with_fill = true) {
  ShapeLayer shape;
  marblewick_doc::vector::Subpath sp;
  for (const auto& [x, y] :
       std::array<std::pair<double, double>, 4>{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}}) {
    sp.knots.push_back({{x, y}, {x, y}, {x, y}, false});
  }
  sp.closed = true;
  shape.path.subpaths.push_back(sp);
  if (with_fill) shape.fill = Fill{Fill::Solid{{ColorMode::Rgb, {0, 0, 1, 0}, 1}}};
  ShapeStroke stroke;
  stroke.width = 4.0f;
  stroke.paint = Fill{Fill::Solid{{ColorMode::Rgb, {1, 0, 0, 0}, 1}}};
  shape.stroke = stroke;
  return shape;
}

std::size_t held_count() {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  return c.entries.size();
}

bool held(std::uint64_t k) {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  return c.entries.contains(k);
}

bool share_tiles(const Surface& a, const Surface& b) {
  if (a.tiles().size() != b.tiles().size()) return false;
  auto it = b.tiles().begin();
  for (const auto& [pos, tile] : a.tiles()) {
    if (pos != it->first || !tile.same_tile(it->second)) return false;
    ++it;
  }
  return true;
}

TEST(ShapeSplit, AShapeWithoutAStrokeIsNotSplit) {
  purge_cache();
  ShapeLayer shape = stroked_square();
  shape.stroke.reset();
  EXPECT_FALSE(split(shape, kCanvas, SampleType::U8).has_value());
  EXPECT_EQ(held_count(), 0u);
}

TEST(ShapeSplit, PartsHoldTheFillAndTheStrokeApart) {
  purge_cache();
  const auto parts = split(stroked_square(), kCanvas, SampleType::U8);
  ASSERT_TRUE(parts);
  const PixelFormat rgba8{ColorMode::Rgb, SampleType::U8, true};
  EXPECT_EQ(parts->first.format(), rgba8);
  EXPECT_EQ(parts->second.format(), rgba8);
  EXPECT_EQ(parts->first.rgba(20, 20), (std::array<float, 4>{0, 0, 1, 1}));
  EXPECT_EQ(parts->second.rgba(20, 20)[3], 0.0f);
  EXPECT_EQ(parts->second.rgba(10, 20), (std::array<float, 4>{1, 0, 0, 1}));

  const auto unfilled = split(stroked_square(false), kCanvas, SampleType::U8);
  ASSERT_TRUE(unfilled);
  EXPECT_EQ(unfilled->first.content_bounds(), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(unfilled->second.rgba(10, 20), (std::array<float, 4>{1, 0, 0, 1}));
}

TEST(ShapeSplit, ASecondRequestIsServedFromTheCache) {
  purge_cache();
  const ShapeLayer shape = stroked_square();
  const auto first = split(shape, kCanvas, SampleType::U8);
  const auto again = split(shape, kCanvas, SampleType::U8);
  ASSERT_TRUE(first && again);
  EXPECT_TRUE(share_tiles(first->first, again->first));
  EXPECT_TRUE(share_tiles(first->second, again->second));
  EXPECT_EQ(held_count(), 1u);

  struct Case {
    const char* what;
    ShapeLayer shape;
    Rect canvas;
    SampleType depth;
  };
  ShapeLayer denser = shape;
  denser.density = 0.5f;
  ShapeLayer feathered = shape;
  feathered.feather = 1.0f;
  ShapeLayer wider = shape;
  wider.stroke->width = 5.0f;
  const Case cases[] = {
      {"density", denser, kCanvas, SampleType::U8},
      {"feather", feathered, kCanvas, SampleType::U8},
      {"stroke width", wider, kCanvas, SampleType::U8},
      {"canvas", shape, {0, 0, 41, 40}, SampleType::U8},
      {"depth", shape, kCanvas, SampleType::U16},
  };
  std::size_t expected = 1;
  for (const Case& c : cases) {
    EXPECT_NE(key(c.shape, c.canvas, c.depth), key(shape, kCanvas, SampleType::U8)) << c.what;
    ASSERT_TRUE(split(c.shape, c.canvas, c.depth)) << c.what;
    EXPECT_EQ(held_count(), ++expected) << c.what;
  }
}

TEST(ShapeSplit, TheStrokePartIsFittedToTheCachedPixels) {
  purge_cache();
  ShapeLayer shape = stroked_square();
  const auto plain = split(shape, kCanvas, SampleType::U8);
  ASSERT_TRUE(plain);
  // The cache as the two parts composite: fitting changes nothing where the
  // fill is transparent or opaque, up to the 8-bit rounding.
  Surface composite = Surface::new_({ColorMode::Rgb, SampleType::U8, true});
  for (std::int32_t y = 0; y < 40; ++y) {
    for (std::int32_t x = 0; x < 40; ++x) {
      const Pixel p = over(plain->first.rgba(x, y), plain->second.rgba(x, y));
      if (p[3] > 0.0f) composite.write_pixel(x, y, p);
    }
  }
  shape.cache = composite;
  const auto fitted = split(shape, kCanvas, SampleType::U8);
  ASSERT_TRUE(fitted);
  for (std::int32_t y = 0; y < 40; ++y) {
    for (std::int32_t x = 0; x < 40; ++x) {
      const float fa = plain->first.rgba(x, y)[3];
      if (fa > 0.0f && fa < 0.999f) continue;
      const auto a = plain->second.rgba(x, y);
      const auto b = fitted->second.rgba(x, y);
      if (a[3] == 0.0f && b[3] == 0.0f) continue;
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1.5f / 255.0f) << x << "," << y;
    }
  }
}

// One-pixel surfaces of RGBA F32 (or U8) for the fitting formula.
Surface pixel(const std::array<float, 4>& v, SampleType sample = SampleType::F32) {
  Surface s = Surface::new_({ColorMode::Rgb, sample, true});
  s.write_pixel(0, 0, v);
  return s;
}

TEST(ShapeSplit, FitStrokeRectFormula) {
  struct Case {
    const char* what;
    std::array<float, 4> fill, stroke, cache;
    bool float_samples;
    std::array<float, 4> expected;
  };
  const Case cases[] = {
      {"opaque fill keeps the stroke",
       {0, 0, 1, 1},
       {1, 0, 0, 0.5f},
       {0, 1, 0, 1},
       true,
       {1, 0, 0, 0.5f}},
      {"no stroke: the cache over a clear fill",
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       {0.2f, 0.4f, 0.6f, 0.8f},
       true,
       {0.2f, 0.4f, 0.6f, 0.8f}},
      {"unmixed from the fill",
       {0, 0, 1, 0.5f},
       {1, 0, 0, 1},
       {0.5f, 0, 0.5f, 0.75f},
       true,
       {0.75f, 0, 0.25f, 0.5f}},
      {"above 1 kept in float",
       {0, 0, 0, 0.5f},
       {1, 1, 1, 1},
       {1, 1, 1, 0.9f},
       true,
       {1.125f, 1.125f, 1.125f, 0.8f}},
      {"above 1 clamped otherwise",
       {0, 0, 0, 0.5f},
       {1, 1, 1, 1},
       {1, 1, 1, 0.9f},
       false,
       {1, 1, 1, 0.8f}},
      {"no alpha left: the stroke colour",
       {0, 0, 0, 0.3f},
       {0.5f, 0.25f, 1, 1},
       {1, 1, 1, 0.3f},
       true,
       {0.5f, 0.25f, 1, 0}},
  };
  for (const Case& c : cases) {
    const Surface fill = pixel(c.fill);
    Surface stroke = pixel(c.stroke);
    const Surface cached = pixel(c.cache);
    fit_stroke_rect(fill, stroke, cached, {0, 0, 1, 1}, c.float_samples);
    const auto got = stroke.rgba(0, 0);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << c.what << " " << i;
  }
}

TEST(ShapeSplit, The33rdSplitEvictsTheLeastRecentlyUsed) {
  purge_cache();
  const ShapeLayer shape = stroked_square();
  std::vector<Rect> canvases;
  for (std::int32_t i = 0; i < 33; ++i) canvases.push_back({0, 0, 40 + i, 40});
  for (std::size_t i = 0; i < 32; ++i) ASSERT_TRUE(split(shape, canvases[i], SampleType::U8));
  EXPECT_EQ(held_count(), 32u);
  ASSERT_TRUE(split(shape, canvases[0], SampleType::U8));  // read again: stays
  ASSERT_TRUE(split(shape, canvases[32], SampleType::U8));
  EXPECT_EQ(held_count(), 32u);
  EXPECT_TRUE(held(key(shape, canvases[0], SampleType::U8)));
  EXPECT_FALSE(held(key(shape, canvases[1], SampleType::U8)));
  EXPECT_TRUE(held(key(shape, canvases[32], SampleType::U8)));
}

Entry fake(std::uint64_t bytes) {
  const Surface none = Surface::new_({ColorMode::Rgb, SampleType::U8, true});
  return Entry{{none, none}, 0, std::nullopt, bytes};
}

TEST(ShapeSplit, AnEntryTooLargeToKeepLeavesTheCacheAlone) {
  purge_cache();
  file_entry(1, fake(100'000'000));
  file_entry(2, fake(100'000'000));
  file_entry(3, fake(MAX_BYTES + 1));  // rendered every time, never kept
  EXPECT_EQ(held_count(), 2u);
  EXPECT_TRUE(held(1));
  EXPECT_TRUE(held(2));
  file_entry(4, fake(MAX_BYTES - 150'000'000));  // room for one of the two
  EXPECT_EQ(held_count(), 2u);
  EXPECT_TRUE(held(4));
  file_entry(5, fake(MAX_BYTES));  // exactly the limit: kept alone
  EXPECT_EQ(held_count(), 1u);
  EXPECT_EQ(purge_cache(), MAX_BYTES);
  EXPECT_EQ(held_count(), 0u);
}

}  // namespace
}  // namespace marblewick_compose::shape_split
