// Writing layer records: the pretty text of a small layer with optional and
// effect records, the keys written only under a condition, and records of
// every content kind written and read back equal (from the value tree and
// from the buffered form).

#include "libs/format/manifest/layer.hpp"

#include "libs/base/json/entry.hpp"
#include "libs/format/finite.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace marblewick_format::manifest {
namespace {

namespace json = marblewick_base::json;
namespace fx = marblewick_doc::effects;
using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_color::blend::BlendMode;

const std::string kHash(64, 'a');

SurfaceM gray_surface() {
  SurfaceM s;
  s.format = {ColorMode::Grayscale, marblewick_color::SampleType::U8, false};
  s.default_pixel = "ff";
  s.tiles = {TileRef{-1, 2, kHash}};
  return s;
}

LayerM layer(std::uint64_t id, ContentM::Kinds content) {
  LayerM l;
  l.id = id;
  l.name = "L" + std::to_string(id);
  l.content.value = std::move(content);
  return l;
}

EffectsM two_effects() {
  EffectsM e;
  fx::ColorOverlayEffect overlay;
  overlay.common = {true, BlendMode::Multiply, 0.5f};
  overlay.color = Color{ColorMode::Rgb, {1.0f, 0.1f, 0.0f, 0.0f}, 1.0f};
  fx::Bevel bevel;
  bevel.enabled = true;
  bevel.style = fx::BevelStyle::Emboss;
  bevel.technique = fx::BevelTechnique::ChiselHard;
  bevel.size = 5.0f;
  bevel.angle = 120.0f;
  bevel.altitude = 30.0f;
  bevel.highlight = {true, BlendMode::Screen, 0.75f};
  bevel.highlight_color = Color{ColorMode::Rgb, {1.0f, 1.0f, 1.0f, 0.0f}, 1.0f};
  bevel.shadow = {true, BlendMode::Multiply, 0.75f};
  bevel.shadow_color = Color{ColorMode::Rgb, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f};
  bevel.texture = fx::BevelTexture{"Dots", "p1", 1.0f, -0.5f, false, true, {3.0f, 0.0f}};
  e.items = {fx::ColorOverlayEffect{overlay}, fx::BevelEmbossEffect{bevel}};
  e.psd_raw = kHash;
  e.reference = std::pair{12.5, -3.0};
  return e;
}

TEST(LayerRecordWrite, PrettyTextOfOptionalAndEffectRecords) {
  LayerM l = layer(3, ContentM::Raster{gray_surface()});
  l.mask = MaskM{gray_surface(), true, false, 0.5f, 0.0f};
  l.effects = two_effects();
  l.xmp = "<x/>";
  const std::string text = json::to_text(l, json::Layout::Pretty);
  const std::string expected = R"({
  "id": 3,
  "name": "L3",
  "visible": true,
  "locks": {
    "transparency": false,
    "pixels": false,
    "position": false,
    "artboard": false,
    "all": false
  },
  "blend": "Normal",
  "opacity": 1.0,
  "fill_opacity": 1.0,
  "clipped": false,
  "mask": {
    "surface": {
      "format": {
        "mode": "Grayscale",
        "sample": "U8",
        "alpha": false
      },
      "default": "ff",
      "tiles": [
        {
          "tx": -1,
          "ty": 2,
          "hash": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        }
      ]
    },
    "enabled": true,
    "linked": false,
    "density": 0.5,
    "feather": 0.0
  },
  "vector_mask": null,
  "effects": {
    "enabled": true,
    "items": [
      {
        "ColorOverlay": {
          "common": {
            "enabled": true,
            "blend": "Multiply",
            "opacity": 0.5
          },
          "color": {
            "mode": "Rgb",
            "c": [
              1.0,
              0.1,
              0.0,
              0.0
            ],
            "alpha": 1.0
          }
        }
      },
      {
        "BevelEmboss": {
          "enabled": true,
          "style": "Emboss",
          "technique": "ChiselHard",
          "depth": 1.0,
          "up": true,
          "size": 5.0,
          "soften": 0.0,
          "angle": 120.0,
          "altitude": 30.0,
          "use_global_light": false,
          "gloss_contour": "Linear",
          "gloss_anti_alias": false,
          "highlight": {
            "enabled": true,
            "blend": "Screen",
            "opacity": 0.75
          },
          "highlight_color": {
            "mode": "Rgb",
            "c": [
              1.0,
              1.0,
              1.0,
              0.0
            ],
            "alpha": 1.0
          },
          "shadow": {
            "enabled": true,
            "blend": "Multiply",
            "opacity": 0.75
          },
          "shadow_color": {
            "mode": "Rgb",
            "c": [
              0.0,
              0.0,
              0.0,
              0.0
            ],
            "alpha": 1.0
          },
          "contour": null,
          "texture": {
            "name": "Dots",
            "id": "p1",
            "scale": 1.0,
            "depth": -0.5,
            "invert": false,
            "link": true,
            "phase": [
              3.0,
              0.0
            ]
          }
        }
      }
    ],
    "psd_raw": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "reference": [
      12.5,
      -3.0
    ]
  },
  "label": "None",
  "content": {
    "kind": "raster",
    "surface": {
      "format": {
        "mode": "Grayscale",
        "sample": "U8",
        "alpha": false
      },
      "default": "ff",
      "tiles": [
        {
          "tx": -1,
          "ty": 2,
          "hash": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        }
      ]
    }
  },
  "psd_blocks": [],
  "psd_id": null,
  "fill_cache": null,
  "link_group": null,
  "video": null,
  "xmp": "<x/>"
})";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(json::read_text<LayerM>(text).value(), l);
}

