// Reading layer, mask, video and fill-cache records: the object form, the
// array form from the value tree and both as the buffered form reads them
// (a group child inside a buffered content record).

#include "libs/format/manifest/layer.hpp"

#include "libs/base/json/entry.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_format::manifest {
namespace {

namespace json = marblewick_base::json;
using nlohmann::json_literals::operator""_json;
using json::ReadMode;

constexpr std::string_view kSurface =
    R"({"format": {"mode": "Rgb", "sample": "U8", "alpha": true}, "default": "00000000", "tiles": []})";

nlohmann::json surface() { return nlohmann::json::parse(kSurface); }

// A layer object with exactly the twelve required keys.
nlohmann::json layer_object() {
  nlohmann::json layer = R"({
    "id": 7, "name": "L", "visible": true,
    "locks": {"transparency": false, "pixels": false, "position": false, "artboard": false,
              "all": false},
    "blend": "Normal", "opacity": 1, "fill_opacity": 1, "clipped": false,
    "effects": {"enabled": true, "items": []}, "label": "None",
    "psd_blocks": []})"_json;
  layer["content"] = {{"kind", "raster"}, {"surface", surface()}};
  return layer;
}

// The same layer in the array form, positions 0 to 15.
nlohmann::json layer_array() {
  const nlohmann::json o = layer_object();
  return nlohmann::json::array({o["id"], o["name"], o["visible"], o["locks"], o["blend"],
                                o["opacity"], o["fill_opacity"], o["clipped"], nullptr, nullptr,
                                o["effects"], o["label"], o["content"], o["psd_blocks"], nullptr,
                                nullptr});
}

// All 22 positions, the defaulted ones at their defaults.
nlohmann::json full_layer_array() {
  nlohmann::json full = layer_array();
  for (const char* value : {"null", "0", R"({"ranges": []})", "{}", "null", "null"}) {
    full.push_back(nlohmann::json::parse(value));
  }
  return full;
}

nlohmann::json with(nlohmann::json value, std::string_view key, nlohmann::json replacement) {
  value[std::string(key)] = std::move(replacement);
  return value;
}

nlohmann::json without(nlohmann::json value, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) value.erase(std::string(key));
  return value;
}

nlohmann::json first(nlohmann::json array, std::size_t count) {
  array.erase(array.begin() + static_cast<std::ptrdiff_t>(count), array.end());
  return array;
}

nlohmann::json padded(nlohmann::json array, std::size_t count) {
  while (array.size() < count) array.push_back(nullptr);
  return array;
}

template <typename T>
std::string error_of(const nlohmann::json& node, ReadMode mode) {
  const auto read = json::read<T>(node, mode);
  if (read) return "(read)";
  return read.error();
}

struct Case {
  const char* what;
  nlohmann::json input;
  // Empty when the text is the same in both modes.
  std::string tree;
  std::string buffered;
};

void expect_errors(const std::vector<Case>& cases, auto read) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(c.input, ReadMode::Tree), c.tree);
    EXPECT_EQ(read(c.input, ReadMode::Buffered), c.buffered.empty() ? c.tree : c.buffered);
  }
}

