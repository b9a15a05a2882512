// Loading layer records into layers: hex texts, surface checks and tile
// sharing, group depth, ids and smart-object contents ids, and what the
// loader repairs instead of refusing.

#include "libs/format/convert/load.hpp"

#include "libs/doc/ids.hpp"
#include "libs/format/manifest/channel.hpp"
#include "libs/format/manifest/comps.hpp"
#include "libs/format/manifest/document.hpp"
#include "libs/format/manifest/layer.hpp"
#include "libs/format/manifest/metadata.hpp"
#include "libs/format/manifest/path.hpp"
#include "libs/format/manifest/pattern.hpp"
#include "libs/geom/bezier_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_format::convert {
namespace {

namespace manifest = marblewick_format::manifest;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;

// Hands out stored bytes by hash, counting tile fetches.
class FakeFetch final : public Fetch {
 public:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> objects;
  int tile_fetches = 0;

  std::expected<std::vector<std::uint8_t>, FormatError> tile(std::string_view hash,
                                                             std::uint64_t length) override {
    ++tile_fetches;
    const auto it = objects.find(hash);
    if (it == objects.end()) return std::unexpected(FormatError::corrupt("no tile"));
    if (it->second.size() != length) return std::unexpected(FormatError::corrupt("tile size"));
    return it->second;
  }
  std::expected<SharedBytes, FormatError> blob(std::string_view hash) override {
    const auto it = objects.find(hash);
    if (it == objects.end()) return std::unexpected(FormatError::corrupt("no blob"));
    auto& shared = blobs_[std::string(hash)];
    if (!shared) shared = std::make_shared<const std::vector<std::uint8_t>>(it->second);
    return shared;
  }

 private:
  std::map<std::string, SharedBytes> blobs_;
};

const PixelFormat kRgb8{ColorMode::Rgb, SampleType::U8, false};
const PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};
const std::string kTileA(64, 'a');

manifest::SurfaceM surface(PixelFormat format, std::string default_pixel,
                           std::vector<manifest::TileRef> tiles = {}) {
  return {format, std::move(default_pixel), std::move(tiles)};
}

std::string error_text(const FormatError& e) { return e.message(); }

TEST(Hex, DecodesEitherCaseAndRefusesTheRest) {
  EXPECT_EQ(unhex("FF").value(), unhex("ff").value());
  EXPECT_EQ(unhex("00a1").value(), (std::vector<std::uint8_t>{0x00, 0xa1}));
  EXPECT_TRUE(unhex("").value().empty());
  for (const char* bad : {"f", "fg", " f", "-1", "0x"}) {
    const auto e = unhex(bad);
    ASSERT_FALSE(e) << bad;
    EXPECT_EQ(e.error().kind(), FormatError::Corrupt);
    EXPECT_EQ(error_text(e.error()), std::string("corrupt .mwick bundle: bad hex `") + bad + "`");
  }
  EXPECT_EQ(key4("6C667832").value(), key4("6c667832").value());
  EXPECT_EQ(key4("6c667832").value(), (std::array<std::uint8_t, 4>{'l', 'f', 'x', '2'}));
  EXPECT_EQ(error_text(key4("6c6678").error()), "corrupt .mwick bundle: bad 4-byte key `6c6678`");
  EXPECT_EQ(error_text(key4("6c66783").error()), "corrupt .mwick bundle: bad hex `6c66783`");
}

