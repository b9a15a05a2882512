#include "zelvo/zelvo-tiled/src/tiles.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "libs/testing/panic/panic.hpp"

namespace zelvo_tiled {
namespace {

std::vector<PlannedTile> walk(Tiles tiles) {
  std::vector<PlannedTile> out;
  while (auto tile = tiles.next()) out.push_back(*tile);
  EXPECT_FALSE(tiles.next());  // stays at the end
  return out;
}

TEST(TiledTiles, RowOrderWithHalosClippedToTheArea) {
  const std::vector<PlannedTile> expected = {
      {0, 0, 512, 512, 0, 0, 640, 600},
      {512, 0, 488, 512, 384, 0, 616, 600},
      {0, 512, 512, 88, 0, 384, 640, 216},
      {512, 512, 488, 88, 384, 384, 616, 216},
  };
  Tiles tiles(1'000, 600, 512, 128);
  EXPECT_EQ(tiles.columns(), 2u);
  EXPECT_EQ(tiles.count(), 4u);
  EXPECT_EQ(walk(tiles), expected);
}

TEST(TiledTiles, InteriorHaloAndExactMultiples) {
  // 3 × 3 tiles of 10 with halo 2: the middle tile's halo box is whole.
  auto tiles = walk(Tiles(30, 30, 10, 2));
  ASSERT_EQ(tiles.size(), 9u);
  EXPECT_EQ(tiles[4], (PlannedTile{10, 10, 10, 10, 8, 8, 14, 14}));
  EXPECT_EQ(tiles[2], (PlannedTile{20, 0, 10, 10, 18, 0, 12, 12}));
  EXPECT_EQ(tiles[6], (PlannedTile{0, 20, 10, 10, 0, 18, 12, 12}));
}

TEST(TiledTiles, EdgesOfTheWalk) {
  EXPECT_TRUE(walk(Tiles(0, 100, 16, 4)).empty());
  EXPECT_TRUE(walk(Tiles(100, 0, 16, 4)).empty());

  // Side 1: one tile per pixel, row by row.
  auto pixels = walk(Tiles(3, 2, 1, 0));
  ASSERT_EQ(pixels.size(), 6u);
  EXPECT_EQ(pixels[3], (PlannedTile{0, 1, 1, 1, 0, 1, 1, 1}));

  // A side beyond the area and a halo beyond it: one tile, halo = area.
  EXPECT_EQ(walk(Tiles(5, 7, 256, 1'000)),
            (std::vector<PlannedTile>{{0, 0, 5, 7, 0, 0, 5, 7}}));

  // The largest area: the far halo edge is summed without wrapping.
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  Tiles huge(kMax, 1, 1u << 31, kMax);
  EXPECT_EQ(huge.next(), (PlannedTile{0, 0, 1u << 31, 1, 0, 0, kMax, 1}));
  EXPECT_EQ(huge.next(), (PlannedTile{1u << 31, 0, (1u << 31) - 1, 1, 0, 0, kMax, 1}));
  EXPECT_FALSE(huge.next());
}

TEST(TiledTiles, ZeroSideIsABrokenContract) {
  EXPECT_EQ(marblewick_testing::panic_message([] { (void)Tiles(10, 10, 0, 0); }),
            "tile side must be at least 1: plan() never gives 0");
}

}  // namespace
}  // namespace zelvo_tiled
