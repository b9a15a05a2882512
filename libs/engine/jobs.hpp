#pragma once
// Background jobs: long commands run their heavy work on a worker thread of
// their own and apply the result on the interface thread as one step. The
// worker sees only what it was given (a document version, bytes, settings)
// and its JobCtx, never the Session.
//
//   return jobs::run<Result>(session, "Gaussian Blur",
//       [doc = std::move(copy)](jobs::JobCtx& ctx) -> std::expected<Result, EngineError> {...},
//       [](Session& s, Result r) -> CommandResult {...});

#include "libs/base/json/free_value.hpp"
#include "libs/doc/ids.hpp"
#include "libs/engine/commands/error.hpp"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace marblewick_engine {
class Session;
}

namespace marblewick_engine::jobs {

using JobId = std::uint64_t;

// Milliseconds since a process-wide start fixed on first use (monotonic).
double now_ms();

// What a worker and the interface thread share.
struct Shared {
  std::mutex message_lock;
  std::string message;                // the current stage message
  std::atomic<std::uint32_t> progress{0};  // bits of a float 0..1, never lowered
  std::atomic<bool> cancelled{false};      // set once, never cleared
};

// The worker's handle to its job.
class JobCtx {
 public:
  JobCtx();  // a fresh Shared
  explicit JobCtx(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  // Raises progress to `fraction` clamped to 0..1 (never lowers it; a
  // fraction that is not finite is ignored); a non-empty `text` replaces
  // the message.
  void progress(float fraction, std::string_view text);
  std::string message() const;
  float fraction() const;
  bool cancelled() const;

  // The interrupt handle library work receives for one stage: cancellation
  // and progress mapped from 0..1 into start..1.
  struct Interrupt {
    std::function<bool()> cancelled;
    std::function<void(float)> progress;
  };
  // Reports `start` with `text`, then runs `work` with the stage's handle.
  template <typename F>
  auto stage(std::string_view text, float start, F&& work) {
    progress(start, text);
    return std::forward<F>(work)(interrupt(start, 1.0f));
  }
  Interrupt interrupt(float from, float to) const;

  const std::shared_ptr<Shared>& shared() const { return shared_; }

 private:
  std::shared_ptr<Shared> shared_;
};

// The public description of a job. JSON: "id", "command", "label",
// "document", "state", "progress", "message", "elapsedMs", "result",
// "error".
struct JobInfo {
  JobId id = 0;
  std::string command;
  std::string label;
  std::optional<marblewick_doc::DocId> document;
  std::string state;  // "running", "done", "failed", "cancelled"
  float progress = 0;
  std::string message;
  double elapsed_ms = 0;
  std::optional<marblewick_base::json::FreeValue> result;
  std::optional<std::string> error;
};

// How a job ended.
struct JobOutcome {
  enum Kind : std::uint8_t { Done, Failed, Cancelled };
  Kind kind = Done;
  marblewick_base::json::FreeValue result;  // Done
  std::string message;                      // Failed

  static JobOutcome done(marblewick_base::json::FreeValue value) { return {Done, std::move(value), {}}; }
  static JobOutcome failed(std::string text) { return {Failed, {}, std::move(text)}; }
  static JobOutcome cancelled() { return {Cancelled, {}, {}}; }
};

// One ended job, reported once to the interface.
struct JobEvent {
  std::optional<marblewick_doc::DocId> document;
  std::string command;
  std::string label;
  JobOutcome outcome;
  JobId id = 0;
  double elapsed_ms = 0;
};

// A worker's value on its way to the apply: owned, type-checked on the way
// out ("internal error: job result type mismatch").
class ResultBox {
 public:
  ResultBox() = default;
  template <typename T>
  static ResultBox of(T value) {
    ResultBox box;
    box.value_ = {new T(std::move(value)), [](void* p) { delete static_cast<T*>(p); }};
    box.type_ = tag<T>();
    return box;
  }
  // The value when it is a T, else null.
  template <typename T>
  T* get() {
    return type_ == tag<T>() ? static_cast<T*>(value_.get()) : nullptr;
  }