TEST(LoadSurface, DefaultPixelAndTilePositions) {
  FakeFetch fetch;
  fetch.objects[kTileA] = std::vector<std::uint8_t>(65536 * 3, 7);
  Loader loader(fetch, true);

  const auto empty = loader.surface(surface(kRgba8, "10203040"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->tiles().empty());
  EXPECT_EQ(std::vector<std::uint8_t>(empty->default_bytes().begin(), empty->default_bytes().end()),
            (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0x40}));
  EXPECT_TRUE(loader.surface(surface({ColorMode::Grayscale, SampleType::U8, false}, "FF")));

  const struct {
    manifest::SurfaceM record;
    const char* error;  // null: loads
  } cases[] = {
      {surface(kRgba8, "102030"), "corrupt .mwick bundle: default pixel has wrong size for its format"},
      {surface(kRgb8, "10203g"), "corrupt .mwick bundle: bad hex `10203g`"},
      {surface(kRgb8, "000000", {{8388606, -8388608, kTileA}}), nullptr},
      {surface(kRgb8, "000000", {{8388607, 0, kTileA}}),
       "corrupt .mwick bundle: tile (8388607, 0) is outside the coordinate range"},
      {surface(kRgb8, "000000", {{0, -8388609, kTileA}}),
       "corrupt .mwick bundle: tile (0, -8388609) is outside the coordinate range"},
      {surface(kRgb8, "000000", {{0, 0, kTileA}, {0, 0, kTileA}}),
       "corrupt .mwick bundle: duplicate tile (0, 0)"},
      {surface(kRgba8, "00000000", {{0, 0, kTileA}}),
       "corrupt .mwick bundle: tile aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa "
       "is referenced with different sizes"},
  };
  for (const auto& c : cases) {
    const auto loaded = loader.surface(c.record);
    if (!c.error) {
      EXPECT_TRUE(loaded) << error_text(loaded.error());
    } else {
      ASSERT_FALSE(loaded) << c.error;
      EXPECT_EQ(error_text(loaded.error()), c.error);
    }
  }
}

TEST(LoadSurface, OneHashIsFetchedOnceAndShared) {
  FakeFetch fetch;
  std::vector<std::uint8_t> bytes(65536 * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  fetch.objects[kTileA] = bytes;
  Loader loader(fetch, true);
  const auto first = loader.surface(surface(kRgb8, "000000", {{1, 0, kTileA}, {-1, 3, kTileA}}));
  ASSERT_TRUE(first);
  const auto second = loader.surface(surface(kRgb8, "ffffff", {{0, 0, kTileA}}));
  ASSERT_TRUE(second);
  EXPECT_EQ(fetch.tile_fetches, 1);
  const auto* a = first->tile({1, 0});
  const auto* b = first->tile({-1, 3});
  const auto* c = second->tile({0, 0});
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->serial(), b->serial());
  EXPECT_EQ(a->serial(), c->serial());
  const auto lease = (*a)->bytes();
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(),
                         reinterpret_cast<const std::uint8_t*>(lease.bytes().data())));
  // A fetch failure passes through unchanged.
  EXPECT_EQ(error_text(loader.surface(surface(kRgb8, "000000", {{0, 0, std::string(64, 'b')}}))
                           .error()),
            "corrupt .mwick bundle: no tile");
}

manifest::LayerM raster_layer(std::uint64_t id) {
  manifest::LayerM l;
  l.id = id;
  l.name = "r" + std::to_string(id);
  l.content.value = manifest::ContentM::Raster{surface(kRgba8, "00000000")};
  return l;
}

manifest::LayerM nested(std::size_t groups) {
  manifest::LayerM l = raster_layer(1);
  for (std::size_t i = 0; i < groups; ++i) {
    manifest::LayerM group = raster_layer(100 + i);
    manifest::ContentM::Group g;
    g.children = {std::move(l)};
    group.content.value = std::move(g);
    l = std::move(group);
  }
  return l;
}

TEST(LoadLayer, GroupsNestAtMostAHundredDeep) {
  FakeFetch fetch;
  Loader loader(fetch, true);
  EXPECT_TRUE(loader.layer(nested(100), 0));
  const auto deep = loader.layer(nested(101), 0);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind(), FormatError::LimitExceeded);
  EXPECT_EQ(error_text(deep.error()), "limit exceeded: layer groups nested deeper than 100");
}

