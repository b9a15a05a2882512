#pragma once
// The editing session: every open document with its history and panel
// state, the preferences, the tool state, background jobs and the
// per-command context that dispatch hands to the edit step. One session per
// program, owned by the interface thread and touched by no other.
//
// State that later subsystems own (colour management, presets, actions,
// the clipboard, a document's floating selection...) lives in lazily made
// slots (slots.hpp) behind accessors in the owners' files, so this header
// includes no family's header.

#include "libs/base/function_ref.hpp"
#include "libs/base/json/free_value.hpp"
#include "libs/doc/document.hpp"
#include "libs/doc/history_traits.hpp"
#include "libs/engine/channel_cmds/channel_view.hpp"
#include "libs/engine/commands/error.hpp"
#include "libs/engine/commands/row.hpp"
#include "libs/engine/jobs.hpp"
#include "libs/engine/prefs.hpp"
#include "libs/engine/slots.hpp"
#include "libs/engine/symmetry_cmds/painting_symmetry.hpp"
#include "libs/engine/tool_state.hpp"
#include "libs/geom/rect.hpp"
#include "libs/ops/history.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_engine {

namespace history_cmds {
struct Snapshot;  // a History panel snapshot: a named document version
}

using marblewick_doc::DocId;
using marblewick_doc::Document;
using marblewick_doc::LayerId;
using DocPtr = std::shared_ptr<const Document>;
using DocHistory = marblewick_ops::History<Document>;

// A document version, and the optional layer target that goes with it.
struct LayerTarget {
  std::optional<LayerId> active;
  std::vector<LayerId> selected;

  bool operator==(const LayerTarget&) const = default;
};

// One open document.
struct DocState {
  DocState(DocPtr doc, std::optional<std::string> path);
  DocState(DocState&&) noexcept;
  DocState& operator=(DocState&&) noexcept;
  ~DocState();

  DocPtr doc;  // the current version; copies share tiles
  DocHistory history;
  std::optional<LayerId> active_layer;
  std::optional<LayerId> anchor;  // where a range selection of layers extends from
  std::vector<LayerId> selected;
  std::vector<LayerId> isolated;
  std::vector<LayerId> collapsed_effects;
  std::vector<std::array<double, 2>> samplers;  // colour sampler positions
  std::vector<history_cmds::Snapshot> snapshots;
  std::optional<std::uint64_t> source_snapshot;  // the History Brush's snapshot
  std::uint64_t next_snapshot_id = 1;
  // Show Only This Layer: the layer shown alone and the others' visibility.
  std::optional<std::pair<LayerId, std::vector<std::pair<LayerId, bool>>>> show_only;
  std::optional<std::string> path;          // the file it came from or was saved to
  std::optional<std::string> coalesce_key;  // the key of the last recorded step
  channel_cmds::ChannelView channel_view;
  std::optional<symmetry_cmds::PaintingSymmetry> symmetry;
  std::uint64_t revision = 1;  // grows with every change of the document or its targets
  std::uint64_t saved_revision = 1;  // equals `revision` while the file matches
  std::uint64_t view_revision = 0;   // grows when the channel target changes
  // Area changed by the last change: none redraws everything; empty means
  // nothing changed visibly.
  std::optional<marblewick_geom::Rect> damage;
  bool keep_untitled = false;  // the opened file must not become `path`
  SlotTable<DocSlot> slots;    // floating selection, export cache, provenance

  bool dirty() const { return revision != saved_revision; }
  LayerTarget target() const { return {active_layer, selected}; }
  // The selected layers in walk order (the active layer alone when it is
  // not among them; none without an active layer).
  std::vector<LayerId> selected_layers() const;
  // A change of the target only: the revision moves on, a clean document
  // stays clean, nothing needs redrawing.
  void bump_for_target_change();
  // What the document holds in memory: the history's pixels plus what only
  // the snapshots hold, saturating.
  std::uint64_t memory_bytes() const;
  // Drops the oldest states beyond the limits (snapshots' tiles count as
  // held) and hands the scratch manager the classes of the tiles.
  void trim_history();
};

// The working side of an edit step: the private copy of the active
// document and the active layer, which the edit may change (to the layer it
// made, say).
struct EditCtx {
  Document& doc;
  std::optional<LayerId>& active_layer;
};

// A version made elsewhere (a job's worker) that an edit step installs.
struct ReadyVersion {
  DocPtr doc;
  std::optional<LayerId> active_layer;
};

// The command a job started; dispatch's other outcome beside a JSON value.
struct StartedJob {
  jobs::JobId job = 0;
};

// A command's JSON result, or the job it started.
using DispatchValue = std::variant<nlohmann::json, StartedJob>;
using DispatchResult = std::expected<DispatchValue, EngineError>;
using CommandResult = std::expected<nlohmann::json, EngineError>;

// Installed by batch processing: sees every command first and may answer
// it instead.
class CommandHook {
 public:
  virtual ~CommandHook() = default;
  virtual std::optional<CommandResult> intercept(std::string_view id,
                                                 const nlohmann::json& params) = 0;
};

// One replayable command as the journal keeps it.
struct JournalEntry {
  std::string id;
  marblewick_base::json::FreeValue params;
};

struct QuickMaskOptions {
  Rgba color{1, 0, 0, 1};
  float opacity = 0.5f;
  bool marks_selected = false;  // false: the colour marks masked areas
};

class Session {
 public:
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // -- Open documents --------------------------------------------------------
  std::vector<DocState> docs;  // tab order
  std::optional<std::size_t> active;

