#include "libs/compose/bounds.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace marblewick_compose::bounds {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr PixelFormat kGray16{ColorMode::Grayscale, SampleType::U16, false};

Surface with_pixels(const PixelFormat& format, std::vector<std::array<std::int32_t, 2>> at,
                    std::vector<float> value) {
  Surface s = Surface::new_(format);
  for (const auto& [x, y] : at) s.write_pixel(x, y, value);
  return s;
}

bool cached(std::uint64_t serial) {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  return c.entries.contains(serial);
}

TEST(ContentBounds, EmptyAndDefaultOnlySurfacesHaveNoContent) {
  EXPECT_EQ(content_bounds(Surface::new_(kRgba8)), (Rect{0, 0, 0, 0}));
  Surface defaults = Surface::new_(kRgba8);
  defaults.fill_rect({0, 0, 600, 10}, std::vector<float>{0, 0, 0, 0});
  ASSERT_FALSE(defaults.tiles().empty());
  EXPECT_EQ(content_bounds(defaults), (Rect{0, 0, 0, 0}));
}

TEST(ContentBounds, PixelsMoveToDocumentCoordinates) {
  struct Case {
    const char* what;
    Surface surface;
    Rect expected;
  };
  const Case cases[] = {
      {"one pixel in column 1", with_pixels(kRgba8, {{266, 20}}, {1, 1, 1, 1}), {266, 20, 267, 21}},
      {"transparent but coloured", with_pixels(kRgba8, {{3, 4}}, {0.5f, 0, 0, 0}), {3, 4, 4, 5}},
      {"negative tiles",
       with_pixels(kGray16, {{-256, -1}, {-200, -300}}, {1}),
       {-256, -300, -199, 0}},
      {"two tiles", with_pixels(kGray16, {{0, 0}, {511, 767}}, {0.5f}), {0, 0, 512, 768}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(content_bounds(c.surface), c.expected) << c.what;
    EXPECT_EQ(content_bounds(c.surface), c.expected) << c.what << " (cached)";
    EXPECT_EQ(content_bounds(c.surface), c.surface.content_bounds()) << c.what;
  }
}

TEST(ContentBounds, ASharedTileIsAnsweredAgainstEachSurfacesOwnDefault) {
  // A grey tile whose pixel (7, 7) is white: against a grey default only
  // that pixel is content, against a zero default the whole tile is.
  const std::array<float, 1> grey{0.5f};
  Surface on_grey = Surface::with_default(kGray16, grey);
  on_grey.write_pixel(7, 7, std::vector<float>{1.0f});
  Surface on_zero = Surface::new_(kGray16);
  on_zero.put_tile({0, 0}, on_grey.tiles().begin()->second);

  EXPECT_EQ(content_bounds(on_grey), (Rect{7, 7, 8, 8}));
  EXPECT_EQ(content_bounds(on_zero), (Rect{0, 0, 256, 256}));
  // The second question replaced the first answer; asking again still works.
  EXPECT_EQ(content_bounds(on_grey), (Rect{7, 7, 8, 8}));
}

TEST(ContentBounds, AWrittenTileIsANewQuestion) {
  Surface s = with_pixels(kRgba8, {{10, 10}}, {1, 1, 1, 1});
  const Surface before = s;  // shares the tile: the write un-shares it
  EXPECT_EQ(content_bounds(s), (Rect{10, 10, 11, 11}));
  s.write_pixel(200, 100, std::vector<float>{1, 1, 1, 1});
  EXPECT_NE(s.tiles().begin()->second.serial(), before.tiles().begin()->second.serial());
  EXPECT_EQ(content_bounds(s), (Rect{10, 10, 201, 101}));
  EXPECT_EQ(content_bounds(before), (Rect{10, 10, 11, 11}));
}

TEST(ContentBounds, EntriesOfDroppedTilesAreSweptPastTheThreshold) {
  std::uint64_t dropped = 0;
  {
    const Surface gone = with_pixels(kRgba8, {{1, 1}}, {1, 1, 1, 1});
    dropped = gone.tiles().begin()->second.serial();
    content_bounds(gone);
  }
  const Surface kept = with_pixels(kRgba8, {{2, 2}}, {1, 1, 1, 1});
  const std::uint64_t live = kept.tiles().begin()->second.serial();
  content_bounds(kept);
  ASSERT_TRUE(cached(dropped));  // the entry outlives its tile until a sweep

  {
    // Lower the threshold below the entry count, as growth would.
    Cache& c = cache();
    const std::lock_guard lock(c.mutex);
    c.prune_at = c.entries.size() - 1;
  }
  EXPECT_EQ(content_bounds(kept), (Rect{2, 2, 3, 3}));
  EXPECT_FALSE(cached(dropped));
  EXPECT_TRUE(cached(live));
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  EXPECT_EQ(c.prune_at, std::max(MIN_PRUNE_AT, 2 * c.entries.size()));
  for (const auto& [serial, entry] : c.entries) EXPECT_FALSE(entry.tile.expired()) << serial;
}

TEST(ContentBounds, ASurfaceWithoutTilesNeverTakesTheLock) {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);  // would deadlock if taken again
  EXPECT_EQ(content_bounds(Surface::new_(kRgba8)), (Rect{0, 0, 0, 0}));
}

}  // namespace
}  // namespace marblewick_compose::bounds
