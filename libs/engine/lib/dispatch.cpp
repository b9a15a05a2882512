// Command dispatch: the one road from a command id and its parameters to
// its run function and the upkeep after it.

#include "libs/base/json/free_value_json.hpp"
#include "libs/base/panic.hpp"
#include "libs/compose/layer_bounds.hpp"
#include "libs/doc/naming_language.hpp"
#include "libs/engine/automation.hpp"
#include "libs/engine/channel_cmds/routing.hpp"
#include "libs/engine/channel_cmds/targeting.hpp"
#include "libs/engine/commands/param_check.hpp"
#include "libs/engine/commands/readers.hpp"
#include "libs/engine/commands/registry.hpp"
#include "libs/engine/dispatch_hooks.hpp"
#include "libs/engine/doc_path.hpp"
#include "libs/engine/jobs/command_context.hpp"
#include "libs/engine/lib/hidden_target.hpp"
#include "libs/engine/lib/selection.hpp"
#include "libs/engine/session.hpp"
#include "zelvo/zelvo-scratch/scratch.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace marblewick_engine {

namespace {

using nlohmann::json;
using commands::CommandSpec;

bool is_fadeable(std::string_view id) {
  static constexpr std::array<std::string_view, 6> IDS{
      "edit.fill",         "edit.stroke",          "image.autoTone",
      "image.autoColor",   "image.autoContrast",   "edit.contentAwareFill"};
  return id.starts_with("filter.") || id.starts_with("image.adjustments.") ||
         id.starts_with("paint.") || std::find(IDS.begin(), IDS.end(), id) != IDS.end();
}

bool is_mask_target_command(std::string_view id) {
  static constexpr std::array<std::string_view, 7> IDS{
      "edit.fill",           "edit.copy",           "edit.fillHistory",
      "edit.fillForeground", "edit.fillBackground", "edit.fillForegroundPreserve",
      "edit.fillBackgroundPreserve"};
  return id.starts_with("image.adjustments.") || id.starts_with("filter.") ||
         std::find(IDS.begin(), IDS.end(), id) != IDS.end();
}

// The thread's layer-name language from the preference, unless pinned.
void set_language(const Session& session) {
  marblewick_doc::layer_names::set_unless_pinned(session.prefs.interface_language);
}

std::optional<std::string> active_path(const Session& session) {
  const DocState* state = session.active_doc();
  return state ? state->path : std::nullopt;
}

// Puts the per-command context back on every way out of a run function.
struct CommandContextReset {
  Session& session;
  ~CommandContextReset() {
    session.jobs.background = false;
    session.coalesce_key.reset();
    session.color_restriction.reset();
  }
};

std::optional<LayerId> layer_in(const json& params) {
  if (!params.is_object()) return std::nullopt;
  const auto it = params.find("layer");
  if (it == params.end()) return std::nullopt;
  const std::optional<std::uint64_t> n = commands::non_negative(*it);
  return n ? std::optional<LayerId>(LayerId{*n}) : std::nullopt;
}

}  // namespace

