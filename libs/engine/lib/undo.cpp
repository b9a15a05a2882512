// Undo and redo of the active document: one shared version swapped for
// another, the layer target stored with it restored, the damage worked out.

#include "libs/engine/layer_multi_cmds/step_damage.hpp"
#include "libs/engine/lib/selection.hpp"
#include "libs/engine/session.hpp"

namespace marblewick_engine {

namespace {

enum class Direction { Back, Forward };

bool job_runs_on(const Session& session, DocId id) {
  for (const jobs::Running& job : session.jobs.running) {
    if (job.document == id) return true;
  }
  return false;
}

bool step(Session& session, Direction direction) {
  DocState* state = session.active_doc();
  if (state == nullptr || job_runs_on(session, state->doc->id)) return false;
  state->coalesce_key.reset();  // a later step never folds into one before the undo
  DocHistory copy = state->history.clone_for_transition();
  std::optional<DocHistory::Version> version =
      direction == Direction::Back ? copy.undo(state->doc) : copy.redo(state->doc);
  if (!version) return false;

  const bool clean = !state->dirty();
  if (direction == Direction::Back && version->document == state->doc) {
    // Only the layer target changed.
    restore_target(*state, std::move(version->target));
    ++state->revision;
    if (clean) state->saved_revision = state->revision;
    state->damage = marblewick_geom::Rect{};
    state->history = std::move(copy);
    return true;
  }
  DocPtr next = version->document;
  if (next->name != state->doc->name) {
    // A Save As is never undone: the document keeps its current name.
    auto renamed = std::make_shared<Document>(*next);
    renamed->name = state->doc->name;
    next = std::move(renamed);
  }
  const std::optional<marblewick_geom::Rect> damage =
      layer_multi_cmds::step_damage(*state->doc, *next);
  const bool selection_only = clean && layer_multi_cmds::selection_only_change(*state->doc, *next);
  state->doc = std::move(next);
  restore_target(*state, std::move(version->target));
  ++state->revision;
  if (selection_only) state->saved_revision = state->revision;
  state->damage = damage;
  state->history = std::move(copy);
  return true;
}

}  // namespace

bool Session::undo() { return step(*this, Direction::Back); }
bool Session::redo() { return step(*this, Direction::Forward); }

void Session::apply_prefs() {
  for (DocState& state : docs) {
    state.history.max_states = prefs::history_state_limit(prefs);
    state.history.max_bytes = prefs::history_byte_budget(prefs);
    state.trim_history();
  }
}

}  // namespace marblewick_engine
