#pragma once
// The undo history of one open document. It records whole document
// versions: each edit hands it the shared document as it was before the
// edit, and undo and redo hand back a whole earlier or later version for the
// owner to install. Versions are cheap because documents are immutable once
// published and share copy-on-write tiles, so a recorded version costs only
// the tiles it alone still holds.
//
// The history never holds the current document: its owner does and passes
// it in. Callers use it in this order:
//   - after an edit: record(), then trim_with() with the document's History
//     snapshots as the other documents;
//   - for undo and redo: clone_for_transition(), undo() or redo() on the
//     copy, and the copy replaces the history only when a document came
//     back, so a refused step leaves the history untouched.
//
// History panel rows, numbered from 0: the undo states oldest first, the
// current state, then the redo states from the next redo outwards.
//
// Doc is any HistoryDocument (document.hpp). The member definitions are in
// history_impl.hpp: include it in the one .cpp that instantiates the
// history for a document type (`template class marblewick_ops::History<D>;`).
//
// A history belongs to the thread that owns the session; it takes no locks.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libs/ops/document.hpp"
#include "libs/ops/tiles.hpp"

namespace marblewick_ops {

template <class Doc>
using LayerIdOf = typename DocumentTraits<Doc>::LayerId;

// The layer target of one state.
template <HistoryDocument Doc>
struct HistoryTarget {
  std::optional<LayerIdOf<Doc>> active;  // none when the document had no active layer
  std::vector<LayerIdOf<Doc>> selected;

  friend bool operator==(const HistoryTarget&, const HistoryTarget&) = default;
};

// One recorded state; copies share the document.
template <HistoryDocument Doc>
struct HistoryState {
  HistoryTarget<Doc> target;
  std::string label;  // its History panel row, e.g. "Open" or a command's label
  std::shared_ptr<const Doc> document;
  std::uint64_t id = 0;  // unique within the history
};

// What undo, redo and a restore hand back: the version to install and the
// layer target that goes with it.
template <HistoryDocument Doc>
struct HistoryVersion {
  std::shared_ptr<const Doc> document;
  HistoryTarget<Doc> target;
};

// The lists that Clear History puts aside, so that one undo can bring them
// back.
template <HistoryDocument Doc>
struct Cleared {
  std::optional<std::uint64_t> brush_source_id;
  std::deque<HistoryState<Doc>> undo_states;
  std::vector<HistoryState<Doc>> redo_states;
};

// The states saved with a document's editable history.
template <HistoryDocument Doc>
struct RetainedStates {
  std::vector<HistoryState<Doc>> states;  // in row order, the current state included
  std::size_t cursor = 0;                 // the current state's row
  bool starts_at_open = false;            // the first state is the one a new history begins with
};

template <HistoryDocument Doc>
class History {
 public:
  using State = HistoryState<Doc>;
  using Target = HistoryTarget<Doc>;
  using Version = HistoryVersion<Doc>;
  using DocPtr = std::shared_ptr<const Doc>;
  using Counts = tiles::Tiles;

  // Refusals of restore_retained_states.
  static constexpr const char* kBadCount = "invalid history state count or cursor";
  static constexpr const char* kBadStates =
      "history contains duplicate state ids or mismatched documents";
  static constexpr const char* kMissingLayer = "history target refers to a missing layer";

  // The history of a document just opened or created: one row, "Open", with
  // the topmost layer of the root list as active and only selected layer.
  explicit History(const Doc& document);

  History(History&&) noexcept = default;
  History& operator=(History&&) noexcept = default;
  // Copies go through clone_for_transition.
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // Records an edit: `before` (the version current before it) becomes the
  // newest undo state under the current label and target; `label` and
  // `target` become the current state's. Drops the redo list and any Clear
  // History holder, then applies the step limit, keeping the Brush source
  // state while the limit allows two states or more.
  void record(std::string label, DocPtr before, Target target);
  // Renames the current (newest) state, for a command that refines its
  // step's name after recording it.
  void set_current_label(std::string text) { label = std::move(text); }

  // The version to install, or none when there is nowhere to go or, while
  // the scratch manager is active, when a tile of that version cannot be
  // read back; the history is then unchanged. Undo right after Clear
  // History brings the cleared states back and returns `current` itself.
  std::optional<Version> undo(const DocPtr& current);
  std::optional<Version> redo(const DocPtr& current);

