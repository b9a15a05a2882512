#pragma once
// Named slots for the steps of dispatch, the edit step, jobs and closing
// that reach a command family built later. Each slot holds a plain
// function; its neutral default does what the step does when the family is
// absent. The owner installs its function once, at start-up:
//
//   MW_DISPATCH_HOOK(before_command, &float_cmds::before_command);
//
// and tests swap one for the length of a scope:
//
//   ScopedHook guard(hooks::before_command, &fake);
//
// Dispatch calls only these slots, never a family's header.

#include "libs/base/json/free_value.hpp"
#include "libs/doc/ids.hpp"
#include "libs/engine/commands/error.hpp"
#include "libs/engine/jobs.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_doc {
struct Document;
}

namespace marblewick_engine {

class Session;

template <typename Signature>
struct Hook;

template <typename R, typename... Args>
struct Hook<R(Args...)> {
  using Fn = R (*)(Args...);
  Fn fn;
  const Fn neutral;

  constexpr explicit Hook(Fn f) : fn(f), neutral(f) {}
  R operator()(Args... args) const { return fn(std::forward<Args>(args)...); }
  bool installed() const { return fn != neutral; }
};

// Replaces a slot's function for the life of the guard.
template <typename H>
class ScopedHook {
 public:
  ScopedHook(H& hook, typename H::Fn fn) : hook_(hook), saved_(hook.fn) { hook.fn = fn; }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;
  ~ScopedHook() { hook_.fn = saved_; }

 private:
  H& hook_;
  typename H::Fn saved_;
};

// A command the journal holds: id and recorded parameters.
struct RecordedCommand {
  std::string id;
  marblewick_base::json::FreeValue params;
};

// The action recorder's slot while a run function runs without it.
using RecordingSlot = std::shared_ptr<void>;

namespace hooks {

namespace neutral {
inline std::optional<EngineError> no_error(const nlohmann::json&) { return std::nullopt; }
inline std::optional<EngineError> no_error_for(std::string_view, const nlohmann::json&) {
  return std::nullopt;
}
inline std::optional<RecordedCommand> no_command(const Session&) { return std::nullopt; }
std::optional<std::expected<nlohmann::json, EngineError>> go_on(Session&, std::string_view,
                                                                const nlohmann::json&);
inline void nothing(Session&, std::string_view, const nlohmann::json&) {}
inline void nothing_for(Session&) {}
inline RecordingSlot no_slot(Session&) { return nullptr; }
inline void keep_slot(Session&, RecordingSlot) {}
inline bool not_recording(const Session&) { return false; }
inline jobs::RecordingMarker no_marker(const Session&) { return {}; }
inline std::optional<EngineError> nothing_to_flush(Session&) { return std::nullopt; }
inline bool replayable(std::string_view) { return true; }
nlohmann::json as_given(const Session&, std::string_view, const nlohmann::json& params,
                        const std::optional<std::vector<marblewick_doc::LayerId>>&);
nlohmann::json as_given_apply(const Session&, const nlohmann::json& params);
inline bool no_merge(Session&, std::string_view, const nlohmann::json&) { return false; }
inline void no_event(Session&, std::string_view) {}
inline void nothing_for_doc(Session&, std::size_t) {}
inline void forget(Session&, marblewick_doc::DocId) {}
inline std::optional<EngineError> unchanged(Session&, marblewick_doc::Document&) {
  return std::nullopt;
}
}  // namespace neutral

// "file.new": its parameters checked before anything else.
inline Hook<std::optional<EngineError>(const nlohmann::json&)> validate_new_document{
    &neutral::no_error};
// "filter.lastFilter": the journal's most recent filter command.
inline Hook<std::optional<RecordedCommand>(const Session&)> last_filter{&neutral::no_command};
// A filter command's parameters.
inline Hook<std::optional<EngineError>(std::string_view, const nlohmann::json&)>
    validate_filter_params{&neutral::no_error_for};
// A pending floating selection is committed or discarded; a value ends
// the command with that outcome.
inline Hook<std::optional<std::expected<nlohmann::json, EngineError>>(Session&, std::string_view,
                                                                      const nlohmann::json&)>
    before_command{&neutral::go_on};
// "layer.new.layer" parameters, checked by the pre-check only.
inline Hook<std::optional<EngineError>(const nlohmann::json&)> new_layer_precheck{
    &neutral::no_error};
// The provenance record of a step, opened before the run function and
// recorded after it.
inline Hook<void(Session&, std::string_view, const nlohmann::json&)> provenance_begin{
    &neutral::nothing};
inline Hook<void(Session&, std::string_view, const nlohmann::json&)> provenance_finish{
    &neutral::nothing};
// The action recorder: its slot taken out for a run function and put back
// unless the run filled it; whether it records; moving the steps recorded
// so far into the action.
inline Hook<RecordingSlot(Session&)> recording_take{&neutral::no_slot};
inline Hook<void(Session&, RecordingSlot)> recording_put_back{&neutral::keep_slot};
inline Hook<bool(const Session&)> recording_active{&neutral::not_recording};
inline Hook<std::optional<EngineError>(Session&)> recording_flush{&neutral::nothing_to_flush};
// Which recording is being made now, for jobs that started under another.
inline Hook<jobs::RecordingMarker(const Session&)> recording_marker{&neutral::no_marker};
// Whether actions may record the command at all.
inline Hook<bool(std::string_view)> action_replayable{&neutral::replayable};
// The Fade source after a fadeable command.
inline Hook<void(Session&, std::string_view, const nlohmann::json&)> fade_source{
    &neutral::nothing};
// Layer-based slices follow their layers after every command.
inline Hook<void(Session&)> slice_layer_bounds{&neutral::nothing_for};
// The parameters a journal entry records.
inline Hook<nlohmann::json(const Session&, const nlohmann::json&)> recorded_apply{
    &neutral::as_given_apply};
inline Hook<nlohmann::json(const Session&, std::string_view, const nlohmann::json&,
                           const std::optional<std::vector<marblewick_doc::LayerId>>&)>
    recorded_step{&neutral::as_given};
// True when a brush command merged into the last journal entry.
inline Hook<bool(Session&, std::string_view, const nlohmann::json&)> coalesce_journal{
    &neutral::no_merge};
// Script events ("newDocument", "closeDocument").
inline Hook<void(Session&, std::string_view)> fire_script_event{&neutral::no_event};
// The on-disk preset store follows the session's presets.
inline Hook<void(Session&)> sync_preset_store{&neutral::nothing_for};
// Closing: a changed Edit Contents child is written back into its parent
// (errors discarded); then the session forgets what it kept of the
// document (links, caches).
inline Hook<void(Session&, std::size_t)> commit_edit_child{&neutral::nothing_for_doc};
inline Hook<void(Session&, marblewick_doc::DocId)> forget_document{&neutral::forget};
// A document changed visibly: automatic-selection caches are emptied.
inline Hook<void(Session&, marblewick_doc::DocId)> document_changed{&neutral::forget};
// Edit step upkeep of generated content on the working copy.
inline Hook<std::optional<EngineError>(Session&, marblewick_doc::Document&)> ice_reconcile{
    &neutral::unchanged};

}  // namespace hooks
}  // namespace marblewick_engine

// Installs an owner's function into a slot at start-up.
#define MW_DISPATCH_HOOK(name, function)                                    \
  [[maybe_unused]] static const bool mw_hook_installed_##name =            \
      (::marblewick_engine::hooks::name.fn = (function), true)