TEST(LayerRecordRead, ErrorTextsOfTheObjectForm) {
  const nlohmann::json layer = layer_object();
  const std::vector<Case> cases{
      {"no psd_blocks", without(layer, {"psd_blocks"}), "missing field `psd_blocks`", {}},
      {"no name and no id", without(layer, {"name", "id"}), "missing field `id`", {}},
      {"bad opacity before absent content", with(without(layer, {"content"}), "opacity", "x"),
       "invalid type: string \"x\", expected f32", {}},
      {"bad blend before bad opacity", with(with(layer, "opacity", "x"), "blend", true),
       "invalid type: boolean `true`, expected string or map", {}},
      {"mask a number", with(layer, "mask", 5), "invalid type: integer `5`, expected struct MaskM",
       {}},
      {"visible an integer", with(layer, "visible", 1),
       "invalid type: integer `1`, expected a boolean", {}},
      {"negative id", with(layer, "id", -1), "invalid value: integer `-1`, expected u64", {}},
      {"fractional id", with(layer, "id", 1.5),
       "invalid type: floating point `1.5`, expected u64", {}},
      {"id beyond u64", with(layer, "id", 1e20),
       "invalid type: floating point `100000000000000000000.0`, expected u64", {}},
      {"excluded channels beyond u32", with(layer, "excluded_channels", 4294967296),
       "invalid value: integer `4294967296`, expected u32", {}},
      {"negative psd id", with(layer, "psd_id", -2), "invalid value: integer `-2`, expected u32",
       {}},
      {"effects null", with(layer, "effects", nullptr),
       "invalid type: null, expected struct EffectsM", {}},
      {"psd_blocks null", with(layer, "psd_blocks", nullptr),
       "invalid type: null, expected a sequence", {}},
      {"block of one string", with(layer, "psd_blocks", R"([["6c736374"]])"_json),
       "invalid length 1, expected a tuple of size 2", {}},
      {"block a string", with(layer, "psd_blocks", R"(["6c736374"])"_json),
       "invalid type: string \"6c736374\", expected a tuple of size 2", {}},
      {"block of three strings", with(layer, "psd_blocks", R"([["a", "b", "c"]])"_json),
       "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence"},
      {"block of a number", with(layer, "psd_blocks", R"([["a", 2]])"_json),
       "invalid type: integer `2`, expected a string", {}},
      {"name a number", with(layer, "name", 3), "invalid type: integer `3`, expected a string", {}},
      {"xmp a boolean", with(layer, "xmp", false),
       "invalid type: boolean `false`, expected a string", {}},
      {"fill cache a string", with(layer, "fill_cache", "c"),
       "invalid type: string \"c\", expected struct FillCacheM", {}},
      {"video a number", with(layer, "video", 2.5),
       "invalid type: floating point `2.5`, expected struct VideoDataM", {}},
      {"a string", "layer", "invalid type: string \"layer\", expected struct LayerM", {}},
      {"a number", 3, "invalid type: integer `3`, expected struct LayerM", {}},
      {"true", true, "invalid type: boolean `true`, expected struct LayerM", {}},
      {"null", nullptr, "invalid type: null, expected struct LayerM", {}},
  };
  expect_errors(cases, error_of<LayerM>);
}

TEST(LayerRecordRead, ErrorTextsOfTheArrayForm) {
  const nlohmann::json array = layer_array();
  const std::vector<Case> cases{
      {"15 elements", first(array, 15), "invalid length 15, expected struct LayerM with 22 elements",
       {}},
      {"9 elements: position 9 is defaulted", first(array, 9),
       "invalid length 10, expected struct LayerM with 22 elements", {}},
      {"empty", nlohmann::json::array(), "invalid length 0, expected struct LayerM with 22 elements",
       {}},
      {"23 elements", padded(full_layer_array(), 23), "invalid length 23, expected fewer elements in array",
       "invalid length 23, expected 22 elements in sequence"},
  };
  expect_errors(cases, error_of<LayerM>);

  nlohmann::json bad = array;
  bad[2] = 1;
  EXPECT_EQ(error_of<LayerM>(bad, ReadMode::Tree), "invalid type: integer `1`, expected a boolean");
  bad = array;
  bad[8] = 5;
  EXPECT_EQ(error_of<LayerM>(bad, ReadMode::Tree),
            "invalid type: integer `5`, expected struct MaskM");
}

TEST(LayerRecordRead, ArrayFormStopsAfterTheFillCache) {
  const auto tree = json::read<LayerM>(layer_array());
  ASSERT_TRUE(tree) << tree.error();
  const auto object = json::read<LayerM>(layer_object());
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(*tree, *object);
  EXPECT_EQ(json::read<LayerM>(layer_array(), ReadMode::Buffered).value(), *object);
  const auto whole = json::read<LayerM>(full_layer_array());
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(*whole, *object);
}

TEST(LayerRecordRead, TwelveRequiredKeysGiveTheDefaults) {
  const auto read = json::read<LayerM>(layer_object());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->id, 7u);
  EXPECT_FALSE(read->mask);
  EXPECT_FALSE(read->vector_mask);
  EXPECT_FALSE(read->psd_id);
  EXPECT_FALSE(read->fill_cache);
  EXPECT_FALSE(read->link_group);
  EXPECT_EQ(read->excluded_channels, 0u);
  EXPECT_TRUE(read->blend_if.ranges.empty());
  EXPECT_EQ(read->advanced, marblewick_doc::advanced::AdvancedBlending{});
  EXPECT_TRUE(read->advanced.blend_clipped);
  EXPECT_TRUE(read->advanced.transparency_shapes);
  EXPECT_FALSE(read->video);
  EXPECT_FALSE(read->xmp);
  EXPECT_TRUE(read->psd_blocks.empty());
  EXPECT_TRUE(std::holds_alternative<ContentM::Raster>(read->content.value));
}

