#include "libs/raster/surface.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "libs/base/parallel.hpp"
#include "libs/raster/tests/tile_pixels.hpp"
#include "libs/testing/scratch/scratch_pressure.hpp"

namespace marblewick_raster {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_geom::TileCoord;
using Bytes = std::vector<std::uint8_t>;

constexpr PixelFormat kGray8{ColorMode::Grayscale, SampleType::U8, false};
constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};

using testing::pixel_at;
using testing::set_pixel;
using testing::uniform;

std::vector<TileCoord> positions(const Surface& s) {
  std::vector<TileCoord> out;
  for (const auto& [pos, tile] : s.tiles()) out.push_back(pos);
  return out;
}

// ---- Construction and the default pixel ------------------------------------------------

TEST(RasterSurface, NewHasNoTilesAndAZeroDefaultPixel) {
  struct Case {
    PixelFormat format;
    std::vector<float> samples;
  };
  const Case cases[] = {
      {kRgba8, {0, 0, 0, 0}},
      {{ColorMode::Cmyk, SampleType::U16, false}, {0, 0, 0, 0}},  // no ink: white
      {{ColorMode::Lab, SampleType::F32, false}, {0, 0, 0}},      // L 0, a -128, b -128
  };
  for (const Case& c : cases) {
    const Surface s = Surface::new_(c.format);
    EXPECT_TRUE(s.tiles().empty());
    EXPECT_EQ(s.default_bytes().size(), c.format.pixel_bytes());
    EXPECT_EQ(s.default_pixel(), c.samples);
  }
}

TEST(RasterSurface, WithDefaultEncodesTheSamplesFromZeroBytes) {
  const PixelFormat rgba16{ColorMode::Rgb, SampleType::U16, true};
  const Surface s = Surface::with_default(rgba16, std::vector<float>{1.0f, 0.5f});
  EXPECT_EQ(s.default_pixel(), (std::vector<float>{1.0f, 32768.0f / 65535.0f, 0.0f, 0.0f}));
  const Bytes bytes(s.default_bytes().begin(), s.default_bytes().end());
  EXPECT_EQ(bytes, (Bytes{0xff, 0xff, 0x00, 0x80, 0, 0, 0, 0}));

  // A longer slice is cut; U8 rounds half up.
  const Surface gray = Surface::with_default(kGray8, std::vector<float>{0.5f, 1.0f});
  EXPECT_EQ(Bytes(gray.default_bytes().begin(), gray.default_bytes().end()), Bytes{128});
}

// ---- Tile access and copy on write
// ---------------------------------------------------------------

TEST(RasterSurface, TileMutCreatesADefaultTileAndTileOnlyLooks) {
  Surface s = Surface::with_default(kRgba8, std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(s.tile({4, -2}), nullptr);
  EXPECT_TRUE(s.tiles().empty());

  Tile& created = s.tile_mut({-1, 3});
  EXPECT_TRUE(uniform(created, {255, 0, 0, 255}));
  const SharedTile* stored = s.tile({-1, 3});
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(&**stored, &created);
  EXPECT_EQ(stored->strong_count(), 1u);
  EXPECT_EQ(positions(s), (std::vector<TileCoord>{{-1, 3}}));
}

TEST(RasterSurface, CopiesShareTilesUntilOneWrites) {
  Surface a = Surface::new_(kGray8);
  set_pixel(a.tile_mut({0, 0}), 10, 10, {50});
  a.tile_mut({1, 0});
  Surface b = a;
  for (const auto& [pos, tile] : a.tiles()) {
    EXPECT_TRUE(tile.same_tile(*b.tile(pos)));
    EXPECT_EQ(tile.strong_count(), 2u);
  }
  EXPECT_EQ(a, b);

  // A write without a byte change still un-shares, and the copies stay equal.
  const std::uint64_t before = a.tile({0, 0})->serial();
  b.tile_mut({0, 0});
  EXPECT_NE(b.tile({0, 0})->serial(), before);
  EXPECT_EQ(a.tile({0, 0})->serial(), before);
  EXPECT_EQ(a, b);

  set_pixel(b.tile_mut({0, 0}), 10, 10, {51});
  EXPECT_EQ(pixel_at(**a.tile({0, 0}), 10, 10), Bytes{50});
  EXPECT_EQ(pixel_at(**b.tile({0, 0}), 10, 10), Bytes{51});
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.tile({1, 0})->same_tile(*b.tile({1, 0})));  // untouched cell still shared
}

TEST(RasterSurface, WeakObserversOfASurfaceTileSeeAFreshHandleAfterAWrite) {
  Surface s = Surface::new_(kGray8);
  s.tile_mut({2, 2});
  const WeakTile cache_key = s.tile({2, 2})->downgrade();
  const std::uint64_t block = (*s.tile({2, 2}))->block().id();

  set_pixel(s.tile_mut({2, 2}), 0, 0, {1});
  EXPECT_TRUE(cache_key.expired());
  EXPECT_NE(s.tile({2, 2})->serial(), cache_key.serial());
  EXPECT_EQ((*s.tile({2, 2}))->block().id(), block);  // moved, not copied
}