TEST(LayerRecordWrite, EmptyStyleAndAbsentRecordsKeepTheirKeys) {
  const LayerM l = layer(1, ContentM::Group{});
  const nlohmann::json written = json::to_value(l);
  EXPECT_EQ(written["effects"],
            nlohmann::json::parse(
                R"({"enabled": true, "items": [], "psd_raw": null, "reference": null})"));
  for (const char* key : {"mask", "vector_mask", "psd_id", "fill_cache", "link_group", "video"}) {
    ASSERT_TRUE(written.contains(key)) << key;
    EXPECT_TRUE(written[key].is_null()) << key;
  }
  for (const char* key : {"excluded_channels", "blend_if", "advanced", "xmp"}) {
    EXPECT_FALSE(written.contains(key)) << key;
  }
  EXPECT_EQ(written["psd_blocks"], nlohmann::json::array());
  EXPECT_EQ(written["content"],
            nlohmann::json::parse(
                R"({"kind": "group", "children": [], "expanded": false, "artboard": null})"));
}

TEST(LayerRecordWrite, ConditionalKeysAppearWhenTheyDifferFromDefaults) {
  struct Case {
    const char* key;
    void (*change)(LayerM&);
  };
  const Case cases[] = {
      {"excluded_channels", [](LayerM& l) { l.excluded_channels = 4; }},
      {"blend_if",
       [](LayerM& l) {
         marblewick_doc::blend_if::BlendIfEntry entry{};
         entry[1].white = {200, 255};
         l.blend_if.ranges = {marblewick_doc::blend_if::BlendIfEntry{}, entry};
       }},
      {"advanced", [](LayerM& l) { l.advanced.blend_clipped = false; }},
      {"advanced", [](LayerM& l) { l.advanced.blend_interior = true; }},
      {"advanced",
       [](LayerM& l) { l.advanced.knockout = marblewick_doc::advanced::Knockout::Deep; }},
      {"xmp", [](LayerM& l) { l.xmp = ""; }},
  };
  for (const Case& c : cases) {
    LayerM l = layer(1, ContentM::Raster{gray_surface()});
    c.change(l);
    const nlohmann::json written = json::to_value(l);
    EXPECT_TRUE(written.contains(c.key)) << c.key;
    EXPECT_EQ(json::read<LayerM>(written).value(), l) << c.key;
  }
  // Only neutral entries: left out, and read back as no ranges.
  LayerM neutral = layer(1, ContentM::Raster{gray_surface()});
  neutral.blend_if.ranges = {marblewick_doc::blend_if::BlendIfEntry{}};
  EXPECT_FALSE(json::to_value(neutral).contains("blend_if"));
}

