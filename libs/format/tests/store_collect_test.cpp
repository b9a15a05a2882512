#include "libs/format/store/collect.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace marblewick_format::store {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_raster::SharedTile;
using marblewick_raster::Tile;

constexpr PixelFormat kGray8{ColorMode::Grayscale, SampleType::U8, false};

SharedTile gray_tile(std::uint8_t value) { return SharedTile(Tile::filled(kGray8, Bytes{value})); }

TEST(StoreCollect, SameContentIsOneObjectAndKnownTilesAreNotReadAgain) {
  TileIdentityCache tiles;
  BlobIdentityCache blobs;
  const SharedTile a = gray_tile(5);
  const SharedTile twin = gray_tile(5);  // another tile, equal bytes
  {
    Collect collect(tiles, blobs);
    const std::string h = collect.tile(kGray8, a);
    EXPECT_EQ(collect.tile(kGray8, a), h);
    EXPECT_EQ(collect.tile(kGray8, twin), h);
    EXPECT_EQ(collect.hashed, 2u);  // a once, the twin once
    ASSERT_EQ(collect.tiles.size(), 1u);
    EXPECT_TRUE(collect.tiles.begin()->second.tile.same_tile(a));  // the first one seen
  }
  {
    Collect again(tiles, blobs);
    again.tile(kGray8, a);
    again.tile(kGray8, twin);
    EXPECT_EQ(again.hashed, 0u);
    // The same tile stored for another sample type is another key.
    again.tile(PixelFormat{ColorMode::Grayscale, SampleType::U16, false}, a);
    EXPECT_EQ(again.hashed, 1u);
  }
}

TEST(StoreCollect, ChangedOrGoneTilesAreNotTrusted) {
  TileIdentityCache tiles;
  BlobIdentityCache blobs;
  SharedTile tile = gray_tile(1);
  const SharedTile keep = tile;  // shared, so a write un-shares it
  std::string before;
  {
    Collect collect(tiles, blobs);
    before = collect.tile(kGray8, tile);
  }
  marblewick_raster::as_u8(tile.make_mut().bytes_mut().bytes())[0] = 2;
  {
    Collect collect(tiles, blobs);
    const std::string after = collect.tile(kGray8, tile);
    EXPECT_NE(after, before);
    EXPECT_EQ(collect.hashed, 1u);
    EXPECT_EQ(collect.tile(kGray8, keep), before);
  }
  EXPECT_EQ(tiles.size(), 2u);
  tile = SharedTile();
  prune_identity_caches(tiles, blobs);
  EXPECT_EQ(tiles.size(), 1u);
}

TEST(StoreCollect, BlobsByTheirBuffer) {
  TileIdentityCache tiles;
  BlobIdentityCache blobs;
  auto icc = std::make_shared<const Bytes>(Bytes{1, 2, 3});
  const auto copy = std::make_shared<const Bytes>(*icc);
  const auto empty = std::make_shared<const Bytes>();
  {
    Collect collect(tiles, blobs);
    const std::string h = collect.blob(icc);
    EXPECT_EQ(h, hash_bytes(*icc));
    EXPECT_EQ(collect.blob(copy), h);
    EXPECT_EQ(collect.blob(icc), h);
    EXPECT_EQ(collect.hashed, 2u);
    EXPECT_EQ(collect.blob(empty), hash_bytes({}));
    ASSERT_EQ(collect.blobs.size(), 2u);
    EXPECT_EQ(collect.blobs.at(h), icc);  // the first buffer seen
  }
  EXPECT_EQ(blobs.size(), 3u);
  icc.reset();
  prune_identity_caches(tiles, blobs);
  EXPECT_EQ(blobs.size(), 2u);  // the copy and the empty buffer remain
  Collect again(tiles, blobs);
  again.blob(copy);
  EXPECT_EQ(again.hashed, 0u);
}

}  // namespace
}  // namespace marblewick_format::store
