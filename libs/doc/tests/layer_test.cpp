// Layers: construction, duplication with fresh ids, the drawn surface, the
// loader's id rules, and the JSON forms of the small layer records.

#include "libs/doc/layer.hpp"

#include "libs/doc/channel.hpp"
#include "libs/doc/metadata.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace marblewick_doc {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_testing::json::compact;
using marblewick_testing::json::ErrorCase;
using marblewick_testing::json::expect_errors;
using marblewick_testing::json::expect_round_trips;
using marblewick_testing::json::read;

Layer group(std::string name, std::vector<Layer> children) {
  Group content;
  content.children = std::move(children);
  return Layer::new_(std::move(name), std::move(content));
}

const PixelFormat kRgba{ColorMode::Rgb, SampleType::U8, true};

TEST(LayerRecord, NewFillsTheDefaults) {
  const std::uint64_t before = next_id();
  Layer layer = Layer::raster("Background", kRgba);
  EXPECT_EQ(layer.id.value, before + 1);
  EXPECT_EQ(layer.name, "Background");
  EXPECT_TRUE(layer.visible);
  EXPECT_EQ(layer.locks, Locks{});
  EXPECT_EQ(layer.blend, marblewick_color::blend::BlendMode::Normal);
  EXPECT_EQ(layer.opacity, 1.0f);
  EXPECT_EQ(layer.fill_opacity, 1.0f);
  EXPECT_FALSE(layer.clipped || layer.mask || layer.vector_mask || layer.psd_id ||
               layer.fill_cache || layer.link_group || layer.video || layer.xmp);
  EXPECT_EQ(layer.label, LabelColor::None);
  EXPECT_TRUE(layer.effects.enabled);
  EXPECT_TRUE(layer.effects.items.empty());
  EXPECT_EQ(layer.effects.psd_raw, nullptr);
  EXPECT_EQ(layer.excluded_channels, 0u);
  EXPECT_EQ(layer.advanced, advanced::AdvancedBlending{});
  EXPECT_EQ(layer.blend_if, blend_if::BlendIf{});
}

TEST(LayerRecord, RasterHasAnEmptySurfaceWithZeroDefaultPixel) {
  struct Case {
    PixelFormat format;
    std::size_t bytes;
  };
  for (const Case& c : {Case{kRgba, 4}, Case{{ColorMode::Cmyk, SampleType::U16, false}, 8},
                        Case{{ColorMode::Grayscale, SampleType::F32, true}, 8},
                        Case{{ColorMode::Bitmap, SampleType::U8, false}, 1}}) {
    Layer layer = Layer::raster("L", c.format);
    const marblewick_raster::Surface* surface = layer.surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->format(), c.format);
    EXPECT_TRUE(surface->tiles().empty());
    EXPECT_EQ(surface->default_bytes().size(), c.bytes);
    EXPECT_TRUE(std::ranges::all_of(surface->default_bytes(), [](auto b) { return b == 0; }));
  }
}

TEST(LayerRecord, SurfaceIsTheDrawnPixelsOfEachKind) {
  EXPECT_EQ(Layer::new_("T", TextLayer{}).surface(), nullptr);  // no cached rendering
  TextLayer text;
  text.cache = marblewick_raster::Surface::new_(kRgba);
  EXPECT_NE(Layer::new_("T", text).surface(), nullptr);
  EXPECT_EQ(group("G", {}).surface(), nullptr);
  vector::ShapeLayer shape;
  EXPECT_EQ(Layer::new_("Sh", shape).surface(), nullptr);
  shape.cache = marblewick_raster::Surface::new_(kRgba);
  EXPECT_NE(Layer::new_("Sh", shape).surface(), nullptr);
  EXPECT_EQ(Layer::new_("F", Fill{}).surface(), nullptr);

  SmartObject smart;
  smart.contents_id = {7};
  smart.source = SmartLinked{"a.psd"};
  EXPECT_EQ(Layer::new_("S", smart).surface(), nullptr);
  smart.cache = marblewick_raster::Surface::new_(kRgba);
  EXPECT_NE(Layer::new_("S", smart).surface(), nullptr);
}

