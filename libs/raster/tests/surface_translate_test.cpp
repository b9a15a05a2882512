#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "libs/raster/surface.hpp"
#include "libs/testing/scratch/scratch_pressure.hpp"
#include "zelvo/zelvo-scratch/scratch.hpp"

namespace marblewick_raster {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_geom::TileCoord;
using Bytes = std::vector<std::uint8_t>;

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kCellLimit = 1 << 23;  // cells -2^23 .. 2^23 - 1 hold pixels

const Rect kEverything{kMin, kMin, kMax, kMax};

// A surface's pixels over `area`, row by row, default pixels where no tile
// is stored: one lease per tile touched.
Bytes read_area(const Surface& s, const Rect& area) {
  const std::size_t px = s.format().pixel_bytes();
  const auto w = static_cast<std::size_t>(area.width());
  Bytes out(w * static_cast<std::size_t>(area.height()) * px);
  for (std::size_t at = 0; at < out.size(); at += px) {
    std::memcpy(out.data() + at, s.default_bytes().data(), px);
  }
  for (const TileCoord pos : area.tiles()) {
    const SharedTile* tile = s.tile(pos);
    if (tile == nullptr) continue;
    const Rect cell = pos.rect();
    const Rect part{std::max(cell.x0, area.x0), std::max(cell.y0, area.y0),
                    std::min(cell.x1, area.x1), std::min(cell.y1, area.y1)};
    const auto lease = (*tile)->bytes();
    const auto bytes = as_u8(lease.bytes());
    for (std::int64_t y = part.y0; y < part.y1; ++y) {
      const auto from = static_cast<std::size_t>((y - cell.y0) * 256 + (part.x0 - cell.x0)) * px;
      const auto to = static_cast<std::size_t>((y - area.y0) * area.width() + (part.x0 - area.x0));
      std::memcpy(out.data() + to * px, bytes.data() + from,
                  static_cast<std::size_t>(part.width()) * px);
    }
  }
  return out;
}

// What translated must give over `area`: the source pixel at (x - dx, y - dy)
// where that lies inside the clip, the default pixel elsewhere.
Bytes expected_area(const Surface& source, std::int32_t dx, std::int32_t dy, const Rect& clip,
                    const Rect& area) {
  const std::size_t px = source.format().pixel_bytes();
  Bytes out = read_area(Surface::with_default(source.format(), source.default_pixel()), area);
  // The source pixels that land in the area, exact in 64 bits; inside the
  // clip, so 32-bit.
  const std::int64_t x0 = std::max<std::int64_t>(clip.x0, std::int64_t{area.x0} - dx);
  const std::int64_t x1 = std::min<std::int64_t>(clip.x1, std::int64_t{area.x1} - dx);
  const std::int64_t y0 = std::max<std::int64_t>(clip.y0, std::int64_t{area.y0} - dy);
  const std::int64_t y1 = std::min<std::int64_t>(clip.y1, std::int64_t{area.y1} - dy);
  if (x0 >= x1 || y0 >= y1) return out;
  const Rect need{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                  static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)};
  const Bytes src = read_area(source, need);
  const auto row_bytes = static_cast<std::size_t>(need.width()) * px;
  for (std::int64_t y = y0; y < y1; ++y) {
    const auto to =
        static_cast<std::size_t>((y + dy - area.y0) * area.width() + (x0 + dx - area.x0));
    std::memcpy(out.data() + to * px, src.data() + static_cast<std::size_t>(y - y0) * row_bytes,
                row_bytes);
  }
  return out;
}

// The first pixel where two area reads differ, as text for a failure.
std::string first_difference(const Bytes& got, const Bytes& want, const Rect& area,
                             std::size_t px) {
  for (std::size_t at = 0; at < got.size(); at += px) {
    if (std::memcmp(got.data() + at, want.data() + at, px) != 0) {
      const std::int64_t i = static_cast<std::int64_t>(at / px);
      return "pixel (" + std::to_string(area.x0 + i % area.width()) + ", " +
             std::to_string(area.y0 + i / area.width()) + ") differs";
    }
  }
  return got.size() == want.size() ? "" : "sizes differ";
}

