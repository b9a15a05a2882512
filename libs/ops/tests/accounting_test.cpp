// Tile accounting: the walk over a document's tiles, usage counts, byte
// figures that count a shared tile once, and saturation.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "libs/ops/history.hpp"
#include "libs/ops/history_impl.hpp"
#include "libs/ops/tests/test_document.hpp"
#include "libs/ops/tile_bytes.hpp"
#include "libs/ops/tiles.hpp"

namespace marblewick_ops {
namespace {

using namespace ops_testing;
using marblewick_raster::SharedTile;
using H = History<TestDocument>;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t bytes_alone(const TestDocument& doc) {
  IdentitySet seen;
  return tile_bytes(doc, seen);
}

// Two surfaces (say a layer and its mask) with three tiles; the mask shares
// the layer's tile at (0, 0).
DocPtr two_surface_doc() {
  auto doc = std::make_shared<TestDocument>();
  doc->layers = {10};
  doc->surfaces = {grey_surface(), grey_surface()};
  paint(doc->surfaces[0], {0, 0}, 1);
  paint(doc->surfaces[0], {1, 0}, 2);
  paint(doc->surfaces[1], {0, 3}, 3);
  doc->surfaces[1].put_tile({2, 2}, *doc->surfaces[0].tile({0, 0}));
  return doc;
}

TEST(OpsAccounting, WalkOrderIsSurfaceThenColumnThenRow) {
  auto doc = std::make_shared<TestDocument>();
  doc->surfaces = {grey_surface(), grey_surface()};
  paint(doc->surfaces[0], {1, 0}, 1);
  paint(doc->surfaces[0], {0, 5}, 2);
  paint(doc->surfaces[0], {-3, 7}, 3);
  paint(doc->surfaces[1], {-9, -9}, 4);
  std::vector<std::uint64_t> order;
  DocumentSurfaces(*doc).for_each_tile([&](const SharedTile& t) { order.push_back(t.serial()); });
  EXPECT_EQ(order, (std::vector<std::uint64_t>{
                       serial_at(*doc, 0, {-3, 7}), serial_at(*doc, 0, {0, 5}),
                       serial_at(*doc, 0, {1, 0}), serial_at(*doc, 1, {-9, -9})}));
}

TEST(OpsAccounting, EmptyDocumentCostsNothing) {
  TestDocument doc;
  doc.surfaces = {grey_surface()};
  EXPECT_EQ(bytes_alone(doc), 0u);
  tiles::Tiles counts;
  counts.add(doc);
  EXPECT_TRUE(counts.uses().empty());
  EXPECT_TRUE(counts.total() == 0);
  EXPECT_TRUE(counts.bytes_with(doc) == 0);
}

TEST(OpsAccounting, SharedTileCountsOnceInBytesAndTwiceInUses) {
  const auto doc = two_surface_doc();
  EXPECT_EQ(bytes_alone(*doc), 3 * kTile);

  tiles::Tiles counts;
  counts.add(*doc);
  ASSERT_EQ(counts.uses().size(), 3u);
  EXPECT_TRUE(counts.uses().at(serial_at(*doc, 0, {0, 0})).count == 2);
  EXPECT_TRUE(counts.uses().at(serial_at(*doc, 0, {1, 0})).count == 1);
  EXPECT_EQ(counts.uses().at(serial_at(*doc, 1, {0, 3})).bytes, kTile);
  EXPECT_TRUE(counts.total() == 3 * kTile);
  EXPECT_TRUE(counts.bytes_with(*doc) == 3 * kTile);

  // A version with one tile rewritten adds exactly that tile.
  const auto next = edited(*doc, 0, {1, 0}, 9);
  EXPECT_TRUE(counts.bytes_with(*next) == 4 * kTile);
  IdentitySet seen;
  EXPECT_EQ(tile_bytes(*doc, seen), 3 * kTile);
  EXPECT_EQ(tile_bytes(*next, seen), kTile);
  EXPECT_EQ(tile_bytes(*doc, seen), 0u);
}

TEST(OpsAccounting, AddTwiceRemoveTwice) {
  const auto doc = two_surface_doc();
  tiles::Tiles counts;
  counts.add(*doc);
  counts.add(*doc);
  counts.remove(*doc);
  ASSERT_EQ(counts.uses().size(), 3u);
  for (const auto& [serial, use] : counts.uses()) {
    const std::uint64_t expected = serial == serial_at(*doc, 0, {0, 0}) ? 2 : 1;
    EXPECT_TRUE(use.count == expected) << serial;
  }
  EXPECT_TRUE(counts.total() == 3 * kTile);
  counts.remove(*doc);
  EXPECT_TRUE(counts.uses().empty());
  EXPECT_TRUE(counts.total() == 0);

  // Removing what was never counted changes nothing.
  counts.add(*doc);
  counts.remove(*edited(*two_surface_doc(), 0, {0, 0}, 1));
  EXPECT_EQ(counts.uses().size(), 3u);
  EXPECT_TRUE(counts.total() == 3 * kTile);
}

TEST(OpsAccounting, EntriesHoldTheirTilesWeakly) {
  auto doc = std::make_shared<TestDocument>(*two_surface_doc());
  tiles::Tiles counts;
  counts.add(*doc);
  const std::uint64_t old = serial_at(*doc, 0, {1, 0});
  // The one holder writes the tile: a counted tile is never written in
  // place, so the writer gets a new identity and the entry sees its tile gone.
  paint(doc->surfaces[0], {1, 0}, 7);
  EXPECT_NE(serial_at(*doc, 0, {1, 0}), old);
  EXPECT_TRUE(counts.uses().at(old).tile.expired());
  EXPECT_FALSE(counts.uses().at(serial_at(*doc, 1, {0, 3})).tile.expired());
  EXPECT_TRUE(counts.bytes_with(*doc) == 4 * kTile);
}

// A history over versions of a document, and its figures with and without
// snapshots.
struct OpsAccountingFigures : ::testing::Test {
  OpsAccountingFigures() : current(two_surface_doc()), history(*current) {
    for (std::uint8_t i = 0; i < 3; ++i) {
      auto next = edited(*current, 0, {1, 0}, static_cast<std::uint8_t>(20 + i));
      history.record("edit", current, {});
      current = next;
    }
    // 3 tiles of the current version, and one of its own in each of the 3
    // undo states.
  }
  DocPtr current;
  H history;
};

TEST_F(OpsAccountingFigures, PixelBytesWithAndWithoutCounts) {
  EXPECT_EQ(history.pixel_bytes(*current), 6 * kTile);
  history.tiles = tiles::Tiles();
  for (const auto& s : history.undo_states) history.tiles->add(*s.document);
  EXPECT_EQ(history.pixel_bytes(*current), 6 * kTile);
  auto back = history.undo(current);
  ASSERT_TRUE(back.has_value());
  current = back->document;
  EXPECT_EQ(history.pixel_bytes(*current), 6 * kTile);  // counts moved with the step
  history.tiles.reset();
  EXPECT_EQ(history.pixel_bytes(*current), 6 * kTile);

  ASSERT_TRUE(history.clear_states());  // the holder's states still count
  EXPECT_EQ(history.pixel_bytes(*current), 6 * kTile);
}

TEST_F(OpsAccountingFigures, ExtraAndUniqueBytes) {
  EXPECT_EQ(history.extra_bytes(*current, {}), 0u);
  const std::vector<DocPtr> identical{std::make_shared<TestDocument>(*current)};
  EXPECT_EQ(history.extra_bytes(*current, identical), 0u);
  const std::vector<DocPtr> own_tile{edited(*current, 1, {4, 4}, 1),
                                     edited(*current, 1, {5, 5}, 1)};
  EXPECT_EQ(history.extra_bytes(*current, own_tile), 2 * kTile);

  EXPECT_EQ(history.unique_bytes_besides(*current, {}), 3 * kTile);
  // A snapshot of the oldest state holds one of the history's tiles.
  const std::vector<DocPtr> oldest{history.undo_states.front().document};
  EXPECT_EQ(history.unique_bytes_besides(*current, oldest), 2 * kTile);
  std::vector<DocPtr> all;
  for (const auto& s : history.undo_states) all.push_back(s.document);
  EXPECT_EQ(history.unique_bytes_besides(*current, all), 0u);
}

TEST(OpsAccounting, SumsSaturate) {
  struct Case {
    std::uint64_t a, b, sum;
  };
  for (const Case c : {Case{1, 2, 3}, Case{kMax - 1, 1, kMax}, Case{kMax, 1, kMax},
                       Case{kMax - 5, 10, kMax}, Case{kMax, kMax, kMax}, Case{0, kMax, kMax}}) {
    EXPECT_EQ(saturating_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
  }
  EXPECT_EQ(saturate_u64(u128{kMax}), kMax);
  EXPECT_EQ(saturate_u64(u128{kMax} + 1), kMax);
  EXPECT_EQ(saturate_u64(u128{kMax} * 5), kMax);
  EXPECT_EQ(saturate_u64(u128{12345}), 12345u);
}

}  // namespace
}  // namespace marblewick_ops