  // Adds a document (a fresh id when another open one has its id), makes it
  // active and returns its index.
  std::size_t add_document(Document doc, std::optional<std::string> path);
  // False, changing nothing, when `index` is out of range.
  bool set_active(std::size_t index);
  // The document's new index; none when `from` is out of range.
  std::optional<std::size_t> move_document(std::size_t from, std::size_t to);
  // The removed document; none when `index` is out of range.
  std::optional<DocState> close(std::size_t index);

  // Makes `layer` the active and only selected layer of the active
  // document; a clean document stays clean.
  std::expected<void, EngineError> select_layer(LayerId layer);
  // Installs a layer target in the active document (the active layer, when
  // given, must exist), repaired.
  std::expected<void, EngineError> restore_layer_selection(std::optional<LayerId> active,
                                                           std::vector<LayerId> selected,
                                                           std::optional<LayerId> anchor);

  DocState* active_doc();
  const DocState* active_doc() const;
  DocState* doc_by_id(DocId id);

  // -- Commands --------------------------------------------------------------
  // The one road every command takes: lookup, parameter checks, admission,
  // the run function, then the upkeep after it.
  DispatchResult dispatch(std::string_view id, nlohmann::json params, bool background);
  // Dispatch without background jobs; a job started anyway is waited for.
  CommandResult execute(std::string_view id, nlohmann::json params);
  // The checks of dispatch that change nothing, without running it.
  std::expected<void, EngineError> precheck(std::string_view id, const nlohmann::json& params);
  // The canonical parameters the run function receives ("__kind", the
  // channel target), or why the command may not run now.
  std::expected<nlohmann::json, EngineError> admit(std::string_view id,
                                                   const commands::CommandSpec& row,
                                                   const nlohmann::json& params);
  std::optional<std::string> precondition(const commands::CommandSpec& row,
                                          const nlohmann::json& params) const;
  std::optional<std::string> disabled_reason_with(std::string_view id,
                                                  const nlohmann::json& params) const;
  bool is_enabled_with(std::string_view id, const nlohmann::json& params) const;
  bool is_enabled(std::string_view id) const;
  // The upkeep after a command that ran without a job (or a job's apply).
  void after_command(std::string_view id, const nlohmann::json& params, bool replayable,
                     std::size_t journal_before,
                     const std::optional<std::vector<LayerId>>& selected_at_start);
  // Widens the active document's damage by what moved with layer frames.
  void add_relayout_damage(const DocPtr& before);
  // NoSuchLayer for a layer missing from the active document becomes the
  // explained form with the document's layer listing.
  EngineError explain_missing_layer(EngineError error) const;

  // -- Edit steps ------------------------------------------------------------
  // Runs `edit` on a private copy of the active document and, when it
  // succeeds, installs the copy as one labelled history step (or folds it
  // into the running coalesced step). A failure changes nothing.
  // F: (EditCtx&) -> std::expected<R, EngineError>.
  template <typename F>
  auto edit(std::string_view label, F&& edit) -> std::invoke_result_t<F&, EditCtx&> {
    using Result = std::invoke_result_t<F&, EditCtx&>;
    std::optional<Result> out;
    auto step = [&](EditCtx& ctx) -> std::expected<void, EngineError> {
      Result r = edit(ctx);
      if (!r) return std::unexpected(std::move(r.error()));
      out.emplace(std::move(r));
      return {};
    };
    if (auto done = edit_impl(label, step); !done) return std::unexpected(std::move(done.error()));
    return std::move(*out);
  }
  // The edit step with a version made elsewhere, on the document `doc`.
  std::expected<void, EngineError> edit_ready(std::string_view label, DocId doc,
                                              ReadyVersion version);

  bool undo();
  bool redo();
  void apply_prefs();

  // -- Background jobs (jobs.hpp) -------------------------------------------
  std::vector<jobs::JobInfo> job_infos() const;
  std::vector<jobs::JobInfo> jobs_with_recent() const;
  std::optional<jobs::JobInfo> active_job() const;
  std::optional<std::string> job_conflict(std::string_view id, bool replayable) const;
  std::vector<jobs::JobEvent> poll_jobs();
  CommandResult wait_job(jobs::JobId id);
  bool cancel_job(jobs::JobId id);
  void cancel_all_jobs();

  // -- State -----------------------------------------------------------------
  prefs::Preferences prefs;
  QuickMaskOptions quick_mask_options;
  ToolState tools;
  jobs::Jobs jobs;
  std::vector<JournalEntry> journal;
  std::shared_ptr<CommandHook> command_hook;
  // Linked-file watching: (document, path) to (size, modification time).
  std::map<std::pair<DocId, std::string>, std::pair<std::uint64_t, std::int64_t>> link_stamps;
  std::uint64_t opened_count = 0;

  // Per-command context, set by dispatch for the run function.
  std::optional<std::string> coalesce_key;
  std::optional<std::uint32_t> color_restriction;
  std::optional<symmetry_cmds::Affine> pending_sampler_geometry;
  std::optional<symmetry_cmds::Affine> pending_symmetry_geometry;
  std::uint64_t samplers_dropped = 0;

  SlotTable<SessionSlot> slots;

 private:
  std::expected<void, EngineError> edit_impl(
      std::string_view label,
      marblewick_base::FunctionRef<std::expected<void, EngineError>(EditCtx&)> edit);
};

}  // namespace marblewick_engine
