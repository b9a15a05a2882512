#pragma once
// Member definitions of History (history.hpp). Include only from the .cpp
// that instantiates History for a document type.

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "libs/ops/history.hpp"
#include "libs/ops/tile_bytes.hpp"
#include "zelvo/zelvo-scratch/integrations/marblewick_ops.hpp"

namespace marblewick_ops {

template <HistoryDocument Doc>
History<Doc>::History(const Doc& document) {
  if (auto top = DocumentTraits<Doc>::top_layer(document)) {
    target.selected.push_back(*top);
    target.active = std::move(top);
  }
}

template <HistoryDocument Doc>
typename History<Doc>::InUse History<Doc>::in_use() {
  if (cleared) return {cleared->undo_states, cleared->redo_states, cleared->brush_source_id};
  return {undo_states, redo_states, brush_source_id};
}

template <HistoryDocument Doc>
const std::deque<typename History<Doc>::State>& History<Doc>::undo_in_use() const {
  return cleared ? cleared->undo_states : undo_states;
}

template <HistoryDocument Doc>
const std::vector<typename History<Doc>::State>& History<Doc>::redo_in_use() const {
  return cleared ? cleared->redo_states : redo_states;
}

template <HistoryDocument Doc>
typename History<Doc>::Counts History<Doc>::build_counts() const {
  Counts counts;
  for (const State& s : undo_in_use()) counts.add(*s.document);
  for (const State& s : redo_in_use()) counts.add(*s.document);
  return counts;
}

// ---- Steps ----

template <HistoryDocument Doc>
void History<Doc>::record(std::string new_label, DocPtr before, Target new_target) {
  if (max_bytes == 0) tiles.reset();
  if (cleared) {
    cleared.reset();  // the clear becomes permanent
    tiles.reset();
  } else if (tiles) {
    tiles->add(*before);
  }

  undo_states.push_back(State{std::move(target), std::move(label), std::move(before), current_id});
  label = std::move(new_label);
  target = std::move(new_target);
  current_id = next_id++;

  clear_redo();

  while (undo_states.size() > max_states) {
    // The Brush source state outlives the oldest-first rule while the limit
    // leaves room for another state beside it.
    const bool keep_oldest = max_states >= 2 && brush_source_id &&
                             undo_states.front().id == *brush_source_id;
    const auto victim = undo_states.begin() + (keep_oldest ? 1 : 0);
    if (tiles) tiles->remove(*victim->document);
    undo_states.erase(victim);
  }
}

template <HistoryDocument Doc>
std::optional<typename History<Doc>::Version> History<Doc>::undo(const DocPtr& current) {
  if (auto holder = std::move(cleared)) {
    // Undoing Clear History: the cleared lists come back, the document stays.
    undo_states = std::move(holder->undo_states);
    redo_states = std::move(holder->redo_states);
    brush_source_id = holder->brush_source_id;
    tiles.reset();
    return Version{current, target};
  }
  if (undo_states.empty()) return std::nullopt;
  if (zv_scratch::manager_active() &&
      !zv_scratch::verify(*undo_states.back().document, *current)) {
    return std::nullopt;
  }

  State s = std::move(undo_states.back());
  undo_states.pop_back();
  if (tiles) {
    tiles->remove(*s.document);
    tiles->add(*current);
  }
  redo_states.push_back(State{std::move(target), std::move(label), current, current_id});
  target = s.target;
  label = std::move(s.label);
  current_id = s.id;
  return Version{std::move(s.document), std::move(s.target)};
}

template <HistoryDocument Doc>
std::optional<typename History<Doc>::Version> History<Doc>::redo(const DocPtr& current) {
  if (redo_states.empty()) return std::nullopt;
  if (zv_scratch::manager_active() &&
      !zv_scratch::verify(*redo_states.back().document, *current)) {
    return std::nullopt;
  }

  State s = std::move(redo_states.back());
  redo_states.pop_back();
  if (tiles) {
    tiles->remove(*s.document);
    tiles->add(*current);
  }
  // No step limit here: redo only moves states between the lists.
  undo_states.push_back(State{std::move(target), std::move(label), current, current_id});
  target = s.target;
  label = std::move(s.label);
  current_id = s.id;
  return Version{std::move(s.document), std::move(s.target)};
}

// ---- Rows ----

template <HistoryDocument Doc>
std::vector<std::string> History<Doc>::entries() const {
  std::vector<std::string> out;
  out.reserve(undo_states.size() + 1);
  for (const State& s : undo_states) out.push_back(s.label);
  out.push_back(label);
  return out;
}

template <HistoryDocument Doc>
std::vector<std::string> History<Doc>::redo_labels() const {
  std::vector<std::string> out;
  out.reserve(redo_states.size());
  for (auto it = redo_states.rbegin(); it != redo_states.rend(); ++it) out.push_back(it->label);
  return out;
}

template <HistoryDocument Doc>
std::optional<std::size_t> History<Doc>::brush_source() const {
  if (!brush_source_id) return 0;
  const std::uint64_t id = *brush_source_id;
  if (id == current_id) return undo_states.size();
  for (std::size_t i = 0; i < undo_states.size(); ++i) {
    if (undo_states[i].id == id) return i;
  }
  for (std::size_t d = 0; d < redo_states.size(); ++d) {
    if (redo_states[redo_states.size() - 1 - d].id == id) return undo_states.size() + 1 + d;
  }
  return std::nullopt;
}

// ---- Releasing states ----

template <HistoryDocument Doc>
void History<Doc>::clear_redo() {
  if (tiles) {
    for (const State& s : redo_states) tiles->remove(*s.document);
  }
  redo_states.clear();
}

template <HistoryDocument Doc>
bool History<Doc>::purge_last() {
  clear_redo();
  if (cleared) {
    cleared.reset();
    tiles.reset();
    return true;
  }
  if (undo_states.empty()) return false;
  if (tiles) tiles->remove(*undo_states.back().document);
  undo_states.pop_back();
  return true;
}

template <HistoryDocument Doc>
void History<Doc>::clear() {
  undo_states.clear();
  redo_states.clear();
  tiles.reset();
  cleared.reset();
  brush_source_id.reset();
}

template <HistoryDocument Doc>
bool History<Doc>::clear_states() {
  if (undo_states.empty() && redo_states.empty()) return false;
  auto holder = std::make_unique<Cleared<Doc>>();
  holder->brush_source_id = std::exchange(brush_source_id, std::nullopt);
  holder->undo_states = std::exchange(undo_states, {});
  holder->redo_states = std::exchange(redo_states, {});
  cleared = std::move(holder);
  tiles.reset();
  return true;
}

// ---- Trimming ----

template <HistoryDocument Doc>
std::size_t History<Doc>::trim_with(const Doc& current, std::span<const DocPtr> others) {
  return zv_scratch::manager_active() ? trim_by_count(current, others)
                                      : trim_by_bytes(current, others);
}

template <HistoryDocument Doc>
std::size_t History<Doc>::trim_by_count(const Doc& current, std::span<const DocPtr> others) {
  InUse lists = in_use();
  const std::size_t limit = std::max<std::size_t>(max_states, 1);
  const auto is_source = [&](const State& s) { return lists.source && s.id == *lists.source; };

  std::size_t removed = 0;
  while (lists.undo.size() + lists.redo.size() > limit) {
    // Oldest undo state first, then the farthest redo state; below a limit
    // of 2 the Brush source state goes like any other.
    std::optional<State> taken;
    const bool spare_source = max_states >= 2;
    if (!lists.undo.empty() && !(spare_source && is_source(lists.undo.front()))) {
      taken = std::move(lists.undo.front());
      lists.undo.pop_front();
    } else if (lists.undo.size() >= 2) {
      taken = std::move(lists.undo[1]);
      lists.undo.erase(lists.undo.begin() + 1);
    } else if (!lists.redo.empty() && !(spare_source && is_source(lists.redo.front()))) {
      taken = std::move(lists.redo.front());
      lists.redo.erase(lists.redo.begin());
    } else if (lists.redo.size() >= 2) {
      taken = std::move(lists.redo[1]);
      lists.redo.erase(lists.redo.begin() + 1);
    } else {
      break;
    }
    if (is_source(*taken)) lists.source.reset();
    ++removed;
  }
  if (removed > 0) tiles.reset();

  IdentitySet in_use_ids;
  zv_scratch::tile_ids(current, in_use_ids);
  for (const DocPtr& other : others) zv_scratch::tile_ids(*other, in_use_ids);
  if (!tiles) tiles = build_counts();
  zv_scratch::mark_history_only(*tiles, in_use_ids);
  return removed;
}

template <HistoryDocument Doc>
std::size_t History<Doc>::trim_by_bytes(const Doc& current, std::span<const DocPtr> others) {
  InUse lists = in_use();
  if (max_bytes == 0 || lists.undo.size() <= 1) return 0;

  std::uint64_t allowance = max_bytes;
  if (!others.empty()) {
    IdentitySet seen;
    (void)tile_bytes(current, seen);
    std::uint64_t held_by_others = 0;
    for (const DocPtr& other : others) {
      held_by_others = saturating_add(held_by_others, tile_bytes(*other, seen));
    }
    allowance = max_bytes > held_by_others ? max_bytes - held_by_others : 0;
  }

  if (!tiles) tiles = build_counts();
  if (tiles->total() <= allowance && tiles->bytes_with(current) <= allowance) return 0;

  // What must stay, each tile once: the current document, the others, the
  // redo states and the Brush source state.
  const auto is_source = [&](const State& s) { return lists.source && s.id == *lists.source; };
  IdentitySet seen;
  std::uint64_t sum = tile_bytes(current, seen);
  for (const DocPtr& other : others) sum = saturating_add(sum, tile_bytes(*other, seen));
  for (auto it = lists.redo.rbegin(); it != lists.redo.rend(); ++it) {
    sum = saturating_add(sum, tile_bytes(*it->document, seen));
  }
  for (const State& s : lists.undo) {
    if (is_source(s)) sum = saturating_add(sum, tile_bytes(*s.document, seen));
  }

  // Newest first, the undo states that still fit; the first one walked
  // always stays. Everything from the first misfit back is dropped.
  std::size_t keep_from = 0;  // undo states at positions >= keep_from stay
  bool first = true;
  for (std::size_t i = lists.undo.size(); i-- > 0;) {
    const State& s = lists.undo[i];
    if (is_source(s)) continue;
    sum = saturating_add(sum, tile_bytes(*s.document, seen));
    if (!first && sum > max_bytes) {
      keep_from = i + 1;
      break;
    }
    first = false;
  }

  std::deque<State> kept;
  std::size_t released = 0;
  for (std::size_t i = 0; i < lists.undo.size(); ++i) {
    State& s = lists.undo[i];
    if (i >= keep_from || is_source(s)) {
      kept.push_back(std::move(s));
    } else {
      tiles->remove(*s.document);
      ++released;
    }
  }
  lists.undo = std::move(kept);
  return released;
}

// ---- Saving and restoring ----

template <HistoryDocument Doc>
RetainedStates<Doc> History<Doc>::retained_states(const DocPtr& current) const {
  RetainedStates<Doc> out;
  out.states.reserve(undo_states.size() + 1 + redo_states.size());
  out.states.assign(undo_states.begin(), undo_states.end());
  out.states.push_back(State{target, label, current, current_id});
  out.states.insert(out.states.end(), redo_states.rbegin(), redo_states.rend());
  out.cursor = undo_states.size();
  out.starts_at_open = !out.states.empty() && out.states.front().id == 0;
  return out;
}

template <HistoryDocument Doc>
std::expected<typename History<Doc>::Version, std::string> History<Doc>::restore_retained_states(
    std::span<const State> states, std::size_t cursor) {
  constexpr std::size_t kMaxStates = 1001;
  if (cursor >= states.size() || states.size() > kMaxStates) {
    return std::unexpected(std::string(kBadCount));
  }

  using Traits = DocumentTraits<Doc>;
  const auto doc_id = Traits::id(*states[cursor].document);
  std::unordered_set<std::uint64_t> ids;
  std::uint64_t largest = 0;
  for (const State& s : states) {
    if (s.id == std::numeric_limits<std::uint64_t>::max() || !ids.insert(s.id).second ||
        !(Traits::id(*s.document) == doc_id)) {
      return std::unexpected(std::string(kBadStates));
    }
    const auto missing = [&](const LayerIdOf<Doc>& layer) {
      return !Traits::has_layer(*s.document, layer);
    };
    if ((s.target.active && missing(*s.target.active)) ||
        std::ranges::any_of(s.target.selected, missing)) {
      return std::unexpected(std::string(kMissingLayer));
    }
    largest = std::max(largest, s.id);
  }

  undo_states.assign(states.begin(), states.begin() + static_cast<std::ptrdiff_t>(cursor));
  redo_states.assign(states.rbegin(),
                     states.rbegin() + static_cast<std::ptrdiff_t>(states.size() - cursor - 1));
  const State& now = states[cursor];
  label = now.label;
  target = now.target;
  current_id = now.id;
  next_id = largest + 1;
  cleared.reset();
  tiles.reset();
  brush_source_id.reset();
  return Version{now.document, now.target};
}

template <HistoryDocument Doc>
History<Doc> History<Doc>::clone_for_transition() const {
  History copy;
  copy.undo_states = undo_states;
  copy.redo_states = redo_states;
  copy.label = label;
  copy.target = target;
  copy.current_id = current_id;
  copy.next_id = next_id;
  copy.max_states = max_states;
  copy.max_bytes = max_bytes;
  copy.brush_source_id = brush_source_id;
  if (cleared) copy.cleared = std::make_unique<Cleared<Doc>>(*cleared);
  return copy;
}

// ---- Byte figures ----

template <HistoryDocument Doc>
std::uint64_t History<Doc>::pixel_bytes(const Doc& current) const {
  if (tiles) return saturate_u64(tiles->bytes_with(current));
  IdentitySet seen;
  std::uint64_t sum = tile_bytes(current, seen);
  for (const State& s : undo_in_use()) sum = saturating_add(sum, tile_bytes(*s.document, seen));
  for (const State& s : redo_in_use()) sum = saturating_add(sum, tile_bytes(*s.document, seen));
  return sum;
}

template <HistoryDocument Doc>
std::uint64_t History<Doc>::extra_bytes(const Doc& current, std::span<const DocPtr> others) const {
  if (others.empty()) return 0;
  IdentitySet seen;
  (void)tile_bytes(current, seen);
  for (const State& s : undo_in_use()) (void)tile_bytes(*s.document, seen);
  for (const State& s : redo_in_use()) (void)tile_bytes(*s.document, seen);
  std::uint64_t sum = 0;
  for (const DocPtr& other : others) sum = saturating_add(sum, tile_bytes(*other, seen));
  return sum;
}

template <HistoryDocument Doc>
std::uint64_t History<Doc>::unique_bytes_besides(const Doc& current,
                                                 std::span<const DocPtr> others) const {
  IdentitySet seen;
  (void)tile_bytes(current, seen);
  for (const DocPtr& other : others) (void)tile_bytes(*other, seen);
  std::uint64_t sum = 0;
  for (const State& s : undo_in_use()) sum = saturating_add(sum, tile_bytes(*s.document, seen));
  for (const State& s : redo_in_use()) sum = saturating_add(sum, tile_bytes(*s.document, seen));
  return sum;
}

}  // namespace marblewick_ops