TEST(RasterSurface, TryTileMutFailureLeavesTheSurfaceUnchanged) {
  Surface a = Surface::new_(kGray8);
  a.tile_mut({0, 0});
  const Surface b = a;
  const std::uint64_t serial = a.tile({0, 0})->serial();
  {
    marblewick_testing::ScratchPressure pressure;
    // A shared tile whose copy cannot be made stays where it was.
    auto shared = a.try_tile_mut({0, 0});
    ASSERT_FALSE(shared.has_value());
    EXPECT_EQ(shared.error(), AllocationError::scratch_unavailable());
    EXPECT_EQ(a.tile({0, 0})->serial(), serial);
    EXPECT_EQ(a.tile({0, 0})->strong_count(), 2u);
    // A missing tile that cannot be made is not inserted.
    EXPECT_EQ(a.try_tile_mut({5, 5}).error(), AllocationError::scratch_unavailable());
    EXPECT_EQ(positions(a), (std::vector<TileCoord>{{0, 0}}));
  }
  auto ok = a.try_tile_mut({0, 0});
  ASSERT_TRUE(ok.has_value());
  EXPECT_NE(a.tile({0, 0})->serial(), serial);
  EXPECT_EQ(b.tile({0, 0})->serial(), serial);
  EXPECT_EQ(&ok->get(), &**a.tile({0, 0}));
  auto created = a.try_tile_mut({5, 5});
  ASSERT_TRUE(created.has_value());
  EXPECT_TRUE(uniform(*created, {0}));
}

// ---- Solid tiles and bulk insertion ---------------------------------------------------------

TEST(RasterSurface, SolidTileIsFilledAndNotInserted) {
  Surface s = Surface::new_(kRgba8);
  const SharedTile solid = s.solid_tile(std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f});
  EXPECT_TRUE(s.tiles().empty());
  EXPECT_EQ(solid.strong_count(), 1u);
  EXPECT_TRUE(uniform(*solid, {255, 128, 0, 255}));
  s.put_tiles(std::vector<Surface::TilePair>{{{0, 0}, solid}, {{1, 0}, solid}, {{0, 1}, solid}});
  EXPECT_EQ(solid.strong_count(), 4u);
  EXPECT_EQ(positions(s), (std::vector<TileCoord>{{0, 0}, {0, 1}, {1, 0}}));
}

TEST(RasterSurface, PutTilesInsertsInOrderAndSkipsEmptyEntries) {
  Surface s = Surface::new_(kGray8);
  const SharedTile first = s.solid_tile(std::vector<float>{0.1f});
  const SharedTile second = s.solid_tile(std::vector<float>{0.2f});

  s.put_tiles(std::vector<Surface::TilePair>{{{3, 3}, first}, {{3, 3}, second}});
  EXPECT_TRUE(s.tile({3, 3})->same_tile(second));
  EXPECT_EQ(first.strong_count(), 1u);  // the replaced tile was released

  const std::vector<std::optional<Surface::TilePair>> optional_pairs = {
      std::nullopt, Surface::TilePair{{-1, 0}, first}, std::nullopt};
  s.put_tiles(optional_pairs);
  EXPECT_EQ(positions(s), (std::vector<TileCoord>{{-1, 0}, {3, 3}}));
  EXPECT_EQ(first.strong_count(), 3u);  // copied: the lvalue list keeps its handle

  s.put_tiles(Surface::TilePair{{-1, 0}, second});
  EXPECT_TRUE(s.tile({-1, 0})->same_tile(second));

  std::vector<Surface::TilePair> moved = {{{7, 7}, SharedTile(Tile::filled(kGray8, Bytes{9}))}};
  s.put_tiles(std::move(moved));
  EXPECT_EQ(s.tile({7, 7})->strong_count(), 1u);
}

// ---- Bulk removal
// ------------------------------------------------------------------------------------

TEST(RasterSurface, TakeTilesReturnsEveryTouchedCellInRowOrder) {
  for (const bool fallible : {false, true}) {
    SCOPED_TRACE(fallible ? "try_take_tiles" : "take_tiles");
    Surface s = Surface::with_default(kGray8, std::vector<float>{1.0f});
    s.tile_mut({1, 0});
    s.tile_mut({5, 5});  // outside the rectangle
    const std::uint64_t stored = s.tile({1, 0})->serial();

    const Rect rect{10, 20, 300, 280};  // cells (0..1, 0..1): four cells, one stored
    auto taken = fallible ? s.try_take_tiles(rect).value() : s.take_tiles(rect);
    ASSERT_EQ(taken.size(), 4u);
    const std::vector<TileCoord> order = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(taken[i].first, order[i]);
    EXPECT_EQ(taken[1].second.serial(), stored);
    // The empty cells share one default tile made for the call.
    EXPECT_TRUE(taken[0].second.same_tile(taken[2].second));
    EXPECT_TRUE(taken[0].second.same_tile(taken[3].second));
    EXPECT_TRUE(uniform(*taken[0].second, {255}));
    EXPECT_EQ(positions(s), (std::vector<TileCoord>{{5, 5}}));

    s.put_tiles(std::move(taken));
    EXPECT_EQ(s.tiles().size(), 5u);
  }
}

