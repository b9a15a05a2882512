// Undo history: recording, undo and redo, the step limit, Clear History,
// purging, the History Brush source, saving and restoring retained states,
// and trimming by bytes; trimming by step count while a scratch
// configuration is applied.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "libs/ops/history.hpp"
#include "libs/ops/history_impl.hpp"
#include "libs/ops/tests/scratch_session.hpp"
#include "libs/ops/tests/test_document.hpp"

template class marblewick_ops::History<marblewick_ops::ops_testing::TestDocument>;

namespace marblewick_ops {
namespace {

using namespace ops_testing;
using H = History<TestDocument>;
using Target = H::Target;
using Strings = std::vector<std::string>;

DocPtr plain_doc(std::uint64_t id = 1, std::vector<std::uint64_t> layers = {10, 11}) {
  auto doc = std::make_shared<TestDocument>();
  doc->id = id;
  doc->layers = std::move(layers);
  doc->surfaces.push_back(grey_surface());
  return doc;
}

Target target_of(std::uint64_t layer) { return Target{layer, {layer}}; }

// A history and the document versions it went through: versions[0] is the
// opened document, versions[i] the one after the i-th recorded edit, each
// edit writing a tile of its own.
struct Session {
  explicit Session(DocPtr opened) : history(*opened), current(opened) {
    versions.push_back(opened);
  }

  void edit(const std::string& label, Target target = {}) {
    const std::uint8_t n = static_cast<std::uint8_t>(versions.size());
    auto next = edited(*current, 0, TileCoord{n, 0}, n);
    history.record(label, current, std::move(target));
    current = next;
    versions.push_back(next);
  }
  bool undo() {
    auto got = history.undo(current);
    if (got) current = got->document;
    return got.has_value();
  }
  bool redo() {
    auto got = history.redo(current);
    if (got) current = got->document;
    return got.has_value();
  }

  H history;
  DocPtr current;
  std::vector<DocPtr> versions;
};

TEST(OpsHistory, FreshHistoryHasOneOpenRow) {
  const auto doc = plain_doc(1, {10, 11, 12});
  H h(*doc);
  EXPECT_EQ(h.entries(), Strings{"Open"});
  EXPECT_TRUE(h.redo_labels().empty());
  EXPECT_EQ(h.brush_source(), std::optional<std::size_t>(0));
  EXPECT_EQ(h.target, target_of(12));  // the topmost layer, active and selected
  EXPECT_EQ(h.current_id, 0u);
  EXPECT_EQ(h.next_id, 1u);
  EXPECT_EQ(h.max_states, 50u);
  EXPECT_EQ(h.max_bytes, 0u);
  EXPECT_FALSE(h.undo(doc).has_value());
  EXPECT_FALSE(h.redo(doc).has_value());
  EXPECT_EQ(h.entries(), Strings{"Open"});

  const H empty(*plain_doc(1, {}));
  EXPECT_EQ(empty.target, Target{});
}

TEST(OpsHistory, UndoAndRedoMoveStatesWithTheirLabelsAndTargets) {
  Session s(plain_doc());
  s.edit("Brush", target_of(10));
  s.edit("Fill", target_of(11));
  EXPECT_EQ(s.history.entries(), (Strings{"Open", "Brush", "Fill"}));
  EXPECT_EQ(s.history.current_id, 2u);
  EXPECT_EQ(s.history.next_id, 3u);

  auto back = s.history.undo(s.current);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->document, s.versions[1]);
  EXPECT_EQ(back->target, target_of(10));
  s.current = back->document;
  EXPECT_EQ(s.history.entries(), (Strings{"Open", "Brush"}));
  EXPECT_EQ(s.history.redo_labels(), Strings{"Fill"});
  EXPECT_EQ(s.history.current_id, 1u);

  ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.current, s.versions[0]);
  EXPECT_EQ(s.history.entries(), Strings{"Open"});
  EXPECT_EQ(s.history.redo_labels(), (Strings{"Brush", "Fill"}));
  EXPECT_EQ(s.history.target, target_of(11));  // the opened document's topmost layer
  EXPECT_FALSE(s.undo());

