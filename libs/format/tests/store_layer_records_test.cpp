#include "libs/format/store/layer_records.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <variant>

namespace marblewick_format::store {
namespace {

using nlohmann::json_literals::operator""_json;

nlohmann::json raster(std::uint64_t id) {
  nlohmann::json layer = R"({
    "id": 0, "name": "L", "visible": true,
    "locks": {"transparency": false, "pixels": false, "position": false, "artboard": false,
              "all": false},
    "blend": "Normal", "opacity": 1, "fill_opacity": 1, "clipped": false,
    "effects": {"enabled": true, "items": []}, "label": "None", "psd_blocks": [],
    "content": {"kind": "raster", "surface": {"format": {"mode": "Rgb", "sample": "U8",
                "alpha": true}, "default": "00000000", "tiles": []}}})"_json;
  layer["id"] = id;
  return layer;
}

nlohmann::json group(std::uint64_t id, nlohmann::json children) {
  nlohmann::json layer = raster(id);
  layer["content"] = {{"kind", "group"}, {"children", std::move(children)}, {"expanded", true}};
  return layer;
}

const std::vector<manifest::LayerM>& children_of(const manifest::LayerM& layer) {
  return std::get<manifest::ContentM::Group>(layer.content.value).children;
}

TEST(StoreLayerRecords, GroupsTakeTheirLiftedChildren) {
  nlohmann::json list = nlohmann::json::array(
      {raster(1), group(2, nlohmann::json::array({raster(3), group(4, nlohmann::json::array({raster(5)}))}))});
  const auto layers = layers_from_json(list).value();
  ASSERT_EQ(layers.size(), 2u);
  ASSERT_EQ(children_of(layers[1]).size(), 2u);
  EXPECT_EQ(children_of(layers[1])[0].id, 3u);
  EXPECT_EQ(children_of(children_of(layers[1])[1])[0].id, 5u);
  // The tree was emptied as it was read.
  EXPECT_TRUE(list[1]["content"]["children"].empty());
}

TEST(StoreLayerRecords, ChildrenOutsideAGroupAreDropped) {
  nlohmann::json layer = raster(1);
  layer["content"]["children"] = nlohmann::json::array({raster(2)});
  const auto read = layer_from_json(layer).value();
  EXPECT_TRUE(std::holds_alternative<manifest::ContentM::Raster>(read.content.value));
  // Even a broken child there is read, and fails the read.
  nlohmann::json broken = raster(1);
  broken["content"]["children"] = nlohmann::json::array({"not a layer"});
  const auto failed = layer_from_json(broken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), FormatError::Json);
}

TEST(StoreLayerRecords, TheFirstFailureEndsTheRead) {
  nlohmann::json bad = raster(2);
  bad.erase("name");
  nlohmann::json list = nlohmann::json::array({raster(1), group(3, nlohmann::json::array({bad})), raster(4)});
  const auto read = layers_from_json(list);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), FormatError::json("missing field `name`"));

  nlohmann::json tree = {{"document", {{"layers", 5}}}};
  EXPECT_FALSE(take_array(tree, "/document/layers"));
  EXPECT_FALSE(take_array(tree, "/document/missing/deeper"));
  tree["document"]["layers"] = nlohmann::json::array({1, 2});
  EXPECT_EQ(take_array(tree, "/document/layers").value().size(), 2u);
  EXPECT_EQ(tree["document"]["layers"], nlohmann::json::array());
}

}  // namespace
}  // namespace marblewick_format::store