TEST(RasterSurface, TakeTilesOfAnEmptyRectangleChangesNothing) {
  Surface s = Surface::new_(kGray8);
  s.tile_mut({0, 0});
  EXPECT_TRUE(s.take_tiles({0, 0, 0, 5}).empty());
  EXPECT_TRUE(s.try_take_tiles({5, 5, 1, 1}).value().empty());
  EXPECT_EQ(s.tiles().size(), 1u);
}

TEST(RasterSurface, TryTakeTilesFailsBeforeTheSurfaceChanges) {
  Surface s = Surface::new_(kGray8);
  s.tile_mut({0, 0});
  s.tile_mut({1, 0});
  const Surface before = s;

  // The whole plane: 2^48 cells, a list of 2^52 bytes that memory cannot hold.
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(s.try_take_tiles({lo, lo, hi, hi}).error(),
            AllocationError::out_of_memory(std::uint64_t{1} << 52));
  EXPECT_EQ(s, before);

  marblewick_testing::ScratchPressure pressure;
  // A cell without a tile needs the default tile, which cannot be made.
  EXPECT_EQ(s.try_take_tiles({0, 0, 600, 10}).error(), AllocationError::scratch_unavailable());
  EXPECT_EQ(positions(s), (std::vector<TileCoord>{{0, 0}, {1, 0}}));
  // Every touched cell stored: no tile is made, so it succeeds.
  auto taken = s.try_take_tiles({0, 0, 512, 10});
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->size(), 2u);
  EXPECT_TRUE(s.tiles().empty());
}

// ---- Equality
// ---------------------------------------------------------------------------------------------

TEST(RasterSurface, EqualityIsStructural) {
  Surface a = Surface::new_(kGray8);
  set_pixel(a.tile_mut({0, 0}), 1, 1, {7});
  const Surface copy = a;
  EXPECT_EQ(a, copy);

  // Same bytes in separate tiles.
  Surface b = Surface::new_(kGray8);
  set_pixel(b.tile_mut({0, 0}), 1, 1, {7});
  EXPECT_EQ(a, b);

  // A stored tile of default pixels makes a difference.
  Surface with_blank = a;
  with_blank.tile_mut({3, 0});
  EXPECT_NE(a, with_blank);

  EXPECT_NE(Surface::new_(kGray8), Surface::new_(kRgba8));
  EXPECT_NE(Surface::new_(kGray8), Surface::with_default(kGray8, std::vector<float>{1.0f}));
  Surface moved = Surface::new_(kGray8);
  moved.put_tile({1, 0}, *a.tile({0, 0}));
  EXPECT_NE(a, moved);
}

// ---- Parallel writes
// ---------------------------------------------------------------------------------------

// Writes a pattern that depends on the cell into its tile.
void stamp(Tile& tile, TileCoord pos) {
  auto lease = tile.bytes_mut();
  auto bytes = as_u8(lease.bytes());
  for (std::size_t i = 0; i < bytes.size(); i += 97) {
    bytes[i] = static_cast<std::uint8_t>(i + 13 * pos.tx + 7 * pos.ty);
  }
}

TEST(RasterSurface, ParallelWritesOnTakenTilesEqualSequentialWrites) {
  Surface original = Surface::with_default(kRgba8, std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f});
  for (int tx = 0; tx < 6; tx += 2) set_pixel(original.tile_mut({tx, 1}), 5, 5, {1, 2, 3, 4});
  const SharedTile solid = original.solid_tile(std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f});
  original.put_tiles(std::vector<Surface::TilePair>{{{1, 2}, solid}, {{2, 2}, solid}});
  const Surface snapshot = original;  // shares every tile with both writers
  const Rect rect{0, 0, 6 * 256, 4 * 256};

  Surface sequential = original;
  for (const TileCoord pos : rect.tiles()) stamp(sequential.tile_mut(pos), pos);

  Surface parallel = original;
  auto taken = parallel.take_tiles(rect);
  marblewick_base::parallel_for_each(static_cast<std::int64_t>(taken.size()), [&](std::int64_t i) {
    auto& [pos, tile] = taken[static_cast<std::size_t>(i)];
    stamp(tile.make_mut(), pos);
  });
  parallel.put_tiles(std::move(taken));

  EXPECT_EQ(parallel, sequential);
  EXPECT_EQ(snapshot, original);
  EXPECT_NE(snapshot, parallel);
  // Every cell got a tile of its own, the former default and solid cells too.
  std::set<std::uint64_t> serials;
  for (const auto& [pos, tile] : parallel.tiles()) {
    serials.insert(tile.serial());
    EXPECT_EQ(tile.strong_count(), 1u);
  }
  EXPECT_EQ(serials.size(), 24u);
  EXPECT_EQ(solid.strong_count(), 5u);  // here and two cells each of the original and the snapshot
}

}  // namespace
}  // namespace marblewick_raster