TEST(LayerRecord, DuplicateGivesFreshIdsToEveryNestedLayer) {
  Layer inner = Layer::raster("inner", kRgba);
  inner.psd_id = 4;
  inner.link_group = 9;
  Layer top = group("top", {Layer::raster("a", kRgba), group("g", {std::move(inner)})});
  top.psd_id = 3;

  auto ids = [](const Layer& root) {
    std::vector<LayerId> out{root.id};
    const auto& kids = *root.children();
    out.push_back(kids[0].id);
    out.push_back(kids[1].id);
    out.push_back((*kids[1].children())[0].id);
    return out;
  };
  const std::vector<LayerId> old_ids = ids(top);
  const Layer copy = top.duplicate();
  const std::vector<LayerId> new_ids = ids(copy);

  std::set<LayerId> all(old_ids.begin(), old_ids.end());
  all.insert(new_ids.begin(), new_ids.end());
  EXPECT_EQ(all.size(), 8u);
  // Parent before its children, children in list order.
  EXPECT_TRUE(std::ranges::is_sorted(new_ids));
  EXPECT_FALSE(copy.psd_id);
  const Layer& copied_inner = (*(*copy.children())[1].children())[0];
  EXPECT_FALSE(copied_inner.psd_id);
  EXPECT_EQ(copied_inner.link_group, 9u);  // only ids change
  EXPECT_EQ(copied_inner.name, "inner");
  EXPECT_EQ(top.psd_id, 3u);  // the original is untouched
}

TEST(LayerRecord, ReassignSurvivesDeepNesting) {
  Layer root = Layer::raster("leaf", kRgba);
  for (int i = 0; i < 2000; ++i) {
    std::vector<Layer> children;
    children.push_back(std::move(root));
    root = group("g", std::move(children));
  }
  const LayerId old_root = root.id;
  root.reassign_ids();
  EXPECT_NE(root.id, old_root);
}

TEST(LayerRecord, ContentKindsInStoredOrder) {
  EXPECT_EQ(LayerContent(std::in_place_type<Raster>, marblewick_raster::Surface::new_(kRgba)).index(), 0u);
  EXPECT_EQ(LayerContent(Group{}).index(), 1u);
  EXPECT_EQ(LayerContent(Fill{}).index(), 3u);
  EXPECT_EQ(LayerContent(TextLayer{}).index(), 4u);
  EXPECT_EQ(LayerContent(vector::ShapeLayer{}).index(), 5u);
  EXPECT_EQ(LayerContent(SmartObject{}).index(), 6u);
}

TEST(LayerRecord, LabelColorFromIdIsExact) {
  EXPECT_EQ(label_color_from_id("seafoam"), LabelColor::Seafoam);
  EXPECT_EQ(label_color_from_id("none"), LabelColor::None);
  EXPECT_EQ(label_color_from_id("fuchsia"), LabelColor::Fuchsia);
  EXPECT_EQ(label_color_from_id("Red"), std::nullopt);
  EXPECT_EQ(label_color_from_id(""), std::nullopt);
  EXPECT_EQ(label_color_from_id("grey"), std::nullopt);
}

TEST(LayerRecord, SharedBlocksCompareByContent) {
  auto block = [](std::vector<std::uint8_t> bytes) {
    return ByteBlock{std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))};
  };
  EXPECT_EQ(block({1, 2}), block({1, 2}));
  EXPECT_NE(block({1, 2}), block({1, 3}));
  EXPECT_NE(block({}), ByteBlock{});
  EXPECT_EQ(ByteBlock{}, ByteBlock{});
}

TEST(LayerRecord, CopiesShareTheFillCacheAndVideoAndCompareThemByContent) {
  Fill red;
  red.value = Fill::Solid{marblewick_color::Color{ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f}};
  const auto cache = [&](Fill fill) {
    return FillCache{std::move(fill), marblewick_raster::Surface::new_(kRgba)};
  };
  Layer layer = Layer::new_("fill", red);
  layer.fill_cache = cache(red);
  video::VideoData at_25;
  at_25.fps = 25.0f;
  layer.video = at_25;

  const Layer copy = layer;
  EXPECT_EQ(&*copy.fill_cache, &*layer.fill_cache);
  EXPECT_EQ(&*copy.video, &*layer.video);
  EXPECT_EQ(copy, layer);

  Layer rebuilt = layer;
  rebuilt.fill_cache = cache(red);  // equal content, held apart
  EXPECT_NE(&*rebuilt.fill_cache, &*layer.fill_cache);
  EXPECT_EQ(rebuilt, layer);
  rebuilt.fill_cache = cache(Fill{});
  EXPECT_NE(rebuilt, layer);
  rebuilt.fill_cache.reset();
  EXPECT_FALSE(rebuilt.fill_cache);
  EXPECT_NE(rebuilt, layer);

  Layer other_video = layer;
  video::VideoData at_30;
  at_30.fps = 30.0f;
  other_video.video = at_30;
  EXPECT_NE(other_video, layer);
  EXPECT_EQ(layer.video->fps, 25.0f);
}

// ---- The loader's id rules ----

TEST(LayerIds, StoredIdsBehindTheCounterStay) {
  const std::uint64_t c = next_id();
  EXPECT_EQ(admit_stored_ids(c - 1), StoredIds::Kept);
  EXPECT_EQ(next_id(), c + 2);  // admit drew c + 1
}