  auto forward = s.history.redo(s.current);
  ASSERT_TRUE(forward.has_value());
  EXPECT_EQ(forward->document, s.versions[1]);
  EXPECT_EQ(forward->target, target_of(10));
  s.current = forward->document;
  ASSERT_TRUE(s.redo());
  EXPECT_EQ(s.current, s.versions[2]);
  EXPECT_EQ(s.history.target, target_of(11));
  EXPECT_EQ(s.history.entries(), (Strings{"Open", "Brush", "Fill"}));
  EXPECT_EQ(s.history.current_id, 2u);
  EXPECT_FALSE(s.redo());

  s.history.set_current_label("Place Embedded");
  EXPECT_EQ(s.history.entries().back(), "Place Embedded");
}

TEST(OpsHistory, RecordAfterUndoDropsTheRedoList) {
  Session s(plain_doc());
  s.edit("A");
  s.edit("B");
  ASSERT_TRUE(s.undo());
  s.edit("C");
  EXPECT_EQ(s.history.entries(), (Strings{"Open", "A", "C"}));
  EXPECT_TRUE(s.history.redo_labels().empty());
  EXPECT_EQ(s.history.current_id, 3u);  // ids are never reused
}

TEST(OpsHistory, StepLimitDropsTheOldestButSparesTheBrushSource) {
  struct Case {
    std::size_t max_states;
    std::optional<std::uint64_t> source;  // Open is state 0, B state 1
    Strings entries;
    std::optional<std::size_t> source_after;
  };
  const Case cases[] = {
      {3, std::nullopt, {"B", "C", "D", "E"}, 0},
      {3, 0, {"Open", "C", "D", "E"}, 0},  // the second oldest goes instead
      {2, 0, {"Open", "D", "E"}, 0},
      {3, 1, {"B", "C", "D", "E"}, 0},  // B, the source, is now the oldest
      {1, 0, {"D", "E"}, std::nullopt},  // below 2 the source goes like any other
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "max " << c.max_states);
    Session s(plain_doc());
    s.history.max_states = c.max_states;
    s.history.brush_source_id = c.source;
    s.edit("B");
    s.edit("C");
    s.edit("D");
    s.edit("E");
    EXPECT_EQ(s.history.entries(), c.entries);
    EXPECT_EQ(s.history.brush_source(), c.source_after);
  }
}

TEST(OpsHistory, BrushSourceRows) {
  Session s(plain_doc());
  s.edit("A");
  s.edit("B");
  s.edit("C");
  ASSERT_TRUE(s.undo());
  ASSERT_TRUE(s.undo());
  // Rows: Open 0, A 1 (current), B 2, C 3.
  struct Case {
    std::uint64_t id;
    std::optional<std::size_t> row;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{99, std::nullopt}}) {
    s.history.brush_source_id = c.id;
    EXPECT_EQ(s.history.brush_source(), c.row) << c.id;
  }
  s.history.brush_source_id.reset();
  EXPECT_EQ(s.history.brush_source(), std::optional<std::size_t>(0));
}

TEST(OpsHistory, ClearHistoryIsUndoneByOneUndoAndMadePermanentByARecord) {
  Session empty(plain_doc());
  EXPECT_FALSE(empty.history.clear_states());
  EXPECT_EQ(empty.history.cleared, nullptr);

  Session s(plain_doc());
  s.edit("A");
  s.edit("B");
  ASSERT_TRUE(s.undo());
  s.history.brush_source_id = 0;
  ASSERT_TRUE(s.history.clear_states());
  EXPECT_EQ(s.history.entries(), Strings{"A"});
  EXPECT_TRUE(s.history.redo_labels().empty());
  EXPECT_FALSE(s.history.brush_source_id.has_value());
  EXPECT_FALSE(s.history.redo(s.current).has_value());  // nothing to redo after a clear

  const DocPtr before = s.current;
  auto back = s.history.undo(s.current);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->document, before);  // the document stays; the rows come back
  EXPECT_EQ(back->target, s.history.target);
  EXPECT_EQ(s.history.entries(), (Strings{"Open", "A"}));
  EXPECT_EQ(s.history.redo_labels(), Strings{"B"});
  EXPECT_EQ(s.history.brush_source_id, std::optional<std::uint64_t>(0));

  ASSERT_TRUE(s.history.clear_states());
  s.edit("C");
  EXPECT_EQ(s.history.cleared, nullptr);
  EXPECT_EQ(s.history.entries(), (Strings{"A", "C"}));
  ASSERT_TRUE(s.undo());
  EXPECT_FALSE(s.undo());  // the cleared states are gone for good
}

