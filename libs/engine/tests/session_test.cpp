#include "libs/engine/session.hpp"

#include "libs/engine/prefs.hpp"
#include "libs/testing/engine/layer_tree.hpp"

#include <gtest/gtest.h>

namespace marblewick_engine {
namespace {

using marblewick_testing::engine::id_of;
using marblewick_testing::engine::layer_tree;

std::vector<DocId> ids(const Session& s) {
  std::vector<DocId> out;
  for (const DocState& d : s.docs) out.push_back(d.doc->id);
  return out;
}

TEST(DocState, StartsAtTheTopLayer) {
  Session s;
  s.add_document(layer_tree("Background[bg] A G{ B }"), "/tmp/a.mwick");
  const DocState& d = *s.active_doc();
  const LayerId g = id_of(*d.doc, "G");
  EXPECT_EQ(d.active_layer, g);
  EXPECT_EQ(d.anchor, g);
  EXPECT_EQ(d.selected, std::vector<LayerId>{g});
  EXPECT_EQ(d.history.entries(), std::vector<std::string>{"Open"});
  EXPECT_EQ(d.path, "/tmp/a.mwick");
  EXPECT_EQ(d.revision, 1u);
  EXPECT_FALSE(d.dirty());
  EXPECT_FALSE(d.damage.has_value());

  s.add_document(layer_tree(""), std::nullopt);
  EXPECT_FALSE(s.active_doc()->active_layer.has_value());
  EXPECT_TRUE(s.active_doc()->selected.empty());
}

TEST(Session, AddGivesFreshIdsOnClash) {
  Session s;
  const Document doc = layer_tree("A");
  s.add_document(doc, std::nullopt);
  s.add_document(doc, std::nullopt);
  s.add_document(doc, std::nullopt);
  const std::vector<DocId> open = ids(s);
  EXPECT_EQ(open[0], doc.id);
  EXPECT_NE(open[1], open[0]);
  EXPECT_NE(open[2], open[0]);
  EXPECT_NE(open[2], open[1]);
  // Layer ids are renumbered too, so no two open documents share one.
  EXPECT_NE(s.docs[1].doc->layers[0].id, s.docs[0].doc->layers[0].id);
  EXPECT_NE(s.docs[2].doc->layers[0].id, s.docs[1].doc->layers[0].id);
  EXPECT_EQ(s.active, 2u);
}

TEST(Session, HistoryLimitsFromPreferences) {
  Session s;
  s.prefs.performance.history_states = 0;
  s.prefs.performance.memory_usage_mb = 300;
  s.add_document(layer_tree("A"), std::nullopt);
  EXPECT_EQ(s.active_doc()->history.max_states, 1u);
  EXPECT_EQ(s.active_doc()->history.max_bytes, 300u * 1024 * 1024);
}

TEST(Preferences, MemoryDefault) {
  EXPECT_EQ(prefs::Preferences::memory_usage_mb_for(0), 256u);
  EXPECT_EQ(prefs::Preferences::memory_usage_mb_for(16ull << 30), 11468u);
  EXPECT_EQ(prefs::Preferences::memory_usage_mb_for(std::uint64_t{1} << 62), 1'048'576u);
  prefs::Preferences p;
  p.performance.memory_usage_mb = UINT64_MAX;
  EXPECT_EQ(prefs::history_byte_budget(p), UINT64_MAX);
}

TEST(Session, SetActiveSwapsColourPairs) {
  Session s;
  s.add_document(layer_tree("A"), std::nullopt);
  s.add_document(layer_tree("A"), std::nullopt);
  s.add_document(layer_tree("A"), std::nullopt);
  EXPECT_FALSE(s.set_active(3));
  EXPECT_EQ(s.active, 2u);

  s.docs[0].channel_view.target = channel_cmds::ChannelTarget::layer_mask();
  s.docs[1].channel_view.target = channel_cmds::ChannelTarget::layer_mask();
  s.tools.foreground = {0.2f, 0.2f, 0.2f, 1};
  ASSERT_TRUE(s.set_active(0));
  EXPECT_TRUE(s.tools.mask_colors);
  EXPECT_EQ(s.tools.foreground, (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(s.tools.background, (Rgba{0, 0, 0, 1}));
  ASSERT_TRUE(s.set_active(1));  // mask to mask: no swap
  EXPECT_EQ(s.tools.foreground, (Rgba{1, 1, 1, 1}));
  ASSERT_TRUE(s.set_active(2));
  EXPECT_FALSE(s.tools.mask_colors);
  EXPECT_EQ(s.tools.foreground, (Rgba{0.2f, 0.2f, 0.2f, 1}));
}

TEST(Session, MoveKeepsTheActiveDocument) {
  Session s;
  for (int i = 0; i < 3; ++i) s.add_document(layer_tree("A"), std::nullopt);
  const std::vector<DocId> before = ids(s);
  ASSERT_TRUE(s.set_active(0));
  EXPECT_EQ(s.move_document(0, 5), 2u);
  EXPECT_EQ(ids(s), (std::vector<DocId>{before[1], before[2], before[0]}));
  EXPECT_EQ(s.active, 2u);
  EXPECT_EQ(s.move_document(0, 1), 1u);
  EXPECT_EQ(ids(s), (std::vector<DocId>{before[2], before[1], before[0]}));
  EXPECT_EQ(s.active, 2u);
  EXPECT_EQ(s.move_document(3, 0), std::nullopt);
}

TEST(Session, CloseFixesActive) {
  const struct {
    std::size_t open, active, closed;
    std::optional<std::size_t> after;
  } cases[] = {
      {1, 0, 0, std::nullopt},
      {3, 2, 2, 1},  // the active last one: the new last one
      {3, 2, 0, 1},  // before the active one: shifts down
      {3, 0, 2, 0},  // after it: stays
      {3, 1, 1, 1},  // the active middle one: the next one moves in
  };
  for (const auto& c : cases) {
    Session s;
    for (std::size_t i = 0; i < c.open; ++i) s.add_document(layer_tree("A"), std::nullopt);
    const std::vector<DocId> before = ids(s);
    ASSERT_TRUE(s.set_active(c.active));
    const std::optional<DocState> removed = s.close(c.closed);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->doc->id, before[c.closed]);
    EXPECT_EQ(s.active, c.after) << c.open << " " << c.active << " " << c.closed;
    EXPECT_FALSE(s.close(9).has_value());
  }
}

}  // namespace
}  // namespace marblewick_engine