void expect_moved(const Surface& source, const Surface& result, std::int32_t dx, std::int32_t dy,
                  const Rect& clip, const Rect& area) {
  EXPECT_EQ(first_difference(read_area(result, area), expected_area(source, dx, dy, clip, area),
                             area, source.format().pixel_bytes()),
            "")
      << "move (" << dx << ", " << dy << ")";
}

// Every stored tile of a rebuilt result holds some non-default pixel.
void expect_no_default_tiles(const Surface& s) {
  for (const auto& [pos, tile] : s.tiles()) {
    EXPECT_TRUE(tile->content_bounds(s.default_bytes()).has_value())
        << "tile (" << pos.tx << ", " << pos.ty << ") holds only default pixels";
  }
}

std::vector<TileCoord> positions(const Surface& s) {
  std::vector<TileCoord> out;
  for (const auto& [pos, tile] : s.tiles()) out.push_back(pos);
  return out;
}

// Distinct content per cell, with runs of default pixels, so misplaced rows,
// columns or cells show.
void paint_cell(Surface& s, TileCoord pos) {
  auto lease = s.tile_mut(pos).bytes_mut();
  auto bytes = as_u8(lease.bytes());
  const std::size_t px = s.format().pixel_bytes();
  for (std::size_t i = 0; i < 65536; ++i) {
    if ((i * 7 + static_cast<std::size_t>(pos.tx) * 3) % 11 == 0) continue;  // stays default
    for (std::size_t c = 0; c < px; ++c) {
      bytes[i * px + c] = static_cast<std::uint8_t>(i * (c + 1) + (i >> 8) * 5 +
                                                    static_cast<std::size_t>(pos.tx) * 29 +
                                                    static_cast<std::size_t>(pos.ty) * 53);
    }
  }
}

Surface painted(const Surface& blank, std::initializer_list<TileCoord> cells) {
  Surface s = blank;
  for (const TileCoord pos : cells) paint_cell(s, pos);
  return s;
}

Rect grown(const Rect& r, std::int32_t by) {
  auto sat = [](std::int64_t v) { return marblewick_geom::detail::saturate_i32(v); };
  return {sat(std::int64_t{r.x0} - by), sat(std::int64_t{r.y0} - by), sat(std::int64_t{r.x1} + by),
          sat(std::int64_t{r.y1} + by)};
}

Rect moved(const Rect& r, std::int32_t dx, std::int32_t dy) {
  auto sat = [](std::int64_t v) { return marblewick_geom::detail::saturate_i32(v); };
  return {sat(std::int64_t{r.x0} + dx), sat(std::int64_t{r.y0} + dy), sat(std::int64_t{r.x1} + dx),
          sat(std::int64_t{r.y1} + dy)};
}

template <class F>
auto on_one_thread(F&& f) {
  tbb::task_arena arena(1);
  return arena.execute(std::forward<F>(f));
}

// ---- Whole-tile moves --------------------------------------------------------------------

TEST(RasterTranslate, WholeTileMovesShareTheTilesMeetingTheClip) {
  const Surface source =
      painted(Surface::with_default(kRgba8, std::vector<float>{0.2f, 0.4f, 0.6f, 1.0f}),
              {{0, 0}, {1, 0}, {0, 1}, {-1, -1}, {5, 5}});
  // The clip meets four cells, cutting (-1, -1) and (1, 0) part way; (5, 5) is left out.
  const Rect clip{-10, -3, 300, 300};
  struct Case {
    std::int32_t dx, dy;
    std::int32_t dtx, dty;
  };
  const Case cases[] = {
      {512, -256, 2, -1}, {0, 0, 0, 0}, {-768, 256, -3, 1}, {kMin, 0, -kCellLimit, 0},
      {0, kMin, 0, -kCellLimit}, {kMax - 255, -256, kCellLimit - 1, -1},
  };
  for (const Case& c : cases) {
    const Surface result = source.translated(c.dx, c.dy, clip);
    EXPECT_EQ(result.format(), source.format());
    EXPECT_TRUE(std::ranges::equal(result.default_bytes(), source.default_bytes()));
    std::vector<TileCoord> want;
    for (const TileCoord from : std::vector<TileCoord>{{-1, -1}, {0, 0}, {0, 1}, {1, 0}}) {
      const TileCoord to{from.tx + c.dtx, from.ty + c.dty};
      want.push_back(to);
      const SharedTile* got = result.tile(to);
      ASSERT_NE(got, nullptr) << c.dx << ", " << c.dy;
      EXPECT_EQ(got->serial(), source.tile(from)->serial()) << "shared, not copied";
    }
    std::ranges::sort(want);
    EXPECT_EQ(positions(result), want) << c.dx << ", " << c.dy;
  }
}

