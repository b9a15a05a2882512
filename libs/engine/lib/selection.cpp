#include "libs/engine/lib/selection.hpp"

#include "libs/engine/channel_cmds/targeting.hpp"

#include <algorithm>
#include <set>

namespace marblewick_engine {

namespace {

std::set<LayerId> all_layers(const Document& doc) {
  std::set<LayerId> ids;
  for (const auto& entry : doc.walk()) ids.insert(entry.layer->id);
  return ids;
}

bool contains(const std::vector<LayerId>& list, LayerId id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

void fix_selection(DocState& state) {
  if (!state.active_layer) {
    state.selected.clear();
    return;
  }
  const LayerId active = *state.active_layer;
  if (contains(state.selected, active)) {
    const std::set<LayerId> present = all_layers(*state.doc);
    std::vector<LayerId> kept;
    for (LayerId id : state.selected) {
      if (present.contains(id) && !contains(kept, id)) kept.push_back(id);
    }
    state.selected = std::move(kept);
  }
  if (!contains(state.selected, active)) state.selected = {active};
  if (state.anchor && !contains(state.selected, *state.anchor)) state.anchor = active;
}

void restore_target(DocState& state, marblewick_ops::HistoryTarget<Document> target) {
  const Document& doc = *state.doc;
  if (target.active && doc.layer(*target.active) != nullptr) {
    state.active_layer = target.active;
    state.selected = std::move(target.selected);
  } else if (!target.active && target.selected.empty()) {
    state.active_layer.reset();
    state.selected.clear();
    state.anchor.reset();
    channel_cmds::fix_view(state);
    return;
  } else if (!(state.active_layer && doc.layer(*state.active_layer) != nullptr)) {
    state.active_layer = doc.layers.empty() ? std::nullopt
                                            : std::optional<LayerId>(doc.layers.back().id);
  }
  fix_selection(state);
  channel_cmds::fix_view(state);
}

std::expected<LayerId, std::string> active_layer_of(const Session& session) {
  const DocState* state = session.active_doc();
  if (state == nullptr) return std::unexpected("no document open");
  if (!state->active_layer || state->doc->layer(*state->active_layer) == nullptr) {
    return std::unexpected("no active layer");
  }
  return *state->active_layer;
}

std::vector<LayerId> DocState::selected_layers() const {
  if (!active_layer) return {};
  const bool listed = contains(selected, *active_layer);
  std::vector<LayerId> out;
  for (const auto& entry : doc->walk()) {
    const LayerId id = entry.layer->id;
    const bool wanted = listed ? contains(selected, id) : id == *active_layer;
    if (wanted && !contains(out, id)) out.push_back(id);
  }
  return out;
}

void DocState::bump_for_target_change() {
  const bool clean = !dirty();
  ++revision;
  if (clean) saved_revision = revision;
  damage = marblewick_geom::Rect{};
}

std::expected<void, EngineError> Session::select_layer(LayerId layer) {
  DocState* state = active_doc();
  if (state == nullptr) return std::unexpected(EngineError::no_document());
  if (state->doc->layer(layer) == nullptr) return std::unexpected(EngineError::no_such_layer(layer));
  state->active_layer = layer;
  state->selected = {layer};
  state->anchor = layer;
  channel_cmds::fix_view(*state);
  state->bump_for_target_change();
  return {};
}

std::expected<void, EngineError> Session::restore_layer_selection(std::optional<LayerId> active,
                                                                  std::vector<LayerId> selected,
                                                                  std::optional<LayerId> anchor) {
  DocState* state = active_doc();
  if (state == nullptr) return std::unexpected(EngineError::no_document());
  if (active && state->doc->layer(*active) == nullptr) {
    return std::unexpected(EngineError::no_such_layer(*active));
  }
  state->active_layer = active;
  state->selected = std::move(selected);
  state->anchor = active && anchor ? anchor : std::nullopt;
  fix_selection(*state);
  channel_cmds::fix_view(*state);
  state->bump_for_target_change();
  return {};
}

namespace jobs {

LayerSelection selection_of(const DocState& state) {
  return LayerSelection{state.active_layer, state.anchor, state.selected};
}

void set_selection(const LayerSelection& selection, DocState& state) {
  state.active_layer = selection.active;
  state.anchor = selection.anchor;
  state.selected = selection.selected;
  channel_cmds::fix_view(state);
}

}  // namespace jobs

}  // namespace marblewick_engine