  // The labels of the undo states oldest first, then the current label.
  std::vector<std::string> entries() const;
  // The labels of the redo states, the next redo first.
  std::vector<std::string> redo_labels() const;
  // The History Brush source's row: 0 when none is set, none when the
  // source state no longer exists.
  std::optional<std::size_t> brush_source() const;

  void clear_redo();
  // Folds the newest step away (nudges, transform finishing, Purge): drops
  // the redo list, then releases the Clear History holder or, without one,
  // the newest undo state. False when there was nothing to release.
  bool purge_last();
  // Purge Histories: releases every state, the counts, the holder and the
  // Brush source; the current label, target and ids stay.
  void clear();
  // Clear History: moves both lists and the Brush source into a holder
  // that the next undo brings back and the next record discards. False,
  // changing nothing, when both lists are empty.
  bool clear_states();

  // Releases states over the limits; the number released. While the scratch
  // manager is active: over the step limit, and the blocks of tiles held
  // only by history go first when paging. Otherwise: undo states whose
  // tiles do not fit the byte budget beside those of `current`, `others`
  // and the redo states (never the newest undo state or the Brush source).
  std::size_t trim_with(const Doc& current, std::span<const DocPtr> others);

  // Every row with its state, for saving the editable history.
  RetainedStates<Doc> retained_states(const DocPtr& current) const;
  // Takes saved rows back (the current state at `cursor`) and gives the
  // version to install; on an error text the history is unchanged. The
  // step limit and byte budget are not applied.
  std::expected<Version, std::string> restore_retained_states(std::span<const State> states,
                                                              std::size_t cursor);

  // A copy sharing every document, holder included, without tile counts.
  History clone_for_transition() const;

  // Byte figures, each tile counted once, saturating at the largest u64.
  // The states are the holder's while one exists.
  //   pixel_bytes: the current document and every state;
  //   extra_bytes: what only `others` hold beyond those;
  //   unique_bytes_besides: what only the states hold beyond `current`
  //   and `others` (what Purge would free).
  std::uint64_t pixel_bytes(const Doc& current) const;
  std::uint64_t extra_bytes(const Doc& current, std::span<const DocPtr> others) const;
  std::uint64_t unique_bytes_besides(const Doc& current, std::span<const DocPtr> others) const;

  // ---- State ----
  // Plain members: the owner removes single states itself (deleting a
  // History panel state, taking back a frame or transform step) and then
  // applies tiles::Tiles::remove to the removed state's document.
  //
  // Invariants: ids are unique among the states and current_id, and
  // next_id is above all of them; while `cleared` holds a holder both own
  // lists are empty; `tiles`, when present, counts exactly the documents of
  // the states in use (the holder's while one exists).

  std::deque<State> undo_states;  // oldest first; back() is where undo goes
  std::vector<State> redo_states;  // back() is where redo goes
  std::string label = "Open";
  Target target;
  std::uint64_t current_id = 0;
  std::uint64_t next_id = 1;
  std::size_t max_states = 50;  // step limit
  std::uint64_t max_bytes = 0;  // byte budget; 0: none (and no counts)
  // The state chosen as the History Brush source, the current one included;
  // none when no row is (the owner keeps a snapshot choice itself).
  std::optional<std::uint64_t> brush_source_id;
  // Built lazily by trim_with, kept up to date by the steps, dropped when
  // the lists change wholesale.
  std::optional<Counts> tiles;
  std::unique_ptr<Cleared<Doc>> cleared;

 private:
  History() = default;

  // The lists that counts and trimming work on: the holder's while one
  // exists, else the own ones, with the Brush source that goes with them.
  struct InUse {
    std::deque<State>& undo;
    std::vector<State>& redo;
    std::optional<std::uint64_t>& source;
  };
  InUse in_use();
  const std::deque<State>& undo_in_use() const;
  const std::vector<State>& redo_in_use() const;

  Counts build_counts() const;
  std::size_t trim_by_count(const Doc& current, std::span<const DocPtr> others);
  std::size_t trim_by_bytes(const Doc& current, std::span<const DocPtr> others);
};

}  // namespace marblewick_ops