TEST(OpsHistory, PurgeLast) {
  Session empty(plain_doc());
  EXPECT_FALSE(empty.history.purge_last());

  Session s(plain_doc());
  s.edit("A", target_of(10));
  s.edit("B", target_of(11));
  ASSERT_TRUE(s.history.clear_states());
  EXPECT_TRUE(s.history.purge_last());  // releases the holder
  EXPECT_EQ(s.history.cleared, nullptr);
  EXPECT_FALSE(s.history.undo(s.current).has_value());

  Session t(plain_doc());
  t.edit("A");
  t.edit("B");
  t.edit("C", target_of(10));
  ASSERT_TRUE(t.undo());
  ASSERT_TRUE(t.history.purge_last());  // the redo list and the newest undo state go
  EXPECT_EQ(t.history.entries(), (Strings{"Open", "B"}));  // "B" now follows "Open"
  EXPECT_TRUE(t.history.redo_labels().empty());
  EXPECT_EQ(t.history.current_id, 2u);
  auto back = t.history.undo(t.current);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->document, t.versions[0]);
}

TEST(OpsHistory, ClearReleasesEverythingButTheCurrentState) {
  Session s(plain_doc());
  s.edit("A");
  s.edit("B");
  ASSERT_TRUE(s.undo());
  s.history.brush_source_id = 0;
  s.history.tiles.emplace();
  s.history.clear();
  EXPECT_EQ(s.history.entries(), Strings{"A"});
  EXPECT_TRUE(s.history.redo_labels().empty());
  EXPECT_FALSE(s.history.brush_source_id.has_value());
  EXPECT_FALSE(s.history.tiles.has_value());
  EXPECT_EQ(s.history.current_id, 1u);
  EXPECT_EQ(s.history.next_id, 3u);
}

TEST(OpsHistory, CloneForTransitionSharesDocumentsAndDropsCounts) {
  Session s(plain_doc());
  s.edit("A");
  s.edit("B");
  ASSERT_TRUE(s.undo());
  s.history.max_states = 7;
  s.history.max_bytes = 12345;
  s.history.brush_source_id = 2;
  s.history.tiles.emplace();
  s.history.tiles->add(*s.current);

  H copy = s.history.clone_for_transition();
  EXPECT_FALSE(copy.tiles.has_value());
  EXPECT_EQ(copy.entries(), s.history.entries());
  EXPECT_EQ(copy.redo_labels(), s.history.redo_labels());
  EXPECT_EQ(copy.undo_states[0].document, s.history.undo_states[0].document);
  EXPECT_EQ(copy.redo_states[0].document, s.history.redo_states[0].document);
  EXPECT_EQ(copy.max_states, 7u);
  EXPECT_EQ(copy.max_bytes, 12345u);
  EXPECT_EQ(copy.brush_source_id, std::optional<std::uint64_t>(2));
  EXPECT_EQ(copy.current_id, s.history.current_id);
  EXPECT_EQ(copy.next_id, s.history.next_id);

  ASSERT_TRUE(copy.undo(s.current).has_value());  // the original does not move
  EXPECT_EQ(s.history.entries(), (Strings{"Open", "A"}));

  ASSERT_TRUE(s.history.clear_states());
  H cleared = s.history.clone_for_transition();
  ASSERT_NE(cleared.cleared, nullptr);
  EXPECT_NE(cleared.cleared.get(), s.history.cleared.get());  // a copy of its own
  ASSERT_TRUE(cleared.undo(s.current).has_value());
  EXPECT_EQ(cleared.entries(), (Strings{"Open", "A"}));
  EXPECT_NE(s.history.cleared, nullptr);
}

// ---- Retained states ----