TEST(RasterTranslate, ZeroMoveKeepsWholeTilesIncludingPixelsOutsideTheClip) {
  const Surface source = painted(Surface::new_(kRgba8), {{0, 0}, {3, 0}});
  const Rect clip{10, 10, 20, 20};
  const Surface result = source.translated(0, 0, clip);
  ASSERT_EQ(positions(result), (std::vector<TileCoord>{{0, 0}}));
  EXPECT_TRUE(result.tile({0, 0})->same_tile(*source.tile({0, 0})));
  const Rect cell{0, 0, 256, 256};
  EXPECT_EQ(read_area(result, cell), read_area(source, cell));
}

TEST(RasterTranslate, WholeTileMovesKeepTilesOfDefaultPixels) {
  Surface source = Surface::new_(kRgba8);
  source.tile_mut({0, 0});  // stored, all default
  const Surface result = source.translated(256, 0, kEverything);
  EXPECT_EQ(positions(result), (std::vector<TileCoord>{{1, 0}}));
}

// ---- Rebuilding moves ---------------------------------------------------------------------

TEST(RasterTranslate, OnePixelMoveOfOneContentPixel) {
  Surface source = Surface::new_(kRgba8);
  {
    auto lease = source.tile_mut({0, 0}).bytes_mut();
    std::memcpy(lease.bytes().data(), Bytes{9, 8, 7, 6}.data(), 4);
  }
  const Surface result = source.translated(1, 0, {0, 0, 1, 1});
  ASSERT_EQ(positions(result), (std::vector<TileCoord>{{0, 0}}));
  Bytes want(256 * 256 * 4, 0);
  std::memcpy(want.data() + 4, Bytes{9, 8, 7, 6}.data(), 4);
  EXPECT_EQ(read_area(result, {0, 0, 256, 256}), want);
  EXPECT_FALSE(result.tile({0, 0})->same_tile(*source.tile({0, 0})));
}

TEST(RasterTranslate, SubTileMovesCarryEveryPixelInsideTheClip) {
  const std::vector<float> zero{0, 0, 0, 0};
  const std::vector<float> grey{0.5f, 0.5f, 0.5f, 1.0f};
  const Rect all{-512, -256, 512, 512};  // every painted cell below
  const Rect partial{-100, -30, 300, 260};
  struct Case {
    std::int32_t dx, dy;
  };
  // Negative and positive, across one or more cell edges, one axis a whole
  // number of cells, and a move by one pixel less than a cell.
  const Case cases[] = {{1, 0},     {0, -1},   {-300, 17}, {5, -513},
                        {255, 255}, {256, 3},  {-7, 512},  {100, 0}};
  for (const auto& default_pixel : {zero, grey}) {
    const Surface source = painted(Surface::with_default(kRgba8, default_pixel),
                                   {{-2, -1}, {-1, -1}, {0, 0}, {1, 0}, {0, 1}});
    for (const Rect& clip : {all, partial}) {
      for (const Case& c : cases) {
        const Surface result = source.translated(c.dx, c.dy, clip);
        EXPECT_TRUE(std::ranges::equal(result.default_bytes(), source.default_bytes()));
        expect_moved(source, result, c.dx, c.dy, clip, grown(moved(clip, c.dx, c.dy), 300));
        expect_no_default_tiles(result);
        // Nothing outside the cells the moved clip touches.
        const auto touched = moved(clip, c.dx, c.dy).tiles();
        const std::set<TileCoord> allowed(touched.begin(), touched.end());
        for (const TileCoord pos : positions(result)) EXPECT_TRUE(allowed.contains(pos));
      }
    }
  }
}

