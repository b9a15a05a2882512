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

TEST(GeomRectIntersect, OverlapTouchContainAndLimits) {
  struct Case {
    Rect a, b, expected;
    bool empty;
  };
  const Case cases[] = {
      {{0, 0, 4, 4}, {2, 1, 6, 3}, {2, 1, 4, 3}, false},
      {{0, 0, 4, 4}, {1, 1, 2, 2}, {1, 1, 2, 2}, false},      // contained
      {{1, 1, 2, 2}, {0, 0, 4, 4}, {1, 1, 2, 2}, false},      // containing
      {{0, 0, 4, 4}, {4, 0, 8, 4}, {4, 0, 4, 4}, true},       // touching on a side
      {{0, 0, 4, 4}, {4, 4, 8, 8}, {4, 4, 4, 4}, true},       // touching at a corner
      {{0, 0, 4, 4}, {10, -9, 12, -5}, {10, 0, 4, -5}, true},  // disjoint
      {{0, 0, 4, 4}, {2, 2, 2, 9}, {2, 2, 2, 4}, true},       // empty argument
      {{5, 5, 1, 9}, {0, 0, 9, 9}, {5, 5, 1, 9}, true},       // empty self (inverted)
      {{kMin, kMin, kMax, kMax}, {-3, 7, 9, 8}, {-3, 7, 9, 8}, false},
      {{kMin, kMin, kMin + 1, kMin + 1}, {kMin, kMin, kMax, kMax},
       {kMin, kMin, kMin + 1, kMin + 1}, false},
      {{kMax - 1, kMax - 1, kMax, kMax}, {kMin, kMin, kMax, kMax},
       {kMax - 1, kMax - 1, kMax, kMax}, false},
      {{kMin, kMin, kMin + 1, kMin + 1}, {kMax - 1, kMax - 1, kMax, kMax},
       {kMax - 1, kMax - 1, kMin + 1, kMin + 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a.x0 << "," << c.a.y0 << "," << c.a.x1 << ","
                                      << c.a.y1 << " with " << c.b.x0 << "," << c.b.y0 << ","
                                      << c.b.x1 << "," << c.b.y1);
    const Rect ab = c.a.intersect(c.b);
    EXPECT_EQ(ab, c.expected);
    EXPECT_EQ(ab.is_empty(), c.empty);
    EXPECT_EQ(c.b.intersect(c.a).is_empty(), c.empty);
    if (!c.empty) {
      EXPECT_EQ(c.b.intersect(c.a), c.expected);
    }
  }
}

TEST(GeomRectGrow, SaturatesAtTheLimitsAndKeepsEmptyRectangles) {
  struct Case {
    Rect rect;
    std::int32_t n;
    Rect expected;
  };
  const Case cases[] = {
      {{0, 0, 4, 4}, 2, {-2, -2, 6, 6}},
      {{0, 0, 4, 4}, 0, {0, 0, 4, 4}},
      {{0, 0, 4, 4}, -1, {1, 1, 3, 3}},
      {{0, 0, 4, 4}, -2, {2, 2, 2, 2}},  // shrunk to nothing
      {{0, 0, 4, 4}, -3, {3, 3, 1, 1}},  // past its middle: empty, edges crossed
      {{-5, -5, 5, 5}, kMax, {kMin, kMin, kMax, kMax}},
      {{kMin, kMin, kMax, kMax}, 1, {kMin, kMin, kMax, kMax}},
      {{kMin + 1, 0, kMax - 1, 1}, 2, {kMin, -2, kMax, 3}},
      {{0, 0, 1, 1}, kMin, {kMax, kMax, kMin + 1, kMin + 1}},  // -kMin does not fit an i32
      {{kMin, kMin, kMax, kMax}, kMin, {0, 0, -1, -1}},
      {{kMin, kMin, kMax, kMax}, -1, {kMin + 1, kMin + 1, kMax - 1, kMax - 1}},
      // Empty rectangles stay as they are, whatever n.
      {{3, 3, 3, 3}, 5, {3, 3, 3, 3}},
      {{5, 9, 1, 2}, kMax, {5, 9, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.x0 << "," << c.rect.y0 << "," << c.rect.x1 << ","
                                      << c.rect.y1 << " by " << c.n);
    EXPECT_EQ(c.rect.grow(c.n), c.expected);
  }
}

TEST(GeomRect, AreaIn64Bits) {
  static_assert(Rect{kMin, kMin, kMax, kMax}.area() == 0xFFFFFFFE00000001ULL);  // (2^32 - 1)^2
  struct Case {
    Rect rect;
    std::uint64_t area;
  };
  const Case cases[] = {
      {{0, 0, 3, 5}, 15},
      {{-2, -1, 1, 1}, 6},
      {{0, 0, 0, 5}, 0},
      {{5, 9, 1, 2}, 0},  // inverted: empty, never a product of negative spans
      {{5, 9, 1, 20}, 0},
      {{kMin, 0, kMax, 1}, 0xFFFFFFFFULL},
      {{kMin, kMin, kMax, kMax}, 0xFFFFFFFE00000001ULL},
      {{0, 0, 65536, 65536}, std::uint64_t{1} << 32},  // overflows a 32-bit product
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.x0 << "," << c.rect.y0 << "," << c.rect.x1 << ","
                                      << c.rect.y1);
    EXPECT_EQ(c.rect.area(), c.area);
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
