// The read-back check before undo and redo install a version, in a
// temporary scratch session whose block files can be damaged.

#include <gtest/gtest.h>

#include <memory>

#include "libs/ops/history.hpp"
#include "libs/ops/history_impl.hpp"
#include "libs/ops/tests/scratch_session.hpp"
#include "libs/ops/tests/test_document.hpp"
#include "zelvo/zelvo-scratch/integrations/marblewick_ops.hpp"
#include "zelvo/zelvo-scratch/scratch.hpp"

namespace marblewick_ops {
namespace {

using namespace ops_testing;
using H = History<TestDocument>;

// `current` holds tiles (0, 0) and (1, 0); `target`, an earlier version,
// shares (0, 0) and has its own (1, 0), which gets damaged on disk.
struct OpsVerify : ScratchSession {
  void SetUp() override {
    ScratchSession::SetUp();
    auto doc = std::make_shared<TestDocument>();
    doc->layers = {10};
    doc->surfaces = {grey_surface()};
    fill_noise(doc->surfaces[0], {0, 0}, 1);
    fill_noise(doc->surfaces[0], {1, 0}, 2);
    target = doc;
    auto next = std::make_shared<TestDocument>(*doc);
    fill_noise(next->surfaces[0], {1, 0}, 3);
    current = next;
    page_everything_out();
    (void)zelvo_scratch::take_error();
  }

  DocPtr target;
  DocPtr current;
};

TEST_F(OpsVerify, ReadsBackOnlyWhatTheSwitchBringsIntoUse) {
  ASSERT_TRUE(manager().paged.load());
  const std::uint64_t page_ins = manager().counters.page_ins.load();
  EXPECT_TRUE(zv_scratch::verify(*target, *current));
  EXPECT_EQ(manager().counters.page_ins.load(), page_ins);  // checked, not brought back

  damage(target->surfaces[0], {1, 0});
  EXPECT_FALSE(zv_scratch::verify(*target, *current));
  EXPECT_TRUE(zelvo_scratch::take_error().has_value());  // the reason stays with the manager
  EXPECT_TRUE(zv_scratch::verify(*target, *target));     // nothing new to bring in
  EXPECT_TRUE(zv_scratch::verify(*current, *target));    // the damaged tile is not needed

  // Until some block has left plain memory the check reads nothing.
  const bool paged = manager().paged.exchange(false);
  EXPECT_TRUE(zv_scratch::verify(*target, *current));
  manager().paged = paged;
}

TEST_F(OpsVerify, UndoAndRedoRefuseAnUnreadableVersionAndChangeNothing) {
  H history(*target);
  history.max_bytes = 100 * kTile;
  history.record("Fill", target, {});
  EXPECT_EQ(history.trim_with(*current, {}), 0u);  // count mode; builds the counts
  ASSERT_TRUE(history.tiles.has_value());
  damage(target->surfaces[0], {1, 0});

  const auto before = counts_of(*history.tiles);
  H copy = history.clone_for_transition();
  EXPECT_FALSE(copy.undo(current).has_value());
  EXPECT_FALSE(history.undo(current).has_value());
  EXPECT_EQ(history.entries(), (std::vector<std::string>{"Open", "Fill"}));
  EXPECT_EQ(history.current_id, 1u);
  EXPECT_TRUE(history.redo_labels().empty());
  EXPECT_EQ(counts_of(*history.tiles), before);

  // The damaged version as the next redo: the undo to an intact version
  // passes, the redo back is refused.
  H other(*current);
  other.record("Edit", current, {});  // as if `target` came after `current`
  auto back = other.undo(target);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->document, current);
  EXPECT_FALSE(other.redo(current).has_value());
  EXPECT_EQ(other.redo_labels(), std::vector<std::string>{"Edit"});
  EXPECT_EQ(other.entries(), std::vector<std::string>{"Open"});
  EXPECT_EQ(other.current_id, 0u);
}

}  // namespace
}  // namespace marblewick_ops