 private:
  template <typename T>
  static const void* tag() {
    static const char t = 0;
    return &t;
  }
  std::unique_ptr<void, void (*)(void*)> value_{nullptr, [](void*) {}};
  const void* type_ = nullptr;
};

// The work and the apply of one job, type-erased.
struct JobWork {
  virtual ~JobWork() = default;
  virtual std::expected<ResultBox, EngineError> work(JobCtx& ctx) = 0;
};
struct JobApply {
  virtual ~JobApply() = default;
  virtual std::expected<nlohmann::json, EngineError> apply(Session& session, ResultBox value) = 0;
};

// Which recording an action recorder was making when a command ran.
struct RecordingMarker {
  bool recording = false;
  std::string tag;
  std::uint64_t number = 0;
  bool operator==(const RecordingMarker&) const = default;
};

// The layer target a job captured, with the range anchor.
struct LayerSelection {
  std::optional<marblewick_doc::LayerId> active;
  std::optional<marblewick_doc::LayerId> anchor;
  std::vector<marblewick_doc::LayerId> selected;
  bool operator==(const LayerSelection&) const = default;
};

struct Channel;  // the one-shot result channel
class Worker;    // the worker thread

// One running job.
struct Running {
  Running();
  Running(Running&&) noexcept;
  Running& operator=(Running&&) noexcept;
  ~Running();

  RecordingMarker recording;
  std::optional<marblewick_doc::DocId> document;
  std::optional<std::uint32_t> color_restriction;
  std::optional<LayerSelection> selection;
  std::shared_ptr<Channel> receiver;
  std::string command;
  std::string label;
  std::optional<std::vector<marblewick_doc::LayerId>> recorded_layers;
  std::optional<std::string> coalesce_key;
  marblewick_base::json::FreeValue params;
  JobCtx context;
  JobId id = 0;
  // The version the job started from: compared by owner, never by address.
  std::weak_ptr<const void> version;
  double started = 0;
  std::unique_ptr<JobApply> apply;  // taken out exactly once
  std::unique_ptr<Worker> thread;
  bool replayable = true;

  JobInfo info() const;
};

// The session's job table.
struct Jobs {
  // At most this many ended jobs are remembered.
  static constexpr std::size_t RECENT = 16;

  Jobs();
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;
  // Cancels the pending and running jobs and releases their threads.
  ~Jobs();

  std::optional<Running> pending;
  std::vector<Running> running;
  std::vector<JobEvent> events;
  std::deque<JobInfo> recent;
  std::vector<std::unique_ptr<Worker>> released;
  JobId next_id = 0;
  std::shared_ptr<Shared> inline_context;
  bool background = false;
};

// The document a job works on, when it works on one: the version it
// started from and the layer target to apply its result with.
struct JobTarget {
  std::optional<marblewick_doc::DocId> document;
  std::weak_ptr<const void> version;
  std::optional<LayerSelection> selection;
};

// Starts a job (see the header comment): {"job": id} when it went to the
// background, else the apply's result.
std::expected<nlohmann::json, EngineError> run_boxed(Session& session, std::string label,
                                                     std::unique_ptr<JobWork> work,
                                                     std::unique_ptr<JobApply> apply,
                                                     JobTarget target = {});

// (Json only defers the result type to the caller, who includes nlohmann.)
template <typename T, typename Work, typename Apply, typename Json = nlohmann::json>
std::expected<Json, EngineError> run(Session& session, std::string label, Work work, Apply apply,
                                     JobTarget target = {}) {
  struct W final : JobWork {
    explicit W(Work w) : w(std::move(w)) {}
    std::expected<ResultBox, EngineError> work(JobCtx& ctx) override {
      std::expected<T, EngineError> r = w(ctx);
      if (!r) return std::unexpected(std::move(r.error()));
      return ResultBox::of<T>(std::move(*r));
    }
    Work w;
  };
  struct A final : JobApply {
    explicit A(Apply a) : a(std::move(a)) {}
    std::expected<Json, EngineError> apply(Session& s, ResultBox value) override {
      T* v = value.get<T>();
      if (v == nullptr) return std::unexpected(EngineError::message("internal error: job result type mismatch"));
      return a(s, std::move(*v));
    }
    Apply a;
  };
  return run_boxed(session, std::move(label), std::make_unique<W>(std::move(work)),
                   std::make_unique<A>(std::move(apply)), std::move(target));
}

}  // namespace marblewick_engine::jobs