TEST(LoadLayer, CopiesFieldsAndFetchesBlobs) {
  FakeFetch fetch;
  fetch.objects[kTileA] = {1, 2, 3};
  Loader loader(fetch, true);
  manifest::LayerM record = raster_layer(42);
  record.psd_blocks = {{"6C667832", kTileA}};
  record.effects.psd_raw = kTileA;
  record.effects.reference = std::pair{1.5, -2.0};
  record.xmp = "<x/>";
  record.opacity = 0.25f;
  record.psd_id = 9;
  record.mask = manifest::MaskM{surface({ColorMode::Grayscale, SampleType::U8, false}, "ff"), false,
                                true, 0.5f, 2.0f};
  const auto layer = loader.layer(record, 0);
  ASSERT_TRUE(layer) << error_text(layer.error());
  EXPECT_EQ(layer->id.value, 42u);
  EXPECT_EQ(layer->opacity, 0.25f);
  EXPECT_EQ(layer->psd_id, 9u);
  ASSERT_EQ(layer->psd_blocks.size(), 1u);
  EXPECT_EQ(layer->psd_blocks[0].first, (std::array<std::uint8_t, 4>{'l', 'f', 'x', '2'}));
  EXPECT_EQ(*layer->psd_blocks[0].second.data, (std::vector<std::uint8_t>{1, 2, 3}));
  // One stored blob, one buffer.
  EXPECT_EQ(layer->psd_blocks[0].second.data, layer->effects.psd_raw);
  EXPECT_EQ(layer->effects.reference, (std::pair{1.5, -2.0}));
  EXPECT_EQ(*layer->xmp->text, "<x/>");
  ASSERT_TRUE(layer->mask);
  EXPECT_FALSE(layer->mask->enabled);
  EXPECT_EQ(layer->mask->density, 0.5f);
  EXPECT_EQ(layer->mask->feather, 2.0f);
  EXPECT_EQ(loader.layer_ids().at(42), 42u);

  record.psd_blocks = {{"6c6678", kTileA}};
  EXPECT_EQ(error_text(loader.layer(record, 0).error()),
            "corrupt .mwick bundle: bad 4-byte key `6c6678`");
}

TEST(LoadLayer, RefusesBadGeneratorsAndVideoFrameCounts) {
  FakeFetch fetch;
  Loader loader(fetch, true);
  manifest::LayerM fill = raster_layer(1);
  marblewick_doc::Fill::Generator generator;
  generator.params.count = 0;
  fill.content.value = manifest::ContentM::Fill{marblewick_doc::Fill{generator}};
  const auto bad = loader.layer(fill, 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), FormatError::Corrupt);
  EXPECT_TRUE(error_text(bad.error()).starts_with("corrupt .mwick bundle: invalid generator: "))
      << error_text(bad.error());
  generator.params.count = 6;
  fill.content.value = manifest::ContentM::Fill{marblewick_doc::Fill{generator}};
  EXPECT_TRUE(loader.layer(fill, 0));

  manifest::LayerM video = raster_layer(2);
  manifest::VideoDataM data;
  data.frames = {surface(kRgb8, "000000"), surface(kRgb8, "000000")};
  data.original_frames = std::vector{surface(kRgb8, "000000")};
  data.fps = 24.0f;
  video.video = data;
  EXPECT_EQ(error_text(loader.layer(video, 0).error()),
            "corrupt .mwick bundle: video original frame count differs from edited frame count");
  data.original_frames->push_back(surface(kRgb8, "ffffff"));
  video.video = data;
  const auto loaded = loader.layer(video, 0);
  ASSERT_TRUE(loaded) << error_text(loaded.error());
  EXPECT_EQ(loaded->video->original_frames->size(), 2u);
  EXPECT_EQ(loaded->video->fps, 24.0f);
}

manifest::LayerM smart_layer(std::uint64_t id, std::optional<std::uint64_t> contents,
                             std::string linked_path) {
  manifest::LayerM l = raster_layer(id);
  manifest::ContentM::Smart smart;
  smart.contents_id = contents;
  smart.source.value = manifest::SmartSourceM::Linked{std::move(linked_path)};
  l.content.value = std::move(smart);
  return l;
}

const marblewick_doc::SmartObject& smart_of(const marblewick_doc::Layer& layer) {
  return std::get<marblewick_doc::SmartObject>(layer.content);
}

