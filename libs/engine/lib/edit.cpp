// The edit step: a command's change of a private copy of the active
// document becomes its new version and one labelled history state.

#include "libs/doc/naming_language.hpp"
#include "libs/engine/channel_cmds/targeting.hpp"
#include "libs/engine/dispatch_hooks.hpp"
#include "libs/engine/doc_path.hpp"
#include "libs/engine/jobs/command_context.hpp"
#include "libs/engine/layer_multi_cmds/step_damage.hpp"
#include "libs/engine/lib/selection.hpp"
#include "libs/engine/session.hpp"

#include <cmath>
#include <limits>

namespace marblewick_engine {

namespace {

// Maps the samplers through a canvas change and drops those that left the
// canvas; the number dropped.
std::uint64_t update_samplers(DocState& state, const std::optional<symmetry_cmds::Affine>& change,
                              bool size_changed) {
  if (change) {
    const auto& m = *change;
    for (auto& p : state.samplers) {
      p = {m[0] * p[0] + m[2] * p[1] + m[4], m[1] * p[0] + m[3] * p[1] + m[5]};
    }
  }
  if (!change && !size_changed) return 0;
  const std::int64_t w = state.doc->width;
  const std::int64_t h = state.doc->height;
  auto inside = [](double v, std::int64_t limit) {
    const double f = std::floor(v);
    if (!(f >= std::numeric_limits<std::int32_t>::min() &&
          f <= std::numeric_limits<std::int32_t>::max())) {
      return false;  // not a 32-bit integer: outside
    }
    const auto i = static_cast<std::int64_t>(f);
    return i >= 0 && i < limit;
  };
  const std::size_t before = state.samplers.size();
  std::erase_if(state.samplers,
                [&](const std::array<double, 2>& p) { return !inside(p[0], w) || !inside(p[1], h); });
  return before - state.samplers.size();
}

// The steps after the new version exists, shared by commands and jobs.
struct Install {
  Session& session;
  DocState& state;
  DocPtr before;
  LayerTarget kept;
  std::optional<symmetry_cmds::Affine> sampler_geometry;
  std::optional<symmetry_cmds::Affine> symmetry_geometry;

  void run(std::string_view label, std::shared_ptr<Document> working,
           std::optional<LayerId> active) {
    // Damage and the selection-only test, before the new version replaces
    // the old.
    std::optional<marblewick_geom::Rect> damage =
        layer_multi_cmds::step_damage(*before, *working);
    const bool selection_only =
        !state.dirty() && layer_multi_cmds::selection_only_change(*before, *working);
    const bool size_changed = before->width != working->width || before->height != working->height;

    state.doc = std::move(working);
    state.active_layer = active;
    fix_selection(state);
    channel_cmds::fix_view(state);
    const std::uint64_t dropped = update_samplers(state, sampler_geometry, size_changed);
    if (symmetry_geometry && state.symmetry) state.symmetry = state.symmetry->transform(*symmetry_geometry);

    const std::optional<std::string> key = session.coalesce_key;
    const bool coalesce = key && state.coalesce_key == key &&
                          (!state.history.undo_states.empty() || state.history.cleared != nullptr);
    const marblewick_ops::HistoryTarget<Document> now{state.active_layer, state.selected};
    if (coalesce) {
      state.history.target = now;
    } else {
      state.history.target = {kept.active, kept.selected};
      state.history.record(std::string(label), std::move(before), now);
      state.trim_history();
    }
    state.coalesce_key = key;
    ++state.revision;
    if (selection_only) state.saved_revision = state.revision;
    state.damage = damage;
    session.samplers_dropped += dropped;
    if (!damage || !damage->is_empty()) hooks::document_changed(session, state.doc->id);
  }
};

}  // namespace

std::expected<void, EngineError> Session::edit_impl(
    std::string_view label,
    marblewick_base::FunctionRef<std::expected<void, EngineError>(EditCtx&)> edit) {
  marblewick_doc::layer_names::Saved language;
  marblewick_doc::layer_names::set_unless_pinned(prefs.interface_language);
  auto hook_scope = jobs::render_authorization().scoped(command_hook ? command_hook
                                                                     : jobs::render_authorization().get());
  DocState* state = active_doc();
  auto path_scope = doc_path::scope(state ? state->path : std::nullopt);
  std::optional<symmetry_cmds::Affine> sampler_geometry = std::exchange(pending_sampler_geometry, {});
  std::optional<symmetry_cmds::Affine> symmetry_geometry =
      std::exchange(pending_symmetry_geometry, {});
  const std::optional<std::uint32_t> restriction = color_restriction;
  if (state == nullptr) return std::unexpected(EngineError::no_document());

  DocPtr before = state->doc;
  LayerTarget kept = state->target();
  auto working = std::make_shared<Document>(*before);
  std::optional<LayerId> active = state->active_layer;
  EditCtx ctx{*working, active};
  if (auto done = edit(ctx); !done) return done;
  if (auto error = hooks::ice_reconcile(*this, *working)) return std::unexpected(std::move(*error));
  if (restriction && active) channel_cmds::restrict_to_color(*before, *working, *active, *restriction);

  Install{*this, *state, std::move(before), std::move(kept), sampler_geometry, symmetry_geometry}
      .run(label, std::move(working), active);
  return {};
}

std::expected<void, EngineError> Session::edit_ready(std::string_view label, DocId doc,
                                                     ReadyVersion version) {
  DocState* state = doc_by_id(doc);
  if (state == nullptr) return std::unexpected(EngineError::no_document());
  std::optional<symmetry_cmds::Affine> sampler_geometry = std::exchange(pending_sampler_geometry, {});
  std::optional<symmetry_cmds::Affine> symmetry_geometry =
      std::exchange(pending_symmetry_geometry, {});
  auto working = std::make_shared<Document>(*version.doc);
  if (auto error = hooks::ice_reconcile(*this, *working)) return std::unexpected(std::move(*error));
  DocPtr before = state->doc;
  if (color_restriction && version.active_layer) {
    channel_cmds::restrict_to_color(*before, *working, *version.active_layer, *color_restriction);
  }
  LayerTarget kept = state->target();
  Install{*this, *state, std::move(before), std::move(kept), sampler_geometry, symmetry_geometry}
      .run(label, std::move(working), version.active_layer);
  return {};
}

}  // namespace marblewick_engine
