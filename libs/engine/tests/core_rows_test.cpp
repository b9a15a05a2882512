#include "libs/engine/commands/list.hpp"
#include "libs/engine/commands/registry.hpp"
#include "libs/engine/session.hpp"
#include "libs/testing/engine/layer_tree.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <set>

namespace marblewick_engine::commands {
namespace {

using nlohmann::json;
using marblewick_testing::engine::layer_tree;

bool dotted_lower_camel(std::string_view id) {
  if (id.empty() || id.find('.') == std::string_view::npos) return false;
  bool segment_start = true;
  for (char c : id) {
    if (c == '.') {
      if (segment_start) return false;
      segment_start = true;
      continue;
    }
    if (segment_start && std::isupper(static_cast<unsigned char>(c))) return false;
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    segment_start = false;
  }
  return !segment_start;
}

// Every row of the table: an id, a label, a run function and a stated
// access; enabled and run never throw on an empty or a one-document
// session with null parameters.
TEST(CoreRows, EveryRowIsWellFormed) {
  ASSERT_EQ(core_rows().size(), CORE_ROWS);
  std::set<std::string_view> ids;
  for (const CommandSpec& row : registry().entries) {
    EXPECT_TRUE(dotted_lower_camel(row.id)) << row.id;
    EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    EXPECT_FALSE(row.label.empty()) << row.id;
    EXPECT_NE(row.run, nullptr) << row.id;
    EXPECT_TRUE(row.access.classified) << row.id;
    for (int docs = 0; docs < 2; ++docs) {
      Session s;
      if (docs == 1) s.add_document(layer_tree("Background[bg] A"), std::nullopt);
      EXPECT_NO_THROW({
        if (row.enabled) (void)row.enabled(s);
        (void)row.run(s, json());
      }) << row.id;
    }
  }
  EXPECT_EQ(registry().entries[1].id, "file.new");
  EXPECT_EQ(registry().entries[51].id, "document.pixel");
}

TEST(CoreRows, ListingWithoutADocument) {
  Session s;
  std::set<std::string> enabled;
  const json listed = list_all(s);
  for (std::size_t i = 0; i < CORE_ROWS; ++i) {
    const json& entry = listed[i];
    if (entry["enabled"].get<bool>()) enabled.insert(entry["id"].get<std::string>());
    const std::string id = entry["id"];
    if (id == "edit.undo") {
      EXPECT_EQ(entry["disabledReason"], "nothing to undo");
      EXPECT_FALSE(entry["needsDocument"].get<bool>());
    }
    if (id == "file.close") {
      EXPECT_EQ(entry["disabledReason"], "no document open");
      EXPECT_TRUE(entry["needsDocument"].get<bool>());
    }
    if (id == "select.deselect") {
      EXPECT_EQ(entry["disabledReason"], "no selection");
    }
  }
  EXPECT_EQ(enabled, (std::set<std::string>{"file.new", "tools.setColors", "tools.swapColors",
                                            "tools.defaultColors", "session.inspect",
                                            "command.list"}));
}

TEST(CoreRows, PixelLayerReasons) {
  Session s;
  s.add_document(layer_tree("A G{ B }"), std::nullopt);
  auto reason = [&](std::string_view id) { return find(id)->enabled(s); };
  EXPECT_EQ(reason("edit.fill"), "active layer is a Group layer, not a pixel layer");
  EXPECT_EQ(reason("image.adjustments.desaturate"), "active layer is a Group layer, not a pixel layer");
  EXPECT_EQ(reason("paint.stroke"), "active layer is a Group layer without a mask");
  // A targeted alpha channel makes fills and strokes work whatever the layer.
  Document with_channel = *s.active_doc()->doc;
  marblewick_doc::AlphaChannel alpha{.name = "Alpha 1",
                                     .surface = marblewick_raster::Surface::new_(
                                         marblewick_color::PixelFormat{
                                             marblewick_color::ColorMode::Grayscale,
                                             marblewick_color::SampleType::U8, false}),
                                     .spot = std::nullopt};
  with_channel.channels.push_back(std::move(alpha));
  s.active_doc()->doc = std::make_shared<const Document>(std::move(with_channel));
  s.active_doc()->channel_view.target = channel_cmds::ChannelTarget::alpha(0);
  EXPECT_EQ(reason("edit.fill"), std::nullopt);
  EXPECT_EQ(reason("paint.stroke"), std::nullopt);
  EXPECT_EQ(reason("image.adjustments.desaturate"), "active layer is a Group layer, not a pixel layer");
}

TEST(CoreRows, NotReplayableAndMenus) {
  std::vector<std::string_view> not_replayable;
  for (const CommandSpec& row : core_rows()) {
    if (!row.replayable) not_replayable.push_back(row.id);
  }
  EXPECT_EQ(not_replayable, (std::vector<std::string_view>{"session.inspect", "document.inspect",
                                                           "document.activate", "document.move",
                                                           "command.list", "document.pixel"}));
  const CommandSpec* mask_delete = find("layer.layerMask.delete");
  EXPECT_EQ(mask_delete->label, "Delete");
  EXPECT_EQ(std::vector<std::string_view>(mask_delete->menu.begin(), mask_delete->menu.end()),
            (std::vector<std::string_view>{"Layer", "Layer Mask"}));
  EXPECT_TRUE(find("select.rect")->menu.empty());
  EXPECT_EQ(find("edit.redo")->shortcut, "Cmd+Shift+Z");
  EXPECT_EQ(find("edit.clear")->params, "{} (a targeted channel or Quick Mask is cleared alone)");
}

TEST(CoreRows, CommandListThroughDispatch) {
  Session s;
  DispatchResult r = s.dispatch("command.list", json(), false);
  ASSERT_TRUE(r);
  const json& listed = std::get<json>(*r);
  ASSERT_EQ(listed.size(), registry().entries.size());
  EXPECT_EQ(listed[10]["id"], "select.rect");
  EXPECT_TRUE(listed[10].contains("keywords"));
  DispatchResult undo = s.dispatch("edit.undo", json(), false);
  ASSERT_FALSE(undo);
  EXPECT_EQ(undo.error().text(), "command `edit.undo` is not available right now: nothing to undo");
  s.add_document(layer_tree("A"), std::nullopt);
  DispatchResult fill = s.dispatch("edit.fill", json(), false);
  ASSERT_FALSE(fill);
  EXPECT_EQ(fill.error().text(), "command `edit.fill` is not available right now: not built yet");
}

}  // namespace
}  // namespace marblewick_engine::commands

