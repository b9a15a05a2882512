#include "libs/format/convert/save.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace marblewick_format::convert {
namespace {

namespace doc = marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_raster::Surface;

// Names a tile by its serial and a blob by its size and call number, and
// counts the calls.
class NamingSink final : public Sink {
 public:
  std::string blob(const SharedBytes& bytes) override {
    ++blobs;
    return "blob" + std::to_string(bytes->size()) + "#" + std::to_string(blobs);
  }
  std::string tile(const PixelFormat&, const marblewick_raster::SharedTile& tile) override {
    ++tiles;
    return "tile" + std::to_string(tile.serial());
  }
  int blobs = 0;
  int tiles = 0;
};

SharedBytes bytes(std::vector<std::uint8_t> b) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(b));
}

TEST(ConvertSave, HexText) {
  EXPECT_EQ(hex(std::array<std::uint8_t, 4>{'l', 'f', 'x', '2'}), "6c667832");
  EXPECT_EQ(hex(std::array<std::uint8_t, 3>{0x00, 0xab, 0xff}), "00abff");
  EXPECT_EQ(hex({}), "");
}

TEST(ConvertSave, SurfaceTilesInColumnOrderAndDefaultText) {
  const PixelFormat gray8{ColorMode::Grayscale, SampleType::U8, false};
  Surface surface = Surface::new_(gray8);
  const std::vector<float> one{1.0f};
  for (auto [tx, ty] : {std::pair{0, 5}, {1, 0}, {0, 2}, {-3, -1}}) {
    surface.fill_rect(marblewick_geom::TileCoord{tx, ty}.rect(), one);
  }
  NamingSink sink;
  const manifest::SurfaceM m = surface_m(surface, sink);
  EXPECT_EQ(m.format, gray8);
  EXPECT_EQ(m.default_pixel, "00");
  ASSERT_EQ(m.tiles.size(), 4u);
  const std::pair<int, int> order[] = {{-3, -1}, {0, 2}, {0, 5}, {1, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.tiles[i].tx, order[i].first);
    EXPECT_EQ(m.tiles[i].ty, order[i].second);
    const auto* tile = surface.tile({order[i].first, order[i].second});
    EXPECT_EQ(m.tiles[i].hash, "tile" + std::to_string(tile->serial()));
  }
  EXPECT_EQ(sink.tiles, 4);

  struct Case {
    PixelFormat format;
    std::vector<float> value;
    std::string text;
  };
  const Case cases[] = {
      {{ColorMode::Grayscale, SampleType::U16, false}, {1.0f}, "ffff"},
      {{ColorMode::Grayscale, SampleType::U8, false}, {1.0f}, "ff"},
      {{ColorMode::Rgb, SampleType::U8, true}, {0, 0, 0, 0}, "00000000"},
      {{ColorMode::Cmyk, SampleType::U8, true}, {0, 0, 0, 1, 1}, "000000ffff"},
      {{ColorMode::Rgb, SampleType::F32, true}, {1, 0, 0, 1},
       "0000803f" "00000000" "00000000" "0000803f"},
  };
  for (const Case& c : cases) {
    const manifest::SurfaceM empty = surface_m(Surface::with_default(c.format, c.value), sink);
    EXPECT_EQ(empty.default_pixel, c.text);
    EXPECT_TRUE(empty.tiles.empty());
  }
}

doc::Layer group_chain(std::size_t groups, bool innermost_has_child) {
  doc::Layer inner = innermost_has_child
                         ? doc::Layer::raster("leaf", {ColorMode::Rgb, SampleType::U8, true})
                         : doc::Layer::new_("empty", doc::Group{});
  if (!innermost_has_child) --groups;  // the empty group is one of the groups
  for (std::size_t i = 0; i < groups; ++i) {
    doc::Group group;
    group.children.push_back(std::move(inner));
    inner = doc::Layer::new_("g", std::move(group));
  }
  return inner;
}

