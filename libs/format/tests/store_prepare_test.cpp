#include "libs/format/store/prepare.hpp"

#include <gtest/gtest.h>

#include <string>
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

// Stands in for the document conversion: names each tile and the buffer,
// and joins the names into the "manifest".
struct Records {
  std::vector<SharedTile> tiles;
  SharedBytes blob;
  int builds = 0;

  std::string operator()(convert::Sink& sink) {
    ++builds;
    std::string text = "[";
    for (const auto& tile : tiles) text += "\"" + sink.tile(kGray8, tile) + "\",";
    if (blob) text += "\"" + sink.blob(blob) + "\"";
    return text + "]";
  }
};

std::expected<std::string, FormatError> as_is(std::string text) { return text; }

TEST(StorePrepare, ObjectsByNameAndCountsOfWhatWasHashed) {
  TileIdentityCache tiles;
  BlobIdentityCache blobs;
  const SharedTile one(Tile::filled(kGray8, Bytes{1}));
  Records records{{one, SharedTile(Tile::filled(kGray8, Bytes{2})), one,
                   SharedTile(Tile::filled(kGray8, Bytes{1}))},
                  std::make_shared<const Bytes>(Bytes{'x'})};
  const auto first = prepare_with(tiles, blobs, records, as_is);
  ASSERT_TRUE(first);
  EXPECT_EQ(records.builds, 2);
  // Three distinct tiles by identity, two contents; one buffer.
  EXPECT_EQ(first->hashed, 4u);
  EXPECT_EQ(first->stats, (SaveStats{.tiles = 2, .blobs = 1, .manifest_bytes = first->manifest.size()}));
  ASSERT_EQ(first->objects.size(), 3u);
  EXPECT_TRUE(first->objects.begin()->first.starts_with("blobs/"));
  const std::string text(first->manifest.begin(), first->manifest.end());
  EXPECT_NE(text.find(hash_bytes(tile_le(*one))), std::string::npos);

  const auto second = prepare_with(tiles, blobs, records, as_is);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->hashed, 0u);
  EXPECT_EQ(second->manifest, first->manifest);
}

TEST(StorePrepare, TheStructureCheckAndFinishErrorsEndIt) {
  TileIdentityCache tiles;
  BlobIdentityCache blobs;
  Records records{{SharedTile(Tile::filled(kGray8, Bytes{1}))}, nullptr};
  const auto deep = prepare_with(tiles, blobs, records, [](std::string) {
    return std::expected<std::string, FormatError>(std::string(368, '['));
  });
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message(), "limit exceeded: manifest JSON nested deeper than 367 levels");
  const auto refused = prepare_with(tiles, blobs, records, [](std::string) {
    return std::expected<std::string, FormatError>(std::unexpected(FormatError::non_finite("a.b")));
  });
  EXPECT_EQ(refused.error(), FormatError::non_finite("a.b"));
  // What was hashed before the failures is kept.
  EXPECT_EQ(tiles.size(), 1u);
}

}  // namespace
}  // namespace marblewick_format::store
