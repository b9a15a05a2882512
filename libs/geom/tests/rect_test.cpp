#include "libs/geom/rect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ranges>
#include <set>
#include <unordered_map>
#include <vector>

namespace marblewick_geom {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t k2p23 = 1 << 23;

static_assert(std::ranges::forward_range<TileRange>);
static_assert(Rect{-257, 0, 0, 1}.tile_count() == 2);
static_assert(TileCoord{-1, 0}.rect() == Rect{-256, 0, 0, 256});

std::vector<TileCoord> walk(const Rect& r) {
  std::vector<TileCoord> out;
  for (TileCoord t : r.tiles()) out.push_back(t);
  return out;
}

TEST(GeomRectTiles, TileCount) {
  struct Case {
    Rect rect;
    std::uint64_t count;
  };
  const Case cases[] = {
      {{0, 0, 256, 256}, 1},
      {{0, 0, 257, 1}, 2},
      {{-1, -1, 0, 0}, 1},  // the cell (-1, -1)
      {{-256, 0, 0, 1}, 1},
      {{-257, 0, 0, 1}, 2},
      {{5, 5, 5, 9}, 0},
      {{5, 9, 6, 5}, 0},      // inverted: empty
      {{255, 255, 257, 257}, 4},
      {{-512, -512, 512, 512}, 16},
      // The whole 32-bit plane: 2^24 x 2^24 cells, counted in 64 bits.
      {{kMin, kMin, kMax, kMax}, std::uint64_t{1} << 48},
      {{kMax - 1, kMax - 1, kMax, kMax}, 1},
      {{kMin, kMin, kMin + 1, kMin + 1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.x0 << "," << c.rect.y0 << "," << c.rect.x1 << ","
                                      << c.rect.y1);
    EXPECT_EQ(c.rect.tile_count(), c.count);
    EXPECT_EQ(c.rect.tiles().size(), c.count);
    if (c.count < 100) {
      EXPECT_EQ(walk(c.rect).size(), c.count);
    }
  }
}

TEST(GeomRectTiles, RowByRowWhileTheMapOrderIsColumnByColumn) {
  const std::vector<TileCoord> walked = walk({0, 0, 512, 512});
  EXPECT_EQ(walked, (std::vector<TileCoord>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));

  std::map<TileCoord, int> map;
  for (TileCoord t : walked) map[t] = 0;
  std::vector<TileCoord> keys;
  for (const auto& [t, _] : map) keys.push_back(t);
  EXPECT_EQ(keys, (std::vector<TileCoord>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST(GeomRectTiles, NegativeCoordinates) {
  EXPECT_EQ(walk({-1, 0, 1, 1}), (std::vector<TileCoord>{{-1, 0}, {0, 0}}));
  EXPECT_EQ(walk({-257, -1, -256, 1}), (std::vector<TileCoord>{{-2, -1}, {-2, 0}}));
  EXPECT_EQ(walk({kMin, kMax - 1, kMin + 300, kMax}),
            (std::vector<TileCoord>{{-k2p23, k2p23 - 1}, {-k2p23 + 1, k2p23 - 1}}));
  EXPECT_TRUE(walk({3, 3, 3, 3}).empty());
  EXPECT_TRUE(walk({0, 5, 10, -5}).empty());
}

// Against a brute-force floor division of every column (rows use the same
// shift), over edges either side of cell boundaries on both sides of zero.
TEST(GeomRectTiles, MatchesFloorDivisionOfEveryPixel) {
  const std::int32_t edges[] = {-600, -513, -512, -257, -256, -255, -1, 0, 1, 255, 256, 257, 600};
  for (std::int32_t x0 : edges) {
    for (std::int32_t x1 : edges) {
      if (x0 >= x1) continue;
      std::set<std::int32_t> columns;
      for (std::int32_t x = x0; x < x1; ++x) {
        columns.insert(static_cast<std::int32_t>(std::floor(x / 256.0)));
      }
      std::vector<TileCoord> expected;
      for (std::int32_t ty : {-1, 0}) {
        for (std::int32_t tx : columns) expected.push_back({tx, ty});
      }
      const Rect r{x0, -10, x1, 10};
      EXPECT_EQ(walk(r), expected) << x0 << ".." << x1;
      EXPECT_EQ(r.tile_count(), expected.size()) << x0 << ".." << x1;
      // Transposed: the same cells with rows and columns swapped, row by row.
      std::vector<TileCoord> transposed;
      for (std::int32_t ty : columns) {
        for (std::int32_t tx : {-1, 0}) transposed.push_back({tx, ty});
      }
      EXPECT_EQ(walk({-10, x0, 10, x1}), transposed) << x0 << ".." << x1;
    }
  }
}

TEST(GeomTileCoordRect, ExactInsideAndSaturatingAtTheLimits) {
  struct Case {
    TileCoord tile;
    Rect rect;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0, 256, 256}},
      {{-1, -2}, {-256, -512, 0, -256}},
      {{k2p23 - 1, 0}, {kMax - 255, 0, kMax, 256}},  // x1 = 2^31 saturates
      {{k2p23, 0}, {kMax, 0, kMax, 256}},
      {{-k2p23, 0}, {kMin, 0, kMin + 256, 256}},     // exactly representable
      {{-k2p23 - 1, 0}, {kMin, 0, kMin + 256, 256}},
      {{kMax, kMin}, {kMax, kMin, kMax, kMin + 256}},
      {{0, kMax}, {0, kMax, 256, kMax}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.tile.rect(), c.rect) << c.tile.tx << "," << c.tile.ty;
  }
}

// Every cell a rectangle touches holds one of its pixels.
TEST(GeomTileCoordRect, CellsOfARectangleOverlapIt) {
  const Rect rects[] = {{-700, -3, 5, 300}, {kMin, kMin, kMin + 600, kMin + 1},
                        {kMax - 600, kMax - 1, kMax, kMax}};
  for (const Rect& r : rects) {
    for (TileCoord t : r.tiles()) {
      const Rect cell = t.rect();
      EXPECT_LT(std::max(cell.x0, r.x0), std::min(cell.x1, r.x1)) << t.tx << "," << t.ty;
      EXPECT_LT(std::max(cell.y0, r.y0), std::min(cell.y1, r.y1)) << t.tx << "," << t.ty;
    }
  }
}

TEST(GeomRectUnion, EmptySides) {
  struct Case {
    Rect a, b, expected;
  };
  const Case cases[] = {
      {{3, 3, 3, 3}, {0, 0, 2, 2}, {0, 0, 2, 2}},
      {{0, 0, 2, 2}, {3, 3, 3, 3}, {0, 0, 2, 2}},
      {{3, 3, 3, 3}, {9, 1, 2, 9}, {9, 1, 2, 9}},  // both empty: the second, unchanged
      {{9, 1, 2, 9}, {3, 3, 3, 3}, {3, 3, 3, 3}},
      {{0, 0, 2, 2}, {-5, 1, 1, 7}, {-5, 0, 2, 7}},
      {{kMin, 0, 0, 1}, {0, kMin, kMax, kMax}, {kMin, kMin, kMax, kMax}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.union_(c.b), c.expected);
  }
}

TEST(GeomRect, EmptinessAndSpans) {
  EXPECT_FALSE((Rect{0, 0, 1, 1}).is_empty());
  EXPECT_TRUE((Rect{0, 0, 0, 1}).is_empty());
  EXPECT_TRUE((Rect{0, 0, 1, 0}).is_empty());
  EXPECT_TRUE((Rect{5, 5, 1, 9}).is_empty());
  // Two empty rectangles keep their numbers and need not be equal.
  EXPECT_NE((Rect{0, 0, 0, 0}), (Rect{1, 1, 1, 1}));
  const Rect whole{kMin, kMin, kMax, kMax};
  EXPECT_EQ(whole.width(), std::int64_t{kMax} - kMin);
  EXPECT_EQ((Rect{5, 9, 1, 2}).height(), -7);
}

TEST(GeomRect, HashMapKeys) {
  std::unordered_map<Rect, int> rects;
  rects[{0, 0, 1, 1}] = 1;
  rects[{0, 0, 1, 2}] = 2;
  rects[{0, 0, 1, 1}] = 3;
  EXPECT_EQ(rects.size(), 2u);
  EXPECT_EQ((rects[{0, 0, 1, 1}]), 3);

  std::unordered_map<TileCoord, int> tiles;
  for (TileCoord t : Rect{-4096, -4096, 4096, 4096}.tiles()) tiles[t] = 0;
  EXPECT_EQ(tiles.size(), 32u * 32u);
  EXPECT_NE(std::hash<TileCoord>{}({1, 0}), std::hash<TileCoord>{}({0, 1}));
}

}  // namespace
}  // namespace marblewick_geom