TEST(LoadLayer, SmartObjectsNamingOneContentsShareOneId) {
  FakeFetch fetch;
  for (const bool keep : {true, false}) {
    Loader loader(fetch, keep);
    const auto a = loader.layer(smart_layer(1, 77, "/a"), 0);
    const auto b = loader.layer(smart_layer(2, 77, "/b"), 0);
    const auto c = loader.layer(smart_layer(3, std::nullopt, "/same"), 0);
    const auto d = loader.layer(smart_layer(4, std::nullopt, "/same"), 0);
    const auto e = loader.layer(smart_layer(5, std::nullopt, ""), 0);
    const auto f = loader.layer(smart_layer(6, std::nullopt, ""), 0);
    ASSERT_TRUE(a && b && c && d && e && f);
    EXPECT_EQ(smart_of(*a).contents_id, smart_of(*b).contents_id);
    EXPECT_EQ(smart_of(*a).contents_id.value == 77, keep);
    EXPECT_EQ(smart_of(*c).contents_id, smart_of(*d).contents_id);
    EXPECT_NE(smart_of(*c).contents_id, smart_of(*a).contents_id);
    EXPECT_NE(smart_of(*e).contents_id, smart_of(*f).contents_id);
    EXPECT_EQ(a->id.value == 1, keep);
    EXPECT_EQ(loader.layer_ids().at(1), a->id.value);
  }
}

TEST(LoadLayer, DropsUnusableWarpsAndPerspectives) {
  FakeFetch fetch;
  fetch.objects[kTileA] = {9};
  Loader loader(fetch, true);
  manifest::LayerM l = smart_layer(1, 5, "/p");
  auto& smart = std::get<manifest::ContentM::Smart>(l.content.value);
  marblewick_geom::warp::Warp warp;
  warp.style = marblewick_geom::warp::WarpStyle::Custom;
  warp.mesh = marblewick_geom::warp::BezierMesh{{0.0, 1.0}, {0.0}, {}};  // too few knots and points
  smart.warp = warp;
  smart.perspective = std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, NAN, 1};
  smart.source.value = manifest::SmartSourceM::Embedded{"in.psd", kTileA};
  const auto loaded = loader.layer(l, 0);
  ASSERT_TRUE(loaded) << error_text(loaded.error());
  EXPECT_FALSE(smart_of(*loaded).warp);
  EXPECT_FALSE(smart_of(*loaded).perspective);
  const auto& embedded = std::get<marblewick_doc::SmartEmbedded>(smart_of(*loaded).source);
  EXPECT_EQ(embedded.file_name, "in.psd");
  EXPECT_EQ(*embedded.blob.data, (std::vector<std::uint8_t>{9}));

  warp.style = marblewick_geom::warp::WarpStyle::Arc;
  smart.warp = warp;
  smart.perspective = std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const auto kept = loader.layer(l, 0);
  ASSERT_TRUE(kept);
  EXPECT_EQ(smart_of(*kept).warp, warp);
  EXPECT_EQ(smart_of(*kept).perspective, smart.perspective);
}

TEST(LoadLayer, UnknownLayersAreDetachedWithTheTopBitSet) {
  EXPECT_EQ(Loader::detached(5), ~std::uint64_t{5});
  EXPECT_EQ(Loader::detached(~std::uint64_t{0}), ~std::uint64_t{0x7fffffffffffffff});
  EXPECT_EQ(Loader::detached(~std::uint64_t{0}), std::uint64_t{1} << 63);
  FakeFetch fetch;
  Loader loader(fetch, false);
  const auto layer = loader.layer(raster_layer(3), 0);
  ASSERT_TRUE(layer);
  EXPECT_EQ(loader.mapped_or_detached(3), layer->id.value);
  EXPECT_EQ(loader.mapped_or_detached(4), ~std::uint64_t{4});
}

}  // namespace
}  // namespace marblewick_format::convert