TEST(OpsHistory, RetainedStatesRoundTrip) {
  Session s(plain_doc());
  s.edit("A", target_of(10));
  s.edit("B", target_of(11));
  s.edit("C", target_of(10));
  ASSERT_TRUE(s.undo());
  const auto saved = s.history.retained_states(s.current);
  ASSERT_EQ(saved.states.size(), 4u);
  EXPECT_EQ(saved.cursor, 2u);
  EXPECT_TRUE(saved.starts_at_open);
  std::vector<std::uint64_t> ids;
  for (const auto& st : saved.states) ids.push_back(st.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{0, 1, 2, 3}));
  EXPECT_EQ(saved.states[2].document, s.current);

  H restored(*s.versions[0]);
  restored.max_states = 2;  // not applied by a restore
  restored.brush_source_id = 5;
  auto got = restored.restore_retained_states(saved.states, saved.cursor);
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->document, s.current);
  EXPECT_EQ(got->target, s.history.target);
  EXPECT_EQ(restored.entries(), s.history.entries());
  EXPECT_EQ(restored.redo_labels(), s.history.redo_labels());
  EXPECT_EQ(restored.current_id, s.history.current_id);
  EXPECT_EQ(restored.next_id, 4u);  // one more than the largest restored id
  EXPECT_FALSE(restored.brush_source_id.has_value());
  EXPECT_EQ(restored.undo_states.size(), 2u);

  auto forward = restored.redo(got->document);
  ASSERT_TRUE(forward.has_value());
  EXPECT_EQ(forward->document, s.versions[3]);

  // After trimming the opening state away, the list no longer starts at it.
  s.history.max_states = 1;
  s.edit("D");
  EXPECT_FALSE(s.history.retained_states(s.current).starts_at_open);
}

TEST(OpsHistory, RestoreRefusalsLeaveTheHistoryUnchanged) {
  const auto doc = plain_doc(7, {10, 11});
  const auto other_doc = plain_doc(8, {10, 11});
  using State = H::State;
  const auto state = [&](std::uint64_t id, DocPtr d = nullptr, Target t = {}) {
    return State{std::move(t), "s" + std::to_string(id), d ? d : doc, id};
  };
  const auto many = [&](std::size_t count) {
    std::vector<State> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(state(i));
    return out;
  };

  struct Case {
    const char* name;
    std::vector<State> states;
    std::size_t cursor;
    const char* error;  // null: accepted
  };
  const std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {"no states", {}, 0, H::kBadCount},
      {"cursor at the count", many(3), 3, H::kBadCount},
      {"1,002 states", many(1002), 0, H::kBadCount},
      {"1,001 states", many(1001), 1000, nullptr},
      {"repeated id", {state(1), state(2), state(1)}, 0, H::kBadStates},
      {"largest id", {state(1), state(kMax)}, 0, H::kBadStates},
      {"another document", {state(1), state(2, other_doc)}, 0, H::kBadStates},
      {"another document at the cursor", {state(1), state(2, other_doc)}, 1, H::kBadStates},
      {"missing active layer", {state(1), state(2, doc, Target{12, {}})}, 0, H::kMissingLayer},
      {"missing selected layer", {state(1, doc, Target{10, {11, 13}})}, 0, H::kMissingLayer},
      {"layers that exist", {state(1, doc, Target{10, {10, 11}}), state(4)}, 1, nullptr},
      // The first failure in list order decides.
      {"missing layer before a repeat", {state(1, doc, Target{99, {}}), state(1)}, 0,
       H::kMissingLayer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(plain_doc(7, {10, 11}));
    s.edit("A");
    ASSERT_TRUE(s.undo());
    const auto entries = s.history.entries();
    const auto redo = s.history.redo_labels();
    auto got = s.history.restore_retained_states(c.states, c.cursor);
    if (c.error == nullptr) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(s.history.undo_states.size(), c.cursor);
      EXPECT_EQ(s.history.redo_states.size(), c.states.size() - c.cursor - 1);
      continue;
    }
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.error);
    EXPECT_EQ(s.history.entries(), entries);
    EXPECT_EQ(s.history.redo_labels(), redo);
    EXPECT_EQ(s.history.current_id, 0u);
    EXPECT_EQ(s.history.next_id, 2u);
  }
}

// ---- Trimming by bytes ----