DispatchResult Session::dispatch(std::string_view id, json params, bool background) {
  marblewick_doc::layer_names::Saved language;
  set_language(*this);

  const CommandSpec* row = commands::find(id);
  if (row == nullptr) return std::unexpected(EngineError::unknown_command(std::string(id)));
  if (!params.is_null() && !params.is_object()) {
    return std::unexpected(
        EngineError::invalid_params(std::string(id), "params must be a JSON object"));
  }
  if (auto gate = automation::check(*row, params); !gate) {
    return std::unexpected(std::move(gate.error()));
  }
  if (command_hook) {
    auto hook_scope = jobs::render_authorization().scoped(command_hook);
    if (std::optional<CommandResult> answer = command_hook->intercept(id, params)) {
      if (!*answer) return std::unexpected(std::move(answer->error()));
      return DispatchValue(std::move(**answer));
    }
  }
  auto hook_scope = jobs::render_authorization().scoped(command_hook ? command_hook
                                                                     : jobs::render_authorization().get());
  auto path_scope = doc_path::scope(active_path(*this));

  if (id == "file.new") {
    if (auto error = hooks::validate_new_document(params)) return std::unexpected(std::move(*error));
  }
  if (id == "filter.lastFilter") {
    if (std::optional<RecordedCommand> last = hooks::last_filter(*this);
        last && last->id != "filter.lastFilter") {
      return dispatch(last->id, marblewick_base::json::free_value_json(last->params), background);
    }
  }
  if (auto checked = param_check::check(*row, params); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  if (auto error = hooks::validate_filter_params(id, params)) return std::unexpected(std::move(*error));
  if (auto ended = hooks::before_command(*this, id, params)) {
    if (!*ended) return std::unexpected(std::move(ended->error()));
    return DispatchValue(std::move(**ended));
  }
  std::expected<json, EngineError> canonical = admit(id, *row, params);
  if (!canonical) return std::unexpected(std::move(canonical.error()));

  // A layer style command that gives a layer its first effect.
  std::optional<std::pair<DocId, LayerId>> first_effects;
  if (id.starts_with("layer.layerStyle.")) {
    json target_params = params;
    if (id == "layer.layerStyle.transferEffects") {
      const auto to = params.is_object() ? params.find("to") : params.end();
      target_params = json{{"layer", params.is_object() && to != params.end() ? *to : json()}};
    }
    if (auto layer = commands::layer_param(*this, target_params); layer && active_doc()) {
      const marblewick_doc::Layer* found = active_doc()->doc->layer(*layer);
      if (found != nullptr && found->effects.items.empty()) {
        first_effects.emplace(active_doc()->doc->id, *layer);
      }
    }
  }
  const bool expand_new_effects = commands::layer_panel_option(
      marblewick_base::json::free_value_json(prefs.dialogs), "expandNewEffects");

  std::optional<json> result;
  std::optional<EngineError> error;
  std::optional<jobs::Running> started;
  const std::size_t journal_before = journal.size();
  std::optional<std::vector<LayerId>> selected_at_start;
  if (hooks::recording_active(*this) && active_doc()) {
    selected_at_start = active_doc()->selected_layers();
  }
  DocPtr before = active_doc() ? active_doc()->doc : nullptr;
  {
    CommandContextReset reset{*this};
    const auto key = params.is_object() ? params.find("coalesce") : params.end();
    coalesce_key = params.is_object() && key != params.end() && key->is_string()
                       ? std::optional<std::string>(key->get<std::string>())
                       : std::nullopt;
    color_restriction = channel_cmds::color_restriction(*this, id, params);
    jobs.background = background;

    const bool suspend_recording = row->replayable && hooks::action_replayable(id);
    RecordingSlot recording = suspend_recording ? hooks::recording_take(*this) : nullptr;
    struct PutBack {
      Session& session;
      bool active;
      RecordingSlot& slot;
      ~PutBack() {
        if (active) hooks::recording_put_back(session, std::move(slot));
      }
    } put_back{*this, suspend_recording, recording};

    hooks::provenance_begin(*this, id, params);
    try {
      std::expected<json, EngineError> ran = row->run(*this, *canonical);
      if (ran) {
        result.emplace(std::move(*ran));
      } else {
        error.emplace(std::move(ran.error()));
      }
    } catch (const zelvo_scratch::ScratchFailure&) {
      throw;  // reaches the frame, which keeps every document open
    } catch (const marblewick_base::Panic&) {
      error.emplace(EngineError::message(fmt::format(
          "`{}` failed with an internal error (logged); the document is unchanged", id)));
    }
    if (jobs.pending) {
      started.emplace(std::move(*jobs.pending));
      jobs.pending.reset();
    }
  }

  if (error) {
    if (started) started->context.shared()->cancelled.store(true);
    return std::unexpected(explain_missing_layer(std::move(*error)));
  }
  if (started) {
    started->command = std::string(id);
    started->params = marblewick_base::json::make_free_value(params);
    started->replayable = row->replayable;
    started->recorded_layers = selected_at_start;
    const jobs::JobId job = started->id;
    jobs.running.push_back(std::move(*started));
    return DispatchValue(StartedJob{job});
  }
  if (before) add_relayout_damage(before);
  before.reset();
  if (first_effects && active_doc() && active_doc()->doc->id == first_effects->first) {
    DocState& state = *active_doc();
    const marblewick_doc::Layer* layer = state.doc->layer(first_effects->second);
    if (layer != nullptr && !layer->effects.items.empty()) {
      auto& collapsed = state.collapsed_effects;
      const auto it = std::find(collapsed.begin(), collapsed.end(), first_effects->second);
      if (expand_new_effects) {
        if (it != collapsed.end()) collapsed.erase(it);
      } else if (it == collapsed.end()) {
        collapsed.push_back(first_effects->second);
      }
    }
  }
  after_command(id, params, row->replayable, journal_before, selected_at_start);
  hooks::provenance_finish(*this, id, params);
  return DispatchValue(std::move(*result));
}

CommandResult Session::execute(std::string_view id, json params) {
  DispatchResult r = dispatch(id, std::move(params), false);
  if (!r) return std::unexpected(std::move(r.error()));
  if (const auto* job = std::get_if<StartedJob>(&*r)) return wait_job(job->job);
  return std::get<json>(std::move(*r));
}

std::expected<json, EngineError> Session::admit(std::string_view id, const CommandSpec& row,
                                                const json& params) {
  json copy = params;
  for (std::string_view prefix : {"layer.newAdjustmentLayer.", "image.adjustments."}) {
    if (id.starts_with(prefix)) {
      if (!copy.is_object()) copy = json::object();
      copy["__kind"] = std::string(id.substr(prefix.size()));
    }
  }
  copy = channel_cmds::inject_target(*this, id, std::move(copy));

  DocState* state = active_doc();
  const std::optional<LayerId> named = layer_in(copy);
  if (row.params.find("\"layer\":id") != std::string_view::npos && state && named &&
      state->doc->layer(*named) != nullptr) {
    // Test the named layer as if it were active, then put the target back.
    const std::optional<LayerId> was = state->active_layer;
    state->active_layer = named;
    std::optional<std::string> reason = row.enabled ? row.enabled(*this) : std::nullopt;
    state->active_layer = was;
    if (reason) return std::unexpected(EngineError::unavailable(std::string(id), std::move(*reason)));
  } else if (std::optional<std::string> reason = precondition(row, copy)) {
    return std::unexpected(EngineError::unavailable(std::string(id), std::move(*reason)));
  }
  if (std::optional<std::string> conflict = job_conflict(id, row.replayable)) {
    return std::unexpected(EngineError::unavailable(std::string(id), std::move(*conflict)));
  }
  if (std::optional<std::string> refusal = hidden_target::refusal(*this, id, params)) {
    return std::unexpected(EngineError::message(std::move(*refusal)));
  }
  return copy;
}

std::optional<std::string> Session::precondition(const CommandSpec& row,
                                                 const json& params) const {
  const std::string_view id = row.id;
  const DocState* state = active_doc();
  if (id == "layer.new.layerFromBackground" && params.is_object() &&
      params.value("ifPresent", json()) == json(true)) {
    return state ? std::nullopt : std::optional<std::string>("no document open");
  }
  if (id == "layer.hideLayers" || id == "layer.showLayers" || id == "layer.renameLayer") {
    const std::optional<LayerId> named = layer_in(params);
    if (named && state && state->doc->layer(*named) != nullptr) return std::nullopt;
  }
  if (channel_cmds::target_of(params).kind == channel_cmds::CommandTarget::Mask &&
      is_mask_target_command(id)) {
    std::expected<LayerId, std::string> active = active_layer_of(*this);
    if (!active) return active.error();
    if (!state->doc->layer(*active)->mask) return "the active layer has no layer mask";
    return std::nullopt;
  }
  return row.enabled ? row.enabled(*this) : std::nullopt;
}

std::optional<std::string> Session::disabled_reason_with(std::string_view id,
                                                         const json& params) const {
  const CommandSpec* row = commands::find(id);
  if (row == nullptr) return fmt::format("unknown command `{}`", id);
  const json copy = channel_cmds::inject_target(*this, id, params);
  if (std::optional<std::string> reason = precondition(*row, copy)) return reason;
  return job_conflict(id, row->replayable);
}

bool Session::is_enabled_with(std::string_view id, const json& params) const {
  return !disabled_reason_with(id, params).has_value();
}

bool Session::is_enabled(std::string_view id) const { return is_enabled_with(id, json()); }

std::expected<void, EngineError> Session::precheck(std::string_view id, const json& params) {
  const CommandSpec* row = commands::find(id);
  if (row == nullptr) return std::unexpected(EngineError::unknown_command(std::string(id)));
  if (!params.is_null() && !params.is_object()) {
    return std::unexpected(
        EngineError::invalid_params(std::string(id), "params must be a JSON object"));
  }
  if (auto checked = param_check::check(*row, params); !checked) return checked;
  if (auto error = hooks::validate_filter_params(id, params)) return std::unexpected(std::move(*error));
  if (id == "layer.new.layer") {
    if (auto error = hooks::new_layer_precheck(params)) return std::unexpected(std::move(*error));
  }
  if (row->params.find("\"layer\":id") != std::string_view::npos) {
    auto named = commands::explicit_layer(*this, params);
    if (!named) return std::unexpected(std::move(named.error()));
    if (*named) {
      const DocState* state = active_doc();
      if (state == nullptr || state->doc->layer(**named) == nullptr) {
        return std::unexpected(EngineError::invalid_params(
            std::string(id), fmt::format("no layer {}", (*named)->value)));
      }
    }
  }
  auto admitted = admit(id, *row, params);
  if (!admitted) return std::unexpected(std::move(admitted.error()));
  return {};
}

EngineError Session::explain_missing_layer(EngineError error) const {
  if (error.kind() != EngineError::NoSuchLayer) return error;
  const DocState* state = active_doc();
  if (state == nullptr || state->doc->layer(LayerId{error.layer()}) != nullptr) return error;
  return EngineError::no_such_layer_explained(error.layer(), commands::layer_listing(*state->doc));
}

void Session::add_relayout_damage(const DocPtr& before) {
  DocState* state = active_doc();
  if (state == nullptr || state->doc == before || state->doc->id != before->id) return;
  if (!state->damage || state->damage->is_empty()) return;
  const marblewick_geom::Rect extra = marblewick_compose::relayout_damage(*before, *state->doc);
  if (!extra.is_empty()) state->damage = state->damage->union_(extra);
}

void Session::after_command(std::string_view id, const json& params, bool replayable,
                            std::size_t journal_before,
                            const std::optional<std::vector<LayerId>>& selected_at_start) {
  if (DocState* state = active_doc()) {
    auto& view = state->channel_view.mask_view;
    if (view) {
      const marblewick_doc::Layer* layer = state->doc->layer(view->layer);
      if (view->layer != state->active_layer || layer == nullptr || !layer->mask) view.reset();
    }
    if (is_fadeable(id)) hooks::fade_source(*this, id, params);
  }
  hooks::slice_layer_bounds(*this);
  if (id == "file.new") hooks::fire_script_event(*this, "newDocument");
  if (id == "file.close" || id == "file.closeAll" || id == "file.closeOthers") {
    hooks::fire_script_event(*this, "closeDocument");
  }
  hooks::sync_preset_store(*this);

  if (!replayable) return;
  if (hooks::action_replayable(id) && journal.size() > journal_before) {
    journal.resize(journal_before);  // nested commands leave no entries
  }
  if (hooks::coalesce_journal(*this, id, params)) return;
  json recorded = params;
  if (hooks::recording_active(*this)) {
    if (id == "layerComp.apply") {
      recorded = hooks::recorded_apply(*this, params);
    } else {
      recorded = hooks::recorded_step(*this, id, params, selected_at_start);
    }
  }
  journal.push_back(JournalEntry{std::string(id), marblewick_base::json::make_free_value(std::move(recorded))});
}

}  // namespace marblewick_engine