// One layer of every content kind, with their optional records present, in
// a group; written, then read back from the value tree and, in the array
// form of the outer layer, from the buffered form.
TEST(LayerRecordWrite, EveryContentKindRoundTrips) {
  ContentM::Text text;
  text.text = "Hello";
  text.font_family = "Sans";
  text.size_pt = 0.1f;
  text.color = Color{ColorMode::Rgb, {0.2f, 0.3f, 0.4f, 0.0f}, 1.0f};
  text.cache = gray_surface();
  text.psd_raw = kHash;
  text.shape = marblewick_doc::text::BoxText{1.0f, 2.0f, 30.0f, 40.0f};
  text.orientation = marblewick_doc::text::Orientation::Vertical;

  ContentM::Shape shape;
  shape.fill = marblewick_doc::Fill{marblewick_doc::Fill::Solid{text.color}};
  shape.density = 0.25f;
  shape.feather = 2.0f;

  ContentM::Smart smart;
  smart.contents_id = 9;
  smart.source.value = SmartSourceM::Embedded{"in.psd", kHash};
  smart.filters_enabled = false;
  smart.filter_mask = MaskM{gray_surface(), false, true, 1.0f, 3.5f};
  smart.stack_mode = marblewick_doc::mode::StackMode::Median;
  smart.perspective = std::array<double, 9>{1, 0, 0, 0, 1, 0, 0.001, 0, 1};

  ContentM::Group inner;
  inner.expanded = true;
  inner.children = {layer(11, ContentM::Raster{gray_surface()}), layer(12, std::move(text)),
                    layer(13, std::move(shape)), layer(14, std::move(smart)),
                    layer(15, ContentM::Fill{marblewick_doc::Fill{
                                  marblewick_doc::Fill::Solid{Color{}}}}),
                    layer(16, ContentM::Adjustment{marblewick_doc::adjust::Invert{}})};
  LayerM& raster = inner.children[0];
  raster.psd_blocks = {{"6c736374", kHash}};
  raster.psd_id = 4000000000u;
  raster.link_group = 18446744073709551615ull;
  raster.vector_mask = marblewick_doc::vector::VectorMask{};
  VideoDataM video;
  video.frames = {gray_surface()};
  video.original_frames = std::vector<SurfaceM>{};
  video.source = marblewick_doc::video::FileSource{"/clip.mov"};
  video.fps = 29.97f;
  video.show_altered = true;
  raster.video = video;
  inner.children[4].fill_cache =
      FillCacheM{marblewick_doc::Fill{marblewick_doc::Fill::Solid{Color{}}}, gray_surface()};
  const LayerM outer = layer(10, std::move(inner));

  const std::string text_form = json::to_text(outer, json::Layout::Compact);
  const auto from_tree = json::read_text<LayerM>(text_form);
  ASSERT_TRUE(from_tree) << from_tree.error();
  EXPECT_EQ(*from_tree, outer);
  EXPECT_EQ(json::to_text(*from_tree, json::Layout::Compact), text_form);

  // The outer layer in the array form: its children are read from the
  // buffered form.
  const nlohmann::json object = json::to_value(outer);
  nlohmann::json array = nlohmann::json::array();
  for (const char* key : {"id", "name", "visible", "locks", "blend", "opacity", "fill_opacity",
                          "clipped", "mask", "vector_mask", "effects", "label", "content",
                          "psd_blocks", "psd_id", "fill_cache"}) {
    array.push_back(object[key]);
  }
  const auto from_buffered = json::read<LayerM>(array);
  ASSERT_TRUE(from_buffered) << from_buffered.error();
  EXPECT_EQ(*from_buffered, outer);
}

TEST(LayerRecordWrite, PerspectiveAndOriginalFramesOnlyWhenPresent) {
  ContentM::Smart smart;
  smart.source.value = SmartSourceM::Linked{"/x.tif"};
  const nlohmann::json written = json::to_value(layer(1, smart))["content"];
  EXPECT_FALSE(written.contains("perspective"));
  EXPECT_TRUE(written["warp"].is_null());
  EXPECT_TRUE(written["stack_mode"].is_null());
  EXPECT_TRUE(written["contents_id"].is_null());
  EXPECT_EQ(written["source"], nlohmann::json::parse(R"({"kind": "linked", "path": "/x.tif"})"));

  VideoDataM video;
  video.source = marblewick_doc::video::BlankSource{};
  EXPECT_EQ(json::to_text(video, json::Layout::Compact),
            R"({"frames":[],"source":"Blank","fps":0.0,"show_altered":false})");
}

// The finite check walks what is written, in writing order.
TEST(LayerRecordWrite, FiniteCheckNamesTheFieldByItsWrittenPath) {
  ContentM::Group group;
  group.children = {layer(2, ContentM::Raster{gray_surface()})};
  group.children[0].mask = MaskM{gray_surface(), true, true, std::nanf(""), 0.0f};
  LayerM l = layer(1, std::move(group));
  l.effects = two_effects();
  l.effects.reference->second = std::numeric_limits<double>::infinity();
  EXPECT_EQ(finite::check(l).error().text, "effects.reference[1]");
  l.effects.reference->second = 0.0;
  EXPECT_EQ(finite::check(l).error().text, "content.children[0].mask.density");
  std::get<ContentM::Group>(l.content.value).children[0].mask->density = 1.0f;
  std::get<fx::ColorOverlayEffect>(l.effects.items[0]).common.opacity = INFINITY;
  EXPECT_EQ(finite::check(l).error().text, "effects.items[0].ColorOverlay.common.opacity");
}

}  // namespace
}  // namespace marblewick_format::manifest
