// Documents: construction, ids across documents, renumbering an opened
// document with every stored layer reference, equality, and the undo
// history over a real document.

#include "libs/doc/document.hpp"

#include "libs/doc/history_traits.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace marblewick_doc {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::SampleType;

const marblewick_color::PixelFormat kRgba{ColorMode::Rgb, SampleType::U8, true};

Document new_doc() { return Document::new_("doc", 640, 480, ColorMode::Cmyk, SampleType::U16); }

TEST(DocumentRecord, NewFillsTheDefaults) {
  const Document doc = new_doc();
  const Layer layer = Layer::raster("Background", kRgba);
  EXPECT_EQ(layer.id.value, doc.id.value + 1);  // the document draws first
  EXPECT_EQ(doc.name, "doc");
  EXPECT_EQ(doc.width, 640u);
  EXPECT_EQ(doc.height, 480u);
  EXPECT_EQ(doc.mode, ColorMode::Cmyk);
  EXPECT_EQ(doc.depth, SampleType::U16);
  EXPECT_EQ(doc.resolution_dpi, 72.0f);
  EXPECT_EQ(doc.global_light.angle, 120.0f);
  EXPECT_EQ(doc.global_light.altitude, 30.0f);
  EXPECT_TRUE(doc.layers.empty());
  EXPECT_EQ(doc.ruler_origin, (std::pair{0.0, 0.0}));
  EXPECT_FALSE(doc.selection || doc.icc_profile || doc.quick_mask || doc.timeline ||
               doc.last_applied_comp || doc.last_document_state);
  EXPECT_EQ(doc.text_styles.basic.name, "Basic Paragraph");
  EXPECT_TRUE(doc.measurement.scale.is_default());
  EXPECT_EQ(doc.measurement.active_count_group, 0u);
  EXPECT_EQ(doc.file_encoding, FileEncoding{});
}

TEST(DocumentRecord, DocumentsAndLayersNeverShareIdsAcrossThreads) {
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::vector<std::uint64_t>> drawn(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          Document doc = new_doc();
          doc.layers.push_back(Layer::raster("L", kRgba));
          drawn[t].push_back(doc.id.value);
          drawn[t].push_back(doc.layers[0].duplicate().id.value);
          drawn[t].push_back(doc.layers[0].id.value);
        }
      });
  }
  std::set<std::uint64_t> all;
  for (const auto& d : drawn) all.insert(d.begin(), d.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach * 3));
}

TEST(DocumentRecord, EqualityComparesPixelsAndBlocksByContent) {
  Document a = new_doc();
  a.layers.push_back(Layer::raster("L", kRgba));
  Document b = a;
  EXPECT_EQ(a, b);
  b.icc_profile = ByteBlock{std::make_shared<const std::vector<std::uint8_t>>(3, 1)};
  a.icc_profile = ByteBlock{std::make_shared<const std::vector<std::uint8_t>>(3, 1)};
  EXPECT_EQ(a, b);  // separate blocks, same bytes
  auto& surface = std::get<Raster>(b.layers[0].content).surface;
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  surface.write_pixel(3, 4, red);
  EXPECT_NE(a, b);
}

TEST(DocumentRenumber, FreshIdsAndEveryReferenceFollows) {
  Document doc = new_doc();
  doc.layers.push_back(Layer::raster("A", kRgba));
  SmartObject smart;
  smart.contents_id = {42};
  smart.source = SmartLinked{"x.psd"};
  Group group;
  group.children.push_back(Layer::new_("S1", smart));
  group.children.push_back(Layer::new_("S2", smart));  // same contents
  smart.contents_id = {43};
  group.children.push_back(Layer::new_("S3", smart));
  doc.layers.push_back(Layer::new_("G", std::move(group)));
  doc.layers[0].psd_id = 12;
  doc.layers[0].link_group = 3;

  const LayerId a = doc.layers[0].id, s2 = doc.layers[1].children()->at(1).id;
  const LayerId missing{0};
  comps::LayerComp comp;
  comp.states.push_back({.layer = a, .visible = true, .position = {}, .appearance = {}});
  comp.states.push_back({.layer = missing, .visible = true, .position = {}, .appearance = {}});
  doc.layer_comps.push_back(comp);
  doc.last_document_state = comp;
  slices::Slice slice;
  slice.layer = s2;
  doc.slices.list.push_back(slice);
  variables::VariableDef def;
  def.layer = a;
  doc.variables.defs.push_back(def);

  const Document before = doc;
  const std::uint64_t floor = next_id();
  doc.renumber_ids();

  EXPECT_GT(doc.id.value, floor);
  std::set<LayerId> fresh;
  for (const WalkEntry& entry : doc.walk()) {
    EXPECT_GT(entry.layer->id.value, doc.id.value) << entry.layer->name;
    fresh.insert(entry.layer->id);
  }
  EXPECT_EQ(fresh.size(), 5u);
  const std::vector<Layer>& kids = *doc.layers[1].children();
  const auto contents = [&](std::size_t i) { return std::get<SmartObject>(kids[i].content).contents_id; };
  EXPECT_EQ(contents(0), contents(1));  // still shared
  EXPECT_NE(contents(0), contents(2));
  EXPECT_GT(contents(0).value, floor);
  EXPECT_GT(contents(2).value, floor);

  const LayerId new_a = doc.layers[0].id, new_s2 = kids[1].id;
  EXPECT_EQ(doc.layer_comps[0].states[0].layer, new_a);
  EXPECT_EQ(doc.layer_comps[0].states[1].layer, missing);  // not in the tree: left alone
  EXPECT_EQ(doc.last_document_state->states[0].layer, new_a);
  EXPECT_EQ(doc.slices.list[0].layer, new_s2);
  EXPECT_EQ(doc.variables.defs[0].layer, new_a);
  // Only ids change.
  EXPECT_EQ(doc.layers[0].psd_id, 12u);
  EXPECT_EQ(doc.layers[0].link_group, 3u);
  EXPECT_EQ(doc.layers[0].name, before.layers[0].name);
}

TEST(DocumentHistory, RecordsUndoesAndRedoesARealDocument) {
  using History = marblewick_ops::History<Document>;
  auto opened = std::make_shared<Document>(new_doc());
  opened->layers.push_back(Layer::raster("Background", kRgba));
  History history(*opened);
  ASSERT_TRUE(history.target.active);
  EXPECT_EQ(*history.target.active, opened->layers[0].id);

  std::shared_ptr<const Document> current = opened;
  auto edited = std::make_shared<Document>(*current);
  const LayerId added = edited->insert_above(std::nullopt, Layer::raster("Layer 1", kRgba));
  history.record("New Layer", current, {});
  current = edited;

  auto back = history.undo(current);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->document, opened);
  EXPECT_EQ(back->document->layer(added), nullptr);
  current = back->document;

  auto again = history.redo(current);
  ASSERT_TRUE(again);
  EXPECT_NE(again->document->layer(added), nullptr);
  EXPECT_EQ(again->document->layer_count(), 2u);
}

}  // namespace
}  // namespace marblewick_doc