// The counts of the states in use, built afresh.
tiles::Tiles fresh_counts(const H& h) {
  tiles::Tiles counts;
  const auto& undo = h.cleared ? h.cleared->undo_states : h.undo_states;
  const auto& redo = h.cleared ? h.cleared->redo_states : h.redo_states;
  for (const auto& st : undo) counts.add(*st.document);
  for (const auto& st : redo) counts.add(*st.document);
  return counts;
}

// Versions that each hold one tile of their own beside one tile they all
// share: the opened document holds B and U0, version i holds B and Ui.
struct ByteSession : Session {
  ByteSession() : Session(opened()) {}
  static DocPtr opened() {
    auto doc = std::make_shared<TestDocument>();
    doc->layers = {10};
    doc->surfaces.push_back(grey_surface());
    paint(doc->surfaces[0], {0, 0}, 1);  // U0, replaced by every edit
    paint(doc->surfaces[0], {5, 5}, 2);  // B, shared by every version
    return doc;
  }
  void edit_unique(const std::string& name) {
    const std::uint8_t n = static_cast<std::uint8_t>(versions.size());
    auto next = edited(*current, 0, TileCoord{0, 0}, static_cast<std::uint8_t>(n + 10));
    history.record(name, current, {});
    current = next;
    versions.push_back(next);
  }
};

