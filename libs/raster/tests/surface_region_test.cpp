#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "libs/base/json/entry.hpp"
#include "libs/base/panic.hpp"
#include "libs/raster/surface.hpp"
#include "libs/testing/scratch/scratch_pressure.hpp"
#include "libs/testing/panic/panic.hpp"

namespace marblewick_raster {
namespace {

using marblewick_testing::panic_message;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_geom::TileCoord;
using Bytes = std::vector<std::uint8_t>;
using Floats = std::vector<float>;

constexpr PixelFormat kRgb8{ColorMode::Rgb, SampleType::U8, false};
constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr PixelFormat kRgba16{ColorMode::Rgb, SampleType::U16, true};
constexpr PixelFormat kGrayF{ColorMode::Grayscale, SampleType::F32, false};
constexpr PixelFormat kRgbaF{ColorMode::Rgb, SampleType::F32, true};

std::vector<TileCoord> positions(const Surface& s) {
  std::vector<TileCoord> out;
  for (const auto& [pos, tile] : s.tiles()) out.push_back(pos);
  return out;
}

Bytes stored_pixel(const Surface& s, std::int32_t x, std::int32_t y) {
  const SharedTile* tile = s.tile({x >> 8, y >> 8});
  if (!tile) return {};
  const std::size_t px = s.format().pixel_bytes();
  const auto lease = (*tile)->bytes();
  const auto bytes =
      as_u8(lease.bytes()).subspan((std::size_t(y & 255) * 256 + (x & 255)) * px, px);
  return Bytes(bytes.begin(), bytes.end());
}

// Region data whose samples are exact in `sample` (k / 255 for U8, k / 65535
// for U16, anything for F32), different at every position.
Floats pattern(const Rect& rect, const PixelFormat& format, std::uint32_t seed = 0) {
  Floats out(static_cast<std::size_t>(rect.width() * rect.height()) * format.samples());
  std::uint32_t state = seed * 2654435761u + 12345;
  for (float& v : out) {
    state = state * 1664525u + 1013904223u;
    switch (format.sample) {
      case SampleType::U8:
        v = static_cast<float>(state >> 24) / 255.0f;
        break;
      case SampleType::U16:
        v = static_cast<float>(state >> 16) / 65535.0f;
        break;
      case SampleType::F32:
        v = static_cast<float>(static_cast<std::int32_t>(state)) / 1e9f;
        break;
    }
  }
  return out;
}

// ---- Reading ---------------------------------------------------------------------------

TEST(RasterRegion, AbsentTilesReadAsTheDefaultPixel) {
  const Rect rect{-3, -2, 300, 3};  // four cells, across both axes' zero
  const Floats zeros = Surface::new_(kRgba8).read_region(rect);
  EXPECT_EQ(zeros, Floats(303 * 5 * 4, 0.0f));

  const Surface red = Surface::with_default(kRgba8, Floats{1, 0, 0, 1});
  const Floats reds = red.read_region(rect);
  ASSERT_EQ(reds.size(), 303u * 5 * 4);
  for (std::size_t i = 0; i < reds.size(); i += 4) {
    ASSERT_EQ(Floats(reds.begin() + i, reds.begin() + i + 4), (Floats{1, 0, 0, 1})) << i;
  }
  EXPECT_TRUE(red.tiles().empty());
}

TEST(RasterRegion, EmptyRectangleReadsAndWritesNothing) {
  Surface s = Surface::new_(kRgba8);
  const Rect empty{0, 0, 0, 5};
  EXPECT_TRUE(s.read_region(empty).empty());
  EXPECT_TRUE(s.try_read_region(empty).value().empty());
  s.write_region(empty, {});
  s.write_region_par(empty, {});
  EXPECT_TRUE(s.try_write_region(empty, {}).has_value());
  s.fill_rect({4, 4, 2, 9}, Floats{1, 1, 1, 1});
  EXPECT_TRUE(s.tiles().empty());
}

TEST(RasterRegion, ReadSamplesIntoLeavesZeroDefaultCellsUntouched) {
  Surface s = Surface::new_(kGrayF);
  s.write_pixel(0, 0, Floats{0.25f});
  const Rect rect{-2, 0, 2, 1};  // (-2, 0) and (-1, 0) have no tile
  Floats buffer(4, 7.0f);
  s.read_samples_into(rect, buffer);
  EXPECT_EQ(buffer, (Floats{7, 7, 0.25f, 0}));
  s.read_region_into(rect, buffer);
  EXPECT_EQ(buffer, (Floats{0, 0, 0.25f, 0}));

  // A non-zero default is written from its decoded copy.
  const Surface grey = Surface::with_default(kGrayF, Floats{0.5f});
  buffer.assign(4, 7.0f);
  grey.read_samples_into(rect, buffer);
  EXPECT_EQ(buffer, Floats(4, 0.5f));
}

TEST(RasterRegion, ReadSamplesIntoSkipsRowsThatDoNotFit) {
  Surface s = Surface::with_default(kGrayF, Floats{0.5f});
  s.write_pixel(1, 1, Floats{0.75f});
  // Three rows of two; the buffer holds one and a half rows.
  Floats buffer(3, -1.0f);
  s.read_samples_into({0, 0, 2, 3}, buffer);
  EXPECT_EQ(buffer, (Floats{0.5f, 0.5f, -1.0f}));

  // The whole plane into a few floats: only what fits is visited.
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  buffer.assign(3, -1.0f);
  s.read_samples_into({0, lo, 1, hi}, buffer);
  EXPECT_EQ(buffer, (Floats{0.5f, 0.5f, 0.5f}));
  buffer.assign(3, -1.0f);
  s.read_samples_into({lo, lo, hi, hi}, buffer);
  EXPECT_EQ(buffer, Floats(3, -1.0f));
}

TEST(RasterRegion, F32ReadsExactlyAsStored) {
  Surface s = Surface::new_(kRgbaF);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  s.write_region({-1, -1, 0, 0}, Floats{-0.0f, 2.5f, -inf, nan});
  const Floats back = s.read_region({-1, -1, 0, 0});
  EXPECT_TRUE(std::signbit(back[0]));
  EXPECT_EQ(back[1], 2.5f);
  EXPECT_EQ(back[2], -inf);
  EXPECT_TRUE(std::isnan(back[3]));
}

TEST(RasterRegion, TryReadRegionRefusesHugeCounts) {
  const Surface s = Surface::new_(kRgbaF);
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  // 2^64 pixels x 4 samples: past 2^62.
  EXPECT_EQ(s.try_read_region({lo, lo, hi, hi}).error(), AllocationError::too_large());
  // 2^58 pixels, 2^60 samples: below the limit, but 2^62 bytes no memory holds.
  const std::int32_t side = std::int32_t{1} << 29;
  EXPECT_EQ(s.try_read_region({0, 0, side, side}).error(),
            AllocationError::out_of_memory(std::uint64_t{1} << 62));
  EXPECT_NE(panic_message([&] { (void)s.read_region({lo, lo, hi, hi}); }), std::nullopt);
}

// ---- Single pixels --------------------------------------------------------------------------

TEST(RasterRegion, PixelAccessUsesOnlyTheSamplesGiven) {
  Surface s = Surface::with_default(kRgb8, Floats{0.2f, 0.4f, 0.6f});
  Floats out{-1, -1};
  s.read_pixel(-1, -1, out);  // no tile: the default pixel
  EXPECT_EQ(out, (Floats{51 / 255.0f, 102 / 255.0f}));

  s.write_pixel(-1, -1, Floats{1.0f});  // red only
  EXPECT_EQ(positions(s), (std::vector<TileCoord>{{-1, -1}}));
  EXPECT_EQ(stored_pixel(s, -1, -1), (Bytes{255, 102, 153}));
  EXPECT_EQ(stored_pixel(s, -2, -1), (Bytes{51, 102, 153}));

  Floats three{-1, -1, -1, -1};
  s.read_pixel(-1, -1, three);
  EXPECT_EQ(three, (Floats{1.0f, 102 / 255.0f, 153 / 255.0f, -1}));
}

// ---- Writing rectangles --------------------------------------------------------------------

TEST(RasterRegion, WriteRegionEncodesAndReadsBack) {
  Surface s = Surface::new_(kRgb8);
  s.write_region({0, 0, 1, 1}, Floats{1.5f, -0.2f, 0.5f});
  EXPECT_EQ(stored_pixel(s, 0, 0), (Bytes{255, 0, 128}));
  EXPECT_EQ(s.read_region({0, 0, 1, 1}), (Floats{1.0f, 0.0f, 128 / 255.0f}));
}

TEST(RasterRegion, RoundTripAcrossTileEdgesAndNegativeCoordinates) {
  const Rect rect{-300, -20, 270, 40};
  for (const PixelFormat format : {kRgba8, kRgba16, kGrayF}) {
    SCOPED_TRACE(marblewick_base::json::to_text(format, marblewick_base::json::Layout::Compact));
    for (const int writer : {0, 1, 2}) {
      Surface s = Surface::with_default(format, Floats{0.5f, 0.5f, 0.5f, 0.5f});
      const Floats data = pattern(rect, format, 3);
      switch (writer) {
        case 0:
          s.write_region(rect, data);
          break;
        case 1:
          ASSERT_TRUE(s.try_write_region(rect, data).has_value());
          break;
        case 2:
          s.write_region_par(rect, data);
          break;
      }
      EXPECT_EQ(positions(s),
                (std::vector<TileCoord>{
                    {-2, -1}, {-2, 0}, {-1, -1}, {-1, 0}, {0, -1}, {0, 0}, {1, -1}, {1, 0}}));
      EXPECT_EQ(s.read_region(rect), data) << "writer " << writer;
      // A wider read sees the default pixel around the written area.
      const Floats around = s.read_region({-301, -20, -300, -19});
      EXPECT_EQ(around, s.default_pixel());
    }
  }
}

TEST(RasterRegion, WriteRegionCreatesEveryTouchedTileFromTheDefault) {
  Surface s = Surface::with_default(kRgb8, Floats{0, 0, 1});
  s.write_region({250, 0, 260, 1}, Floats(10 * 3, 1.0f));
  EXPECT_EQ(positions(s), (std::vector<TileCoord>{{0, 0}, {1, 0}}));
  EXPECT_EQ(stored_pixel(s, 249, 0), (Bytes{0, 0, 255}));
  EXPECT_EQ(stored_pixel(s, 250, 0), (Bytes{255, 255, 255}));
  EXPECT_EQ(stored_pixel(s, 259, 0), (Bytes{255, 255, 255}));
  EXPECT_EQ(stored_pixel(s, 260, 0), (Bytes{0, 0, 255}));
  EXPECT_EQ(stored_pixel(s, 255, 1), (Bytes{0, 0, 255}));
}

TEST(RasterRegion, LengthMismatchChangesNothing) {
  Surface s = Surface::new_(kRgb8);
  s.write_pixel(5, 5, Floats{1, 1, 1});
  const Surface before = s;
  const Rect rect{0, 0, 300, 2};
  const Floats short_data(300 * 2 * 3 - 1);
  const std::string message =
      "region data length mismatch: the rectangle needs 1800 floats, the data has 1799";
  EXPECT_EQ(panic_message([&] { s.write_region(rect, short_data); }), message);
  EXPECT_EQ(panic_message([&] { s.write_region_par(rect, short_data); }), message);
  EXPECT_EQ(s.try_write_region(rect, short_data).error(), AllocationError::too_large());
  const Floats long_data(1801);
  EXPECT_EQ(s.try_write_region(rect, long_data).error(), AllocationError::too_large());
  EXPECT_EQ(s, before);
  EXPECT_EQ(s.tile({0, 0})->serial(), before.tile({0, 0})->serial());
}

TEST(RasterRegion, FailedTryWriteRegionLeavesTheSurfaceAsItWas) {
  // Cell (0, 0) is held by this surface alone, (1, 0) shared with a copy,
  // (2, 0) missing. Under scratch pressure no tile can be made, so the
  // first cell that needs one fails; nothing may be written before that.
  Surface s = Surface::new_(kRgb8);
  s.write_pixel(0, 0, Floats{0.2f, 0.2f, 0.2f});
  s.write_pixel(256, 0, Floats{0.4f, 0.4f, 0.4f});
  Surface copy = s;
  s.write_pixel(1, 1, Floats{0.6f, 0.6f, 0.6f});  // un-shares (0, 0) only
  // No copy of `s` is kept to compare with: it would share (0, 0).
  const Rect rect{0, 0, 600, 2};
  const Floats pixels_before = s.read_region(rect);
  const std::uint64_t shared = s.tile({1, 0})->serial();
  const Floats data(600 * 2 * 3, 1.0f);
  {
    marblewick_testing::ScratchPressure pressure;
    EXPECT_EQ(s.try_write_region(rect, data).error(), AllocationError::scratch_unavailable());
    EXPECT_EQ(s.read_region(rect), pixels_before);
    EXPECT_EQ(stored_pixel(s, 0, 0), (Bytes{51, 51, 51}));
    EXPECT_EQ(s.tile({1, 0})->serial(), shared);
    EXPECT_EQ(positions(s), (std::vector<TileCoord>{{0, 0}, {1, 0}}));

    // Only the exclusively held cell: nothing to make, so it succeeds.
    ASSERT_TRUE(s.try_write_region({0, 0, 2, 1}, Floats(6, 1.0f)).has_value());
    EXPECT_EQ(stored_pixel(s, 1, 0), (Bytes{255, 255, 255}));
  }
  ASSERT_TRUE(s.try_write_region(rect, data).has_value());
  EXPECT_EQ(s.read_region(rect), data);
  EXPECT_EQ(stored_pixel(copy, 256, 0), (Bytes{102, 102, 102}));  // the copy kept its pixels
  EXPECT_NE(s.tile({1, 0})->serial(), shared);
}

TEST(RasterRegion, ParallelWritesEqualSequentialWrites) {
  Surface original = Surface::with_default(kRgba8, Floats{0, 0, 1, 1});
  original.fill_rect({0, 0, 512, 256}, Floats{1, 0, 0, 1});  // one solid tile in two cells
  original.write_pixel(-100, 700, Floats{0, 1, 0, 1});
  const Surface snapshot = original;  // shares every tile with both writers

  const Rect rect{-600, -40, 900, 800};  // 7 x 5 cells, stored, shared and missing
  const Floats data = pattern(rect, kRgba8, 11);
  Surface sequential = original;
  sequential.write_region(rect, data);
  Surface parallel = original;
  parallel.write_region_par(rect, data);

  EXPECT_EQ(parallel, sequential);
  EXPECT_EQ(snapshot, original);
  EXPECT_NE(snapshot, parallel);
  EXPECT_EQ(parallel.read_region(rect), data);
  std::set<std::uint64_t> serials;
  for (const auto& [pos, tile] : parallel.tiles()) {
    serials.insert(tile.serial());
    EXPECT_EQ(tile.strong_count(), 1u);
  }
  EXPECT_EQ(serials.size(), 35u);  // every formerly empty cell got a tile of its own
}

// ---- Fills ---------------------------------------------------------------------------------

TEST(RasterRegion, FillRectSharesOneSolidTileAndWritesPartialCells) {
  Surface s = Surface::with_default(kRgba8, Floats{0, 0, 0, 0});
  s.write_pixel(300, 10, Floats{1, 1, 1, 1});  // replaced by the solid tile
  s.fill_rect({0, 0, 512, 300}, Floats{1, 0.5f, 0, 1, 99});
  EXPECT_EQ(positions(s), (std::vector<TileCoord>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_TRUE(s.tile({0, 0})->same_tile(*s.tile({1, 0})));
  EXPECT_EQ(s.tile({0, 0})->strong_count(), 2u);
  const Bytes orange{255, 128, 0, 255}, none{0, 0, 0, 0};
  EXPECT_EQ(stored_pixel(s, 300, 10), orange);
  EXPECT_EQ(stored_pixel(s, 0, 256), orange);
  EXPECT_EQ(stored_pixel(s, 511, 299), orange);
  EXPECT_EQ(stored_pixel(s, 511, 300), none);
  EXPECT_EQ(stored_pixel(s, 0, 511), none);
  EXPECT_FALSE(s.tile({0, 1})->same_tile(*s.tile({1, 1})));
}

TEST(RasterRegion, FillRectWithTooFewSamplesChangesNothing) {
  Surface s = Surface::new_(kRgba8);
  EXPECT_EQ(panic_message([&] {
              s.fill_rect({0, 0, 10, 10}, Floats{1, 1, 1});
            }),
            "fill_rect: the colour has fewer samples than a pixel of the surface's format");
  EXPECT_TRUE(s.tiles().empty());
}

// ---- Bounds and pruning
// --------------------------------------------------------------------------

TEST(RasterRegion, ContentBounds) {
  Surface one = Surface::new_(kRgba8);
  one.write_pixel(-1, 0, Floats{0, 0, 0, 1.0f / 255});  // differs only in alpha
  EXPECT_EQ(one.content_bounds(), (Rect{-1, 0, 0, 1}));

  Surface blank = Surface::new_(kRgba8);
  blank.write_region({0, 0, 600, 600}, Floats(600 * 600 * 4, 0.0f));
  EXPECT_EQ(blank.content_bounds(), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(blank.tile_bounds(), (Rect{0, 0, 768, 768}));

  // -0.0 is content on a +0.0 default.
  Surface zero = Surface::new_(kGrayF);
  zero.write_pixel(700, -3, Floats{-0.0f});
  EXPECT_EQ(zero.content_bounds(), (Rect{700, -3, 701, -2}));

  // A solid block with an interior tile that differs: the interior cannot
  // widen the bounds found on the ring.
  Surface block = Surface::new_(kRgba8);
  block.fill_rect({-512, -512, 768, 768}, Floats{1, 1, 1, 1});
  block.write_pixel(10, 10, Floats{0, 0, 0, 0});
  block.write_pixel(-1000, 5, Floats{1, 0, 0, 1});
  EXPECT_EQ(block.content_bounds(), (Rect{-1000, -512, 768, 768}));
}

TEST(RasterRegion, TileBoundsAndHasTilesIn) {
  Surface s = Surface::new_(kRgb8);
  EXPECT_EQ(s.tile_bounds(), (Rect{0, 0, 0, 0}));
  s.tile_mut({0, 0});
  s.tile_mut({2, 1});
  EXPECT_EQ(s.tile_bounds(), (Rect{0, 0, 768, 512}));

  Surface one = Surface::new_(kRgb8);
  one.tile_mut({1, 0});
  EXPECT_TRUE(one.has_tiles_in({250, 0, 260, 10}));
  EXPECT_FALSE(one.has_tiles_in({0, 0, 256, 10}));
  EXPECT_FALSE(one.has_tiles_in({300, 10, 300, 20}));  // empty
  // Huge rectangles answer from the stored tiles, not cell by cell.
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  EXPECT_TRUE(one.has_tiles_in({lo, lo, hi, hi}));
  EXPECT_FALSE(one.has_tiles_in({lo, 256, hi, hi}));
  EXPECT_FALSE(one.has_tiles_in({512, lo, hi, hi}));
}

TEST(RasterRegion, PruneRemovesTilesOfOnlyDefaultPixels) {
  Surface s = Surface::with_default(kRgb8, Floats{0, 1, 0});
  s.write_region({0, 0, 256, 256}, Floats(256 * 256 * 3, 0.0f));
  s.write_region({0, 0, 256, 256}, [] {  // back to the default colour
    Floats green(256 * 256 * 3, 0.0f);
    for (std::size_t i = 1; i < green.size(); i += 3) green[i] = 1.0f;
    return green;
  }());
  s.fill_rect({0, 256, 1024, 512}, Floats{0, 1, 0});  // one solid default tile, four cells
  s.write_pixel(-5, -5, Floats{0, 1, 0});
  s.write_pixel(-300, 0, Floats{0, 0.99f, 0});  // content
  const Surface before = s;
  EXPECT_EQ(s.tiles().size(), 7u);
  EXPECT_EQ(s.content_bounds(), (Rect{-300, 0, -299, 1}));

  s.prune();
  EXPECT_EQ(positions(s), (std::vector<TileCoord>{{-2, 0}}));
  EXPECT_EQ(s.read_region({-512, -256, 1024, 512}), before.read_region({-512, -256, 1024, 512}));
  EXPECT_EQ(before.tiles().size(), 7u);  // the copy keeps what it held
}

}  // namespace
}  // namespace marblewick_raster