TEST(RasterTranslate, NonZeroDefaultFillsAroundTheContentAndDefaultCellsAreAbsent) {
  Surface source = Surface::with_default(kRgba8, std::vector<float>{0, 0, 1, 1});
  {
    auto lease = source.tile_mut({0, 0}).bytes_mut();  // one red pixel at (200, 10)
    std::memcpy(lease.bytes().data() + (10 * 256 + 200) * 4, Bytes{255, 0, 0, 255}.data(), 4);
  }
  const Rect clip{0, 0, 256, 256};  // the whole stored cell
  const Surface result = source.translated(100, 0, clip);
  // The moved cell covers x 100..356: cell 0 gets only default pixels (dropped),
  // cell 1 gets the red pixel at x 300.
  ASSERT_EQ(positions(result), (std::vector<TileCoord>{{1, 0}}));
  expect_moved(source, result, 100, 0, clip, {0, 0, 512, 256});
}

// The last clip is not empty but meets no stored tile.
TEST(RasterTranslate, TilesOfDefaultPixelsOrAnEmptyClipGiveNoTiles) {
  const std::vector<float> blue{0, 0, 1, 1};
  Surface defaults = Surface::with_default(kRgba8, blue);
  for (int tx = 0; tx < 3; ++tx) defaults.tile_mut({tx, 0});  // stored, all default
  EXPECT_TRUE(defaults.translated(10, 0, {0, 0, 768, 256}).tiles().empty());

  const Surface content = painted(Surface::with_default(kRgba8, blue), {{0, 0}, {2, 3}});
  for (const Rect clip : {Rect{5, 5, 5, 9}, Rect{10, 0, 0, 10}, Rect{300, 300, 500, 500}}) {
    for (const auto& [dx, dy] : {std::pair{0, 0}, {512, 0}, {10, -3}}) {
      const Surface result = content.translated(dx, dy, clip);
      EXPECT_TRUE(result.tiles().empty());
      EXPECT_TRUE(std::ranges::equal(result.default_bytes(), content.default_bytes()));
    }
  }
  EXPECT_TRUE(Surface::new_(kRgba8).translated(3, 4, kEverything).tiles().empty());
}

TEST(RasterTranslate, UniformAreaSharesOneRepresentativeForInteriorCells) {
  // 1024 x 1024 of solid tiles: column 0 holds one orange tile, columns 1
  // and 2 a second orange tile with equal bytes, column 3 a purple tile.
  // Equal bytes make one class; its representative is the first tile in map
  // order (column 0).
  Surface source = Surface::new_(kRgba8);
  const std::vector<float> orange{1.0f, 0.5f, 0.0f, 1.0f};
  const SharedTile first = source.solid_tile(orange);
  const SharedTile second = source.solid_tile(orange);
  const SharedTile purple = source.solid_tile(std::vector<float>{0.5f, 0.0f, 0.5f, 1.0f});
  for (int tx = 0; tx < 4; ++tx) {
    for (int ty = 0; ty < 4; ++ty) {
      source.put_tile({tx, ty}, tx == 0 ? first : tx < 3 ? second : purple);
    }
  }
  struct Case {
    Rect clip;
    int last_shared_tx;  // interior cells 1..this, rows 1..3, share `first`
  };
  // The whole area: column 3's source squares straddle orange and purple and
  // are built. Cut at x = 600: from column 2 on the source squares leave the clip.
  for (const Case& c : {Case{{0, 0, 1024, 1024}, 2}, Case{{0, 0, 600, 1024}, 1}}) {
    const Surface result = source.translated(10, 10, c.clip);
    for (const auto& [pos, tile] : result.tiles()) {
      const bool shared = pos.tx >= 1 && pos.tx <= c.last_shared_tx && pos.ty >= 1 && pos.ty <= 3;
      EXPECT_EQ(tile.same_tile(first), shared) << pos.tx << ", " << pos.ty;
      EXPECT_FALSE(tile.same_tile(second) || tile.same_tile(purple));
    }
    expect_moved(source, result, 10, 10, c.clip, {-256, -256, 1536, 1536});
  }
  EXPECT_EQ(source.translated(10, 10, {0, 0, 1024, 1024}).tiles().size(), 25u);  // cells 0..4
}