TEST(ConvertSave, NestingLimit) {
  struct Case {
    std::size_t groups;
    bool child;
    bool too_deep;
  };
  // groups around a raster layer put it at depth `groups`; an empty group
  // innermost stands at depth groups - 1.
  const Case cases[] = {
      {0, true, false}, {100, true, false}, {101, true, true}, {101, false, false}, {102, false, true},
  };
  for (const Case& c : cases) {
    const doc::Layer top = group_chain(c.groups, c.child);
    EXPECT_EQ(check_nesting::too_deep_at(top, 0), c.too_deep) << c.groups << " " << c.child;
    doc::Document d = doc::Document::new_("d", 1, 1, ColorMode::Rgb, SampleType::U8);
    d.layers.push_back(doc::Layer::raster("below", {ColorMode::Rgb, SampleType::U8, true}));
    d.layers.push_back(top);
    const auto checked = check_nesting::check(d);
    EXPECT_EQ(checked.has_value(), !c.too_deep);
    if (!checked) {
      EXPECT_EQ(checked.error().message(), "limit exceeded: layer groups nested deeper than 100");
    }
  }
}

TEST(ConvertSave, RawDataOnlyWhenNotEmpty) {
  NamingSink sink;
  doc::Layer layer = doc::Layer::raster("r", {ColorMode::Rgb, SampleType::U8, true});
  EXPECT_EQ(layer_m(layer, sink).effects.psd_raw, std::nullopt);
  layer.effects.psd_raw = bytes({});
  EXPECT_EQ(layer_m(layer, sink).effects.psd_raw, std::nullopt);
  EXPECT_EQ(sink.blobs, 0);
  layer.effects.psd_raw = bytes({1, 2, 3});
  layer.psd_blocks.push_back({{'l', 's', 'c', 't'}, doc::ByteBlock{bytes({})}});
  const manifest::LayerM m = layer_m(layer, sink);
  EXPECT_EQ(m.effects.psd_raw, "blob3#1");
  ASSERT_EQ(m.psd_blocks.size(), 1u);
  EXPECT_EQ(m.psd_blocks[0], (manifest::PsdBlockM{"6c736374", "blob0#2"}));
}

TEST(ConvertSave, LayerPartsAndChildren) {
  NamingSink sink;
  const PixelFormat gray8{ColorMode::Grayscale, SampleType::U8, false};
  doc::Layer raster = doc::Layer::raster("r", {ColorMode::Rgb, SampleType::U8, true});
  std::get<doc::Raster>(raster.content).surface.fill_rect({0, 0, 1, 1}, std::vector<float>{1, 1, 1, 1});
  raster.mask = doc::LayerMask{.surface = Surface::new_(gray8), .density = 0.5f, .feather = 2.0f,
                               .enabled = false, .linked = true};
  doc::video::VideoData video;
  video.frames = {Surface::new_(gray8), Surface::new_(gray8)};
  video.fps = 24.0f;
  raster.video = video;
  raster.xmp = doc::SharedText{std::make_shared<const std::string>("<x/>")};
  // A copy shares its tile until either is edited.
  doc::Layer copy = raster;
  doc::Group group;
  group.children = {raster, copy};
  group.expanded = true;
  const manifest::LayerM m = layer_m(doc::Layer::new_("g", std::move(group)), sink);

  const auto& children = std::get<manifest::ContentM::Group>(m.content.value).children;
  ASSERT_EQ(children.size(), 2u);
  const auto& first = std::get<manifest::ContentM::Raster>(children[0].content.value).surface;
  const auto& second = std::get<manifest::ContentM::Raster>(children[1].content.value).surface;
  ASSERT_EQ(first.tiles.size(), 1u);
  EXPECT_EQ(first.tiles, second.tiles);  // the shared tile is named once
  EXPECT_TRUE(std::get<manifest::ContentM::Group>(m.content.value).expanded);
  ASSERT_TRUE(children[0].mask.has_value());
  EXPECT_EQ(children[0].mask->surface.default_pixel, "00");
  EXPECT_EQ(children[0].mask->density, 0.5f);
  EXPECT_EQ(children[0].mask->feather, 2.0f);
  EXPECT_FALSE(children[0].mask->enabled);
  ASSERT_TRUE(children[0].video.has_value());
  EXPECT_EQ(children[0].video->frames.size(), 2u);
  EXPECT_EQ(children[0].video->original_frames, std::nullopt);
  EXPECT_EQ(children[0].video->fps, 24.0f);
  EXPECT_EQ(children[0].xmp, "<x/>");
  EXPECT_EQ(children[0].id, raster.id.value);
  EXPECT_EQ(m.mask, std::nullopt);
  EXPECT_EQ(m.video, std::nullopt);
  EXPECT_EQ(m.xmp, std::nullopt);
}