namespace marblewick_format::convert {
namespace {

TEST(LoadDocumentParts, ChannelsMetadataPathsAndPatterns) {
  FakeFetch fetch;
  fetch.objects[kTileA] = {5, 6};
  Loader loader(fetch, true);

  manifest::ChannelM spot;
  spot.name = "Spot";
  spot.surface = surface({ColorMode::Grayscale, SampleType::U8, false}, "00");
  const marblewick_color::Color ink{ColorMode::Cmyk, {0.0f, 1.0f, 1.0f, 0.0f}, 1.0f};
  spot.spot = std::pair{ink, 0.25f};
  spot.opacity = 0.75f;
  const auto channel = loader.channel(spot);
  ASSERT_TRUE(channel) << error_text(channel.error());
  EXPECT_EQ(channel->name, "Spot");
  ASSERT_TRUE(channel->spot);
  EXPECT_EQ(channel->spot->color, ink);
  EXPECT_EQ(channel->spot->solidity, 0.25f);
  EXPECT_EQ(channel->opacity, 0.75f);
  EXPECT_EQ(channel->color, spot.color);

  manifest::MetadataM metadata;
  metadata.xmp = "<x/>";
  metadata.exif = kTileA;
  metadata.text = {{"Author", "me"}};
  metadata.psd_resources = {{65535, "caption", kTileA}};
  metadata.psd_global_blocks = {{"3842494D", "4c617972", kTileA}};
  const auto meta = loader.metadata(metadata);
  ASSERT_TRUE(meta) << error_text(meta.error());
  EXPECT_EQ(meta->xmp, "<x/>");
  EXPECT_EQ(*meta->exif->data, (std::vector<std::uint8_t>{5, 6}));
  ASSERT_EQ(meta->psd_resources.size(), 1u);
  EXPECT_EQ(meta->psd_resources[0].id, 65535);
  EXPECT_EQ(meta->psd_resources[0].name, "caption");
  ASSERT_EQ(meta->psd_global_blocks.size(), 1u);
  EXPECT_EQ(meta->psd_global_blocks[0].signature, (std::array<std::uint8_t, 4>{'8', 'B', 'I', 'M'}));
  EXPECT_EQ(meta->psd_global_blocks[0].key, (std::array<std::uint8_t, 4>{'L', 'a', 'y', 'r'}));
  metadata.psd_global_blocks = {{"3842494D", "4c6179", kTileA}};
  EXPECT_EQ(error_text(loader.metadata(metadata).error()),
            "corrupt .mwick bundle: bad 4-byte key `4c6179`");

  manifest::NamedPathM path{"Path 1", {}, kTileA};
  const auto named = loader.path(path);
  ASSERT_TRUE(named);
  EXPECT_EQ(*named->psd_raw, (std::vector<std::uint8_t>{5, 6}));
  path.psd_raw.reset();
  EXPECT_FALSE(loader.path(path)->psd_raw);

  const struct {
    std::uint32_t width, height;
    const char* error;  // null: loads
  } patterns[] = {
      {30000, 30000, nullptr},
      {30001, 1, "limit exceeded: pattern `P` is 30001×1 px (max 30000 per side)"},
      {0, 10, "corrupt .mwick bundle: pattern `P` is 0×10 px"},
  };
  for (const auto& c : patterns) {
    const auto loaded = loader.pattern({"id", "P", c.width, c.height, surface(kRgb8, "000000")});
    if (!c.error) {
      ASSERT_TRUE(loaded) << error_text(loaded.error());
      EXPECT_EQ(loaded->width, c.width);
    } else {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(error_text(loaded.error()), c.error);
    }
  }
}

manifest::DocM two_layer_document(std::uint64_t base) {
  manifest::DocM doc;
  doc.id = base;
  doc.name = "D";
  doc.size = {64, 32};
  manifest::LayerM group = raster_layer(base + 1);
  manifest::ContentM::Group g;
  g.children = {raster_layer(base + 2), smart_layer(base + 3, base + 4, "/s")};
  group.content.value = std::move(g);
  doc.layers = {std::move(group)};
  manifest::LayerCompM comp;
  comp.id = 1;
  comp.states = {{base + 2, true, std::nullopt, std::nullopt}, {999, false, std::nullopt, std::nullopt}};
  doc.layer_comps = {comp};
  marblewick_doc::slices::Slice follows;
  follows.origin = marblewick_doc::slices::SliceOrigin::Layer;
  follows.layer = marblewick_doc::LayerId{base + 2};
  marblewick_doc::slices::Slice lost = follows;
  lost.layer = marblewick_doc::LayerId{998};
  doc.slices.list = {follows, lost};
  doc.variables.defs = {{"v", marblewick_doc::LayerId{base + 1}, marblewick_doc::variables::Visibility{}},
                        {"w", marblewick_doc::LayerId{997}, marblewick_doc::variables::Visibility{}}};
  return doc;
}

// Where the loaded references point, whatever ids the load chose.
void expect_references_follow(const marblewick_doc::Document& doc) {
  const marblewick_doc::Layer& group = doc.layers.at(0);
  const marblewick_doc::Layer& child = group.children()->at(0);
  const auto& states = doc.layer_comps.at(0).states;
  EXPECT_EQ(states[0].layer, child.id);
  EXPECT_EQ(states[1].layer.value, ~std::uint64_t{999});
  EXPECT_EQ(doc.slices.list[0].layer, child.id);
  EXPECT_EQ(doc.slices.list[0].origin, marblewick_doc::slices::SliceOrigin::Layer);
  EXPECT_FALSE(doc.slices.list[1].layer);
  EXPECT_EQ(doc.slices.list[1].origin, marblewick_doc::slices::SliceOrigin::User);
  EXPECT_EQ(doc.width, 64u);
  EXPECT_EQ(doc.height, 32u);
}

TEST(LoadDocument, StoredIdsBehindTheCounterAreKept) {
  FakeFetch fetch;
  marblewick_doc::raise_next_id(100);  // the stored ids 0 to 4 lie behind it
  const std::uint64_t before = marblewick_doc::next_id();
  Loader loader(fetch, true);
  const auto doc = loader.document(two_layer_document(0));
  ASSERT_TRUE(doc) << error_text(doc.error());
  EXPECT_TRUE(loader.keep_ids());
  EXPECT_EQ(doc->id.value, 0u);
  EXPECT_EQ(doc->layers[0].id.value, 1u);
  EXPECT_EQ(smart_of(doc->layers[0].children()->at(1)).contents_id.value, 4u);
  expect_references_follow(*doc);
  EXPECT_EQ(doc->variables.defs[0].layer.value, 1u);
  EXPECT_EQ(doc->variables.defs[1].layer.value, 997u);  // kept ids leave variables as stored
  // One id drawn for the decision, nothing raised.
  EXPECT_EQ(marblewick_doc::next_id(), before + 2);
}

TEST(LoadDocument, StoredIdsJustAheadRaiseTheCounter) {
  FakeFetch fetch;
  const std::uint64_t base = marblewick_doc::next_id();
  Loader loader(fetch, true);
  const auto doc = loader.document(two_layer_document(base + 1));
  ASSERT_TRUE(doc) << error_text(doc.error());
  EXPECT_TRUE(loader.keep_ids());
  EXPECT_EQ(doc->layers[0].id.value, base + 2);
  EXPECT_GT(marblewick_doc::next_id(), base + 5);
  expect_references_follow(*doc);
}

TEST(LoadDocument, StoredIdsFarAheadGetFreshIds) {
  FakeFetch fetch;
  const std::uint64_t base = marblewick_doc::next_id() + 20000000;
  Loader loader(fetch, true);
  const auto doc = loader.document(two_layer_document(base));
  ASSERT_TRUE(doc) << error_text(doc.error());
  EXPECT_FALSE(loader.keep_ids());
  EXPECT_LT(doc->id.value, base);
  EXPECT_LT(doc->layers[0].id.value, base);
  EXPECT_LT(smart_of(doc->layers[0].children()->at(1)).contents_id.value, base);
  expect_references_follow(*doc);
  EXPECT_EQ(doc->variables.defs[0].layer, doc->layers[0].id);
  EXPECT_EQ(doc->variables.defs[1].layer.value, ~std::uint64_t{997});
  EXPECT_LT(marblewick_doc::next_id(), base);
}

TEST(LoadDocument, TooDeepTreesFailBeforeAnythingLoads) {
  FakeFetch fetch;
  Loader loader(fetch, true);
  manifest::DocM doc;
  doc.layers = {nested(101)};
  EXPECT_EQ(error_text(loader.document(doc).error()),
            "limit exceeded: layer groups nested deeper than 100");
  doc.layers = {nested(100)};
  EXPECT_TRUE(loader.document(doc));
}

}  // namespace
}  // namespace marblewick_format::convert