TEST(RasterTranslate, UniformAreaOfTheDefaultPixelLeavesInteriorCellsEmpty) {
  const std::vector<float> green{0, 1, 0, 1};
  Surface source = Surface::with_default(kRgba8, green);
  const SharedTile solid = source.solid_tile(green);
  for (int tx = 0; tx < 3; ++tx) {
    for (int ty = 0; ty < 3; ++ty) source.put_tile({tx, ty}, solid);
  }
  paint_cell(source, {0, 0});  // some content, so border cells are built
  const Rect clip{0, 0, 768, 768};
  const Surface result = source.translated(-20, 30, clip);
  EXPECT_EQ(result.tile({1, 1}), nullptr);  // over four default-coloured solid tiles
  expect_moved(source, result, -20, 30, clip, {-512, -256, 1024, 1024});
  expect_no_default_tiles(result);
}

TEST(RasterTranslate, RepeatedSourceCombinationsAreBuiltOnce) {
  // One non-uniform tile in a 4 x 4 block: every interior cell of the move
  // lies over the same four handles, so one built tile serves them all.
  Surface source = painted(Surface::new_(kRgba8), {{0, 0}});
  const SharedTile pattern = *source.tile({0, 0});
  for (int tx = 0; tx < 4; ++tx) {
    for (int ty = 0; ty < 4; ++ty) source.put_tile({tx, ty}, pattern);
  }
  const Rect clip{0, 0, 1024, 1024};
  const Surface result = on_one_thread([&] { return source.translated(-37, 90, clip); });
  // Source squares of cells (0..2, 1..3) lie inside the clip.
  const SharedTile* shared = result.tile({0, 1});
  ASSERT_NE(shared, nullptr);
  EXPECT_FALSE(shared->same_tile(pattern));
  for (int tx = 0; tx <= 2; ++tx) {
    for (int ty = 1; ty <= 3; ++ty) {
      ASSERT_NE(result.tile({tx, ty}), nullptr);
      EXPECT_TRUE(result.tile({tx, ty})->same_tile(*shared)) << tx << ", " << ty;
    }
  }
  EXPECT_FALSE(result.tile({-1, 1})->same_tile(*shared));  // border: cut by the clip
  expect_moved(source, result, -37, 90, clip, {-512, -256, 1280, 1536});
}

TEST(RasterTranslate, ParallelEqualsSerial) {
  Surface source = Surface::with_default(kRgba8, std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f});
  for (int tx = -3; tx < 5; ++tx) {
    for (int ty = -2; ty < 5; ++ty) {
      if ((tx + ty) % 3 != 0) paint_cell(source, {tx, ty});
    }
  }
  const SharedTile solid = source.solid_tile(std::vector<float>{1, 1, 0, 1});
  for (int tx = 6; tx < 9; ++tx) source.put_tile({tx, 0}, solid);
  const Rect clip{-700, -500, 2200, 1200};
  for (const auto& [dx, dy] : {std::pair{37, -91}, {-1, 256}, {300, 1}}) {
    const Surface serial = on_one_thread([&] { return source.translated(dx, dy, clip); });
    const Surface parallel = source.translated(dx, dy, clip);
    EXPECT_TRUE(serial == parallel) << dx << ", " << dy;
    expect_moved(source, parallel, dx, dy, clip, grown(moved(clip, dx, dy), 256));
  }
}

// ---- Limits, ownership and failures --------------------------------------------------------