TEST(ConvertSave, SmartSources) {
  NamingSink sink;
  doc::SmartObject smart;
  smart.contents_id.value = 77;
  smart.source = doc::SmartLinked{.path = "/tmp/a.png"};
  const manifest::LayerM linked = layer_m(doc::Layer::new_("s", smart), sink);
  EXPECT_EQ(sink.blobs, 0);
  const auto& linked_content = std::get<manifest::ContentM::Smart>(linked.content.value);
  EXPECT_EQ(linked_content.contents_id, 77u);
  EXPECT_EQ(std::get<manifest::SmartSourceM::Linked>(linked_content.source.value).path, "/tmp/a.png");

  smart.source = doc::SmartEmbedded{.file_name = "a.png", .blob = doc::ByteBlock{bytes({})}};
  const manifest::LayerM embedded = layer_m(doc::Layer::new_("s", smart), sink);
  EXPECT_EQ(sink.blobs, 1);  // an embedded file is always stored, empty or not
  const auto& source = std::get<manifest::SmartSourceM::Embedded>(
      std::get<manifest::ContentM::Smart>(embedded.content.value).source.value);
  EXPECT_EQ(source.file_name, "a.png");
  EXPECT_EQ(source.blob, "blob0#1");
}

TEST(ConvertSave, DocumentParts) {
  NamingSink sink;
  doc::Document d = doc::Document::new_("Poster", 64, 32, ColorMode::Cmyk, SampleType::U16);
  d.layers.push_back(doc::Layer::raster("bg", {ColorMode::Cmyk, SampleType::U16, true}));
  doc::AlphaChannel spot{.name = "Spot",
                         .surface = Surface::new_({ColorMode::Grayscale, SampleType::U8, false}),
                         .spot = doc::SpotInk{.color = {ColorMode::Cmyk, {0, 1, 0, 0}, 1},
                                              .solidity = 0.8f}};
  spot.color = {ColorMode::Rgb, {0, 0, 1, 0}, 1};
  spot.opacity = 0.25f;
  spot.indicates = doc::ColorIndicates::SelectedAreas;
  d.channels.push_back(spot);
  d.metadata.exif = doc::ByteBlock{bytes({})};
  d.metadata.psd_resources.push_back({.id = 1005, .name = "Resolution", .data = {bytes({9})}});
  d.metadata.psd_global_blocks.push_back(
      {.signature = {'8', 'B', 'I', 'M'}, .key = {'P', 'a', 't', 't'}, .data = {bytes({1, 2})}});
  doc::comps::LayerComp comp;
  comp.id = 2;
  comp.states.push_back({.layer = d.layers[0].id, .visible = std::nullopt,
                         .position = std::nullopt, .appearance = std::nullopt});
  d.layer_comps.push_back(comp);

  const manifest::DocM m = document_m(d, sink);
  EXPECT_EQ(m.id, d.id.value);
  EXPECT_EQ(m.size, (marblewick_geom::Size{64, 32}));
  EXPECT_EQ(m.icc_profile, std::nullopt);
  ASSERT_EQ(m.channels.size(), 1u);
  EXPECT_EQ(m.channels[0].spot,
            (std::pair{marblewick_color::Color{ColorMode::Cmyk, {0, 1, 0, 0}, 1}, 0.8f}));
  EXPECT_EQ(m.channels[0].color, spot.color);
  EXPECT_EQ(m.channels[0].opacity, 0.25f);
  EXPECT_EQ(m.channels[0].indicates, doc::ColorIndicates::SelectedAreas);
  EXPECT_EQ(m.quick_mask, std::nullopt);
  EXPECT_EQ(m.metadata.exif, std::nullopt);  // empty EXIF: no blob
  ASSERT_EQ(m.metadata.psd_resources.size(), 1u);
  EXPECT_EQ(m.metadata.psd_resources[0], (std::tuple<std::uint16_t, std::string, std::string>{
                                             1005, "Resolution", "blob1#1"}));
  ASSERT_EQ(m.metadata.psd_global_blocks.size(), 1u);
  EXPECT_EQ(m.metadata.psd_global_blocks[0],
            (std::tuple<std::string, std::string, std::string>{"3842494d", "50617474", "blob2#2"}));
  ASSERT_EQ(m.layer_comps.size(), 1u);
  EXPECT_EQ(m.layer_comps[0].states[0].appearance, std::nullopt);
  EXPECT_EQ(m.layer_comps[0].states[0].visible, std::nullopt);

  NamingSink again;
  EXPECT_EQ(document_m(d, again), m);  // the same document gives the same records
}

}  // namespace
}  // namespace marblewick_format::convert