TEST(LayerRecordRead, ValuesAreTakenAsTheyAre) {
  nlohmann::json layer = layer_object();
  layer["opacity"] = 5;
  layer["fill_opacity"] = -1;
  layer["name"] = "";
  layer["psd_id"] = nullptr;
  layer["mask"] = nullptr;
  layer["extra"] = R"({"anything": [1, "x"]})"_json;
  layer["children"] = "not looked at";
  layer["psd_blocks"] = R"([["6c736374", "ab"]])"_json;
  const auto read = json::read<LayerM>(layer);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->opacity, 5.0f);
  EXPECT_EQ(read->fill_opacity, -1.0f);
  EXPECT_EQ(read->name, "");
  EXPECT_FALSE(read->psd_id);
  EXPECT_FALSE(read->mask);
  ASSERT_EQ(read->psd_blocks.size(), 1u);
  EXPECT_EQ(read->psd_blocks[0], PsdBlockM("6c736374", "ab"));

  // Beyond the 32-bit range: infinite here, refused later by the finite check.
  layer["opacity"] = 1e39;
  const auto huge = json::read<LayerM>(layer);
  ASSERT_TRUE(huge) << huge.error();
  EXPECT_TRUE(std::isinf(huge->opacity));
}

TEST(MaskRecordRead, ErrorTexts) {
  nlohmann::json mask = {{"surface", surface()}, {"enabled", true}, {"linked", true},
                         {"density", 1}, {"feather", 0}};
  const nlohmann::json array = {surface(), true, true, 1, 0};
  const std::vector<Case> cases{
      {"no feather", without(mask, {"feather"}), "missing field `feather`", {}},
      {"nothing", nlohmann::json::object(), "missing field `surface`", {}},
      {"density a string", with(mask, "density", "1"),
       "invalid type: string \"1\", expected f32", {}},
      {"four elements", first(array, 4), "invalid length 4, expected struct MaskM with 5 elements",
       {}},
      {"six elements", padded(array, 6), "invalid length 6, expected fewer elements in array",
       "invalid length 6, expected 5 elements in sequence"},
      {"a boolean", false, "invalid type: boolean `false`, expected struct MaskM", {}},
  };
  expect_errors(cases, error_of<MaskM>);

  const auto read = json::read<MaskM>(mask);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->density, 1.0f);
  EXPECT_EQ(json::read<MaskM>(array).value(), *read);
}

TEST(VideoRecordRead, ErrorTextsAndDefaults) {
  const nlohmann::json video = R"({"frames": [], "source": "Blank", "fps": 25})"_json;
  const std::vector<Case> cases{
      {"no fps", without(video, {"fps"}), "missing field `fps`", {}},
      {"no frames and no source", without(video, {"frames", "source"}), "missing field `frames`",
       {}},
      {"frames only", R"([[]])"_json, "invalid length 2, expected struct VideoDataM with 5 elements",
       {}},
      {"six elements", R"([[], null, "Blank", 25, false, 1])"_json,
       "invalid length 6, expected fewer elements in array",
       "invalid length 6, expected 5 elements in sequence"},
      {"frames null", with(video, "frames", nullptr), "invalid type: null, expected a sequence", {}},
      {"show_altered null", with(video, "show_altered", nullptr),
       "invalid type: null, expected a boolean", {}},
      {"a string", "v", "invalid type: string \"v\", expected struct VideoDataM", {}},
  };
  expect_errors(cases, error_of<VideoDataM>);

  const auto read = json::read<VideoDataM>(video);
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->original_frames);
  EXPECT_FALSE(read->show_altered);
  EXPECT_EQ(read->fps, 25.0f);
  EXPECT_EQ(json::read<VideoDataM>(R"([[], null, "Blank", 25])"_json).value(), *read);
}

TEST(FillCacheRecordRead, ErrorTexts) {
  const nlohmann::json fill = R"({"Solid": {"mode": "Rgb", "c": [1, 0, 0, 0], "alpha": 1}})"_json;
  const std::vector<Case> cases{
      {"no fill", nlohmann::json{{"surface", surface()}}, "missing field `fill`", {}},
      {"fill only", nlohmann::json::array({fill}),
       "invalid length 1, expected struct FillCacheM with 2 elements", {}},
      {"three elements", nlohmann::json::array({fill, surface(), 1}),
       "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence"},
      {"a number", 4, "invalid type: integer `4`, expected struct FillCacheM", {}},
  };
  expect_errors(cases, error_of<FillCacheM>);
  EXPECT_TRUE(json::read<FillCacheM>(nlohmann::json::array({fill, surface()})));
}

}  // namespace
}  // namespace marblewick_format::manifest