TEST(OpsHistory, ByteTrimmingKeepsTheNewestStatesThatFit) {
  struct Case {
    const char* name;
    std::uint64_t budget;
    bool source_open;  // the opened state is the Brush source
    bool snapshot;     // a snapshot holding one more tile of its own
    bool redo;         // one step undone before trimming
    Strings entries;
    std::size_t released;
  };
  const Case cases[] = {
      {"no budget", 0, false, false, false, {"Open", "A", "B", "C", "D"}, 0},
      {"everything fits", 6 * kTile, false, false, false, {"Open", "A", "B", "C", "D"}, 0},
      {"two fit", 4 * kTile, false, false, false, {"B", "C", "D"}, 2},
      {"one fits", 3 * kTile, false, false, false, {"C", "D"}, 3},
      {"source stays", 4 * kTile, true, false, false, {"Open", "C", "D"}, 2},
      {"snapshot takes room", 4 * kTile, false, true, false, {"C", "D"}, 3},
      {"budget below the current document", kTile, true, false, true, {"Open", "B", "C"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteSession s;
    s.history.max_bytes = c.budget;
    if (c.source_open) s.history.brush_source_id = 0;
    s.edit_unique("A");
    s.edit_unique("B");
    s.edit_unique("C");
    s.edit_unique("D");
    if (c.redo) {
      ASSERT_TRUE(s.undo());
    }
    std::vector<DocPtr> others;
    if (c.snapshot) others.push_back(edited(*s.current, 0, {9, 9}, 3));
    EXPECT_EQ(s.history.trim_with(*s.current, others), c.released);
    EXPECT_EQ(s.history.entries(), c.entries);
    EXPECT_EQ(s.history.redo_labels().size(), c.redo ? 1u : 0u);  // redo states never go
    ASSERT_TRUE(s.history.tiles.has_value() || c.budget == 0);
    if (s.history.tiles) {
      EXPECT_EQ(counts_of(*s.history.tiles), counts_of(fresh_counts(s.history)));
    }
  }
}

// The counts follow every step once built, as if rebuilt from the lists.
TEST(OpsHistory, CountsStayExactThroughEveryStep) {
  ByteSession s;
  s.history.max_bytes = 1000 * kTile;
  s.history.max_states = 4;
  const auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(s.history.tiles.has_value());
    const tiles::Tiles expected = fresh_counts(s.history);
    EXPECT_EQ(counts_of(*s.history.tiles), counts_of(expected));
    EXPECT_TRUE(s.history.tiles->total() == expected.total());
  };
  s.edit_unique("A");
  s.edit_unique("B");
  EXPECT_EQ(s.history.trim_with(*s.current, {}), 0u);  // builds the counts
  check("built");
  s.edit_unique("C");
  check("record");
  s.edit_unique("D");
  s.edit_unique("E");
  check("record over the step limit");
  ASSERT_TRUE(s.undo());
  ASSERT_TRUE(s.undo());
  check("undo");
  ASSERT_TRUE(s.redo());
  check("redo");
  s.history.clear_redo();
  check("clear_redo");
  ASSERT_TRUE(s.history.purge_last());
  check("purge_last");
  s.history.max_bytes = 3 * kTile;
  EXPECT_GT(s.history.trim_with(*s.current, {}), 0u);
  check("byte trimming");
  EXPECT_EQ(s.history.pixel_bytes(*s.current),
            s.history.clone_for_transition().pixel_bytes(*s.current));  // without counts

  s.history.max_bytes = 0;  // a record without a budget drops the counts
  s.edit_unique("F");
  EXPECT_FALSE(s.history.tiles.has_value());
}

// ---- Trimming by count (scratch manager active) ----

using OpsHistoryScratch = ScratchSession;

TEST_F(OpsHistoryScratch, CountTrimmingTakesOldestUndoThenFarthestRedo) {
  struct Case {
    const char* name;
    std::size_t max_states;
    std::optional<std::uint64_t> source;  // state ids: Open 0, A 1, B 2, C 3, D 4
    int undos;                            // steps undone after recording A to D
    Strings entries;
    Strings redo;
    std::size_t removed;
    bool source_kept;
  };
  const Case cases[] = {
      {"oldest first", 2, std::nullopt, 1, {"B", "C"}, {"D"}, 2, false},
      {"source spared", 2, 0, 1, {"Open", "C"}, {"D"}, 2, true},
      {"limit 1 takes the source", 1, 0, 1, {"C"}, {"D"}, 3, false},
      {"limit 0 acts as 1", 0, std::nullopt, 1, {"C"}, {"D"}, 3, false},
      {"only the source is left to undo", 2, 0, 3, {"Open", "A"}, {"B"}, 2, true},
      {"farthest redo is the source", 2, 4, 3, {"A"}, {"B", "D"}, 2, true},
      {"within the limit", 5, std::nullopt, 1, {"Open", "A", "B", "C"}, {"D"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(plain_doc());
    s.history.max_bytes = kTile;  // no part in this mode
    s.history.max_states = 50;
    for (const char* label : {"A", "B", "C", "D"}) s.edit(label);
    for (int i = 0; i < c.undos; ++i) ASSERT_TRUE(s.undo());
    s.history.max_states = c.max_states;
    s.history.brush_source_id = c.source;
    EXPECT_EQ(s.history.trim_with(*s.current, {}), c.removed);
    EXPECT_EQ(s.history.entries(), c.entries);
    EXPECT_EQ(s.history.redo_labels(), c.redo);
    EXPECT_EQ(s.history.brush_source_id.has_value(), c.source_kept);
    ASSERT_TRUE(s.history.tiles.has_value());  // rebuilt for the states left
    EXPECT_EQ(counts_of(*s.history.tiles), counts_of(fresh_counts(s.history)));
  }
}

TEST_F(OpsHistoryScratch, TilesOnlyHistoryHoldsArePagedFirst) {
  // Every version rewrites tile (0, 0) and shares tile (1, 0).
  auto opened = std::make_shared<TestDocument>(*plain_doc());
  paint(opened->surfaces[0], {0, 0}, 1);
  paint(opened->surfaces[0], {1, 0}, 1);
  const DocPtr v0 = opened;
  const DocPtr v1 = edited(*v0, 0, {0, 0}, 2);
  const DocPtr v2 = edited(*v1, 0, {0, 0}, 3);
  H h(*v0);
  h.record("A", v0, {});
  h.record("B", v1, {});
  const auto class_of = [](const DocPtr& doc, TileCoord pos) {
    return (*doc->surfaces[0].tile(pos))->block().paging_class();
  };
  ASSERT_EQ(class_of(v1, {0, 0}), 2);

  const std::vector<DocPtr> snapshots{v0};  // keeps the opened version's tiles in use
  EXPECT_EQ(h.trim_with(*v2, snapshots), 0u);
  EXPECT_EQ(class_of(v1, {0, 0}), 0);  // only history holds it
  EXPECT_EQ(class_of(v0, {0, 0}), 2);
  EXPECT_EQ(class_of(v2, {0, 0}), 2);
  EXPECT_EQ(class_of(v2, {1, 0}), 2);
}

}  // namespace
}  // namespace marblewick_ops