namespace marblewick_engine::commands {
namespace {

TEST(AdjustmentRows, PairsInKindOrder) {
  const std::span<const CommandSpec> rows = adjustment_rows();
  ASSERT_EQ(rows.size(), ADJUSTMENT_ROWS);
  EXPECT_EQ(registry().entries[52].id, "layer.newAdjustmentLayer.brightnessContrast");
  EXPECT_EQ(registry().entries[53].id, "image.adjustments.brightnessContrast");
  EXPECT_EQ(registry().entries[54].id, "layer.newAdjustmentLayer.levels");
  EXPECT_EQ(registry().entries[83].id, "image.adjustments.colorLookup");
  std::vector<std::string_view> with_shortcut;
  for (const CommandSpec& row : rows) {
    if (row.shortcut) with_shortcut.push_back(row.id);
    if (row.id.starts_with("layer.")) {
      EXPECT_FALSE(row.shortcut.has_value()) << row.id;
    }
  }
  EXPECT_EQ(with_shortcut, (std::vector<std::string_view>{
                               "image.adjustments.levels", "image.adjustments.curves",
                               "image.adjustments.hueSaturation", "image.adjustments.colorBalance",
                               "image.adjustments.blackWhite", "image.adjustments.invert"}));
  EXPECT_EQ(find("layer.newAdjustmentLayer.invert")->params,
            "{} + {\"path\":\"work\"|saved path name|{…path}? (the active path: becomes the "
            "vector mask; else the selection is the layer mask, or white with no selection)}");
  EXPECT_EQ(find("image.adjustments.invert")->params, "{}");
  EXPECT_TRUE(find("image.adjustments.colorLookup")->access.has(Access::ReadsFiles));
}

TEST(AdjustmentRows, AdjustableLayers) {
  Session s;
  auto reason = [&](std::string_view id) { return find(id)->enabled(s); };
  EXPECT_EQ(reason("image.adjustments.levels"), "no document open");
  s.add_document(marblewick_testing::engine::layer_tree("A G{ B }"), std::nullopt);
  EXPECT_EQ(reason("image.adjustments.levels"), "active layer is a Group layer, not a pixel layer");
  EXPECT_EQ(reason("layer.newAdjustmentLayer.levels"), std::nullopt);
  ASSERT_TRUE(s.select_layer(s.active_doc()->doc->layers[0].id));
  EXPECT_EQ(reason("image.adjustments.levels"), std::nullopt);
  // The kind comes from the id, replacing one the caller gave.
  DispatchResult r = s.dispatch("image.adjustments.posterize", json{{"__kind", "levels"}}, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "command `image.adjustments.posterize` is not available right now: not built yet");
}

}  // namespace
}  // namespace marblewick_engine::commands