TEST(RasterTranslate, MovesSaturateAtTheCoordinateLimits) {
  const Rect first_cell{0, 0, 256, 256};
  const Surface origin = painted(Surface::new_(kRgba8), {{0, 0}});
  // Content pushed past the largest coordinate is dropped.
  EXPECT_TRUE(origin.translated(kMax, 0, kEverything).tiles().empty());
  EXPECT_TRUE(origin.translated(0, kMax, kEverything).tiles().empty());

  // To the smallest coordinates: x = 0 lands on -2^31 + 1.
  const Surface far_left = origin.translated(kMin + 1, 0, first_cell);
  EXPECT_EQ(positions(far_left), (std::vector<TileCoord>{{-kCellLimit, 0}, {-kCellLimit + 1, 0}}));
  expect_moved(origin, far_left, kMin + 1, 0, first_cell, {kMin, 0, kMin + 512, 256});
  const Surface far_up = origin.translated(3, kMin + 1, first_cell);
  expect_moved(origin, far_up, 3, kMin + 1, first_cell, {0, kMin, 512, kMin + 512});

  // The last cell's content moved right: what passes the limit is dropped.
  const Surface right_edge = painted(Surface::new_(kRgba8), {{kCellLimit - 1, 0}});
  const Rect last_cell{kMax - 255, 0, kMax, 256};
  const Surface pushed = right_edge.translated(100, 0, last_cell);
  EXPECT_EQ(positions(pushed), (std::vector<TileCoord>{{kCellLimit - 1, 0}}));
  expect_moved(right_edge, pushed, 100, 0, last_cell, {kMax - 600, 0, kMax, 256});

  // The first cell's content moved left.
  const Surface left_edge = painted(Surface::new_(kRgba8), {{-kCellLimit, 0}});
  const Rect leftmost{kMin, 0, kMin + 256, 256};
  const Surface pulled = left_edge.translated(-100, -5, leftmost);
  expect_moved(left_edge, pulled, -100, -5, leftmost, {kMin, -256, kMin + 512, 256});
}

TEST(RasterTranslate, SourceIsUnchangedAndWritesToTheResultStayThere) {
  Surface source = painted(Surface::new_(kRgba8), {{0, 0}, {1, 1}});
  const SharedTile solid = source.solid_tile(std::vector<float>{1, 0, 1, 1});
  for (int tx = 2; tx < 5; ++tx) source.put_tile({tx, 0}, solid);
  const Rect clip{0, 0, 1280, 512};
  const Bytes before = read_area(source, clip);
  std::map<TileCoord, std::uint64_t> serials;
  for (const auto& [pos, tile] : source.tiles()) serials[pos] = tile.serial();

  for (const auto& [dx, dy] : {std::pair{256, 512}, {3, 0}, {0, 0}}) {
    Surface result = source.translated(dx, dy, clip);
    ASSERT_FALSE(result.tiles().empty());
    for (const TileCoord pos : positions(result)) {
      auto lease = result.tile_mut(pos).bytes_mut();
      std::memset(lease.bytes().data(), 0x5a, lease.bytes().size());
    }
    EXPECT_EQ(read_area(source, clip), before) << dx << ", " << dy;
    for (const auto& [pos, tile] : source.tiles()) EXPECT_EQ(tile.serial(), serials[pos]);
  }
}

TEST(RasterTranslate, ScratchFailureUnwindsToTheCaller) {
  const Surface source = painted(Surface::new_(kRgba8), {{0, 0}});
  const Surface before = source;
  {
    marblewick_testing::ScratchPressure pressure;
    // One pool thread: the calling one, which cannot get a new block.
    EXPECT_THROW(
        on_one_thread([&] { return source.translated(3, 0, kEverything); }),
        zelvo_scratch::ScratchFailure);
    // A whole-tile move needs no new block.
    EXPECT_EQ(source.translated(256, 0, kEverything).tiles().size(), 1u);
  }
  EXPECT_TRUE(zelvo_scratch::take_error().has_value());
  EXPECT_TRUE(source == before);
}

}  // namespace
}  // namespace marblewick_raster