TEST(LayerIds, StoredIdsCloseAheadRaiseTheCounter) {
  const std::uint64_t c = next_id();
  // Counter at c + 1 when admit draws; the largest stored id 480 past that.
  EXPECT_EQ(admit_stored_ids(c + 481), StoredIds::Raised);
  EXPECT_EQ(next_id(), c + 482);
  // Exactly 10,000,000 ahead still raises.
  const std::uint64_t d = next_id();
  EXPECT_EQ(admit_stored_ids(d + 1 + 10'000'000), StoredIds::Raised);
  EXPECT_EQ(next_id(), d + 10'000'002);
}

TEST(LayerIds, StoredIdsFarAheadAreRenumbered) {
  const std::uint64_t c = next_id();
  EXPECT_EQ(admit_stored_ids(c + 1 + 10'000'001), StoredIds::Renumber);
  EXPECT_EQ(next_id(), c + 2);  // nothing raised
}

// ---- JSON forms ----

TEST(LayerJson, LocksForms) {
  Locks locks{.transparency = true, .pixels = false, .position = true, .artboard = false, .all = true};
  EXPECT_EQ(compact(locks),
            R"({"transparency":true,"pixels":false,"position":true,"artboard":false,"all":true})");
  EXPECT_EQ(read<Locks>(R"({"all":true,"artboard":false,"position":true,"pixels":false,)"
                        R"("transparency":true,"other":1})"),
            locks);
  EXPECT_EQ(read<Locks>("[true,false,true,false,true]"), locks);

  const ErrorCase cases[] = {
      {R"({"transparency":true,"pixels":false,"position":true,"all":true})",
       "missing field `artboard`"},
      {"[true,false]", "invalid length 2, expected struct Locks with 5 elements"},
      {"[true,false,true,false,true,true]", "invalid length 6, expected fewer elements in array"},
      {R"("x")", R"(invalid type: string "x", expected struct Locks)"},
  };
  expect_errors<Locks>(cases);
}

TEST(LayerJson, LabelColorAndColorIndicatesNames) {
  EXPECT_EQ(compact(LabelColor::Seafoam), R"("Seafoam")");
  EXPECT_EQ(read<LabelColor>(R"("Fuchsia")"), LabelColor::Fuchsia);
  EXPECT_EQ(read<LabelColor>(R"("red")").error(),
            "unknown variant `red`, expected one of `None`, `Red`, `Orange`, `Yellow`, `Green`, "
            "`Blue`, `Violet`, `Gray`, `Seafoam`, `Indigo`, `Magenta`, `Fuchsia`");
  EXPECT_EQ(compact(ColorIndicates::MaskedAreas), R"("maskedAreas")");
  EXPECT_EQ(read<ColorIndicates>(R"("selectedAreas")"), ColorIndicates::SelectedAreas);
  EXPECT_EQ(read<ColorIndicates>(R"("SelectedAreas")").error(),
            "unknown variant `SelectedAreas`, expected `maskedAreas` or `selectedAreas`");
}

TEST(LayerJson, FileEncodingWritesOnlySetKeys) {
  EXPECT_EQ(compact(FileEncoding{}), "{}");
  FileEncoding lossless;
  lossless.webp_lossless = true;
  EXPECT_EQ(compact(lossless), R"({"webpLossless":true})");
  FileEncoding all;
  all.jpeg_quality = 80;
  all.webp_lossless = false;
  all.webp_quality = 75;
  all.png_stereo = 2;
  EXPECT_EQ(compact(all), R"({"jpegQuality":80,"webpLossless":false,"webpQuality":75,"pngStereo":2})");
  expect_round_trips(all);
  expect_round_trips(lossless);
  EXPECT_EQ(read<FileEncoding>("{}"), FileEncoding{});
  EXPECT_EQ(read<FileEncoding>(R"({"jpegQuality":256})").error(),
            "invalid value: integer `256`, expected u8");
}

TEST(LayerJson, SmartFilterForm) {
  const std::string text =
      R"({"command":"filter.gaussian_blur","params":{"radius":2.5},"blend":"Multiply","opacity":0.5,"visible":false})";
  auto filter = read<SmartFilter>(text);
  ASSERT_TRUE(filter) << filter.error();
  EXPECT_EQ(filter->command, "filter.gaussian_blur");
  EXPECT_EQ(filter->blend, marblewick_color::blend::BlendMode::Multiply);
  EXPECT_EQ(filter->opacity, 0.5f);
  EXPECT_FALSE(filter->visible);
  EXPECT_EQ(compact(*filter), text);
  expect_round_trips(*filter);
  EXPECT_EQ(read<SmartFilter>(R"(["c",null,"Normal",1.0])").error(),
            "invalid length 4, expected struct SmartFilter with 5 elements");
  EXPECT_EQ(read<SmartFilter>(R"({"command":"c","params":null,"blend":"Normal","opacity":1})")
                .error(),
            "missing field `visible`");
}

}  // namespace
}  // namespace marblewick_doc
