#pragma once
// The process-wide start-up record: the progress of the six start-up tasks,
// read by the splash checklist without ever blocking, and the gate through
// which the interface holds background start-up work back while it needs
// the machine.
//
// Background tasks report with begin / set_name / advance / finish / fail /
// skip and call checkpoint() (or checkpoint_for(task)) between steps. The
// interface, the engine's document jobs and the automation handler hold a
// PriorityGuard while they work; background work goes on 100 ms after the
// last guard is dropped. Code waiting for a task's result holds a
// DependencyGuard on it so that task's checkpoint_for lets it through.
//
// The free functions act on Runtime::process(), created on first use. A
// Runtime of one's own (with its own clock) serves tests.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include "zelvo/zelvo-startup/src/task.hpp"

namespace zelvo_startup {

class Runtime {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // How long background work stays held back after the last priority
  // request ends, and how often a held-back checkpoint looks again.
  static constexpr std::uint64_t kQuietMicros = 100'000;
  static constexpr std::chrono::milliseconds kRecheck{10};

  Runtime();  // on the monotonic clock
  explicit Runtime(Clock clock);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The one runtime of the process, created on first use.
  static Runtime& process();

  // Starts (or restarts) a task: Active, empty text, counts 0, any earlier
  // message dropped. `total` counts only when `determinate`.
  void begin(Task task, bool determinate, std::uint64_t total);
  void set_name(Task task, std::string_view text);
  // One more step done (at most `total` when determinate); `text` names it.
  void advance(Task task, std::string_view text);
  void finish(Task task);
  void fail(Task task, std::string_view message);
  void skip(Task task, std::string_view message);

  // Returns when background work may go on, looking again at least every
  // 10 ms; costs one clock read when nothing holds work back.
  void checkpoint();
  // As checkpoint(), but returns at once while someone waits for `task`.
  void checkpoint_for(Task task);

  // A copy of the task's record, never blocking: when an update holds the
  // task's lock, the copy this thread read last (initially NotStarted).
  Snapshot snapshot(Task task) const;

  // Microseconds since the runtime was created, plus 1 (1 when the clock
  // reads earlier than that).
  std::uint64_t elapsed_micros() const;

  // Holds a task's lock, so tests can see snapshot() not wait for it.
  std::unique_lock<std::mutex> hold_task_lock(Task task);

 private:
  friend class PriorityGuard;
  friend class DependencyGuard;

  struct Slot {
    mutable std::mutex mutex;
    Snapshot record;
  };

  template <class Update>
  void update(Task task, Update&& change);
  bool held_back() const;
  bool paused(const Snapshot& record, Task task) const;
  void wait_at_gate(const Task* task);
  void end_priority_request();

  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::uint64_t serial_;  // tells this runtime's per-thread cache apart
  std::array<Slot, kTaskCount> slots_;
  std::array<std::atomic<std::uint64_t>, kTaskCount> dependencies_{};

  std::mutex gate_;
  std::condition_variable wake_;
  std::atomic<std::uint64_t> priority_{0};
  std::atomic<std::uint64_t> quiet_until_{0};
};

// One interface priority request, held while the interface needs the
// machine. Dropping it holds background work back 100 ms longer.
class PriorityGuard {
 public:
  PriorityGuard();  // on Runtime::process()
  explicit PriorityGuard(Runtime& runtime);
  PriorityGuard(PriorityGuard&& other) noexcept;
  PriorityGuard& operator=(PriorityGuard&&) = delete;
  PriorityGuard(const PriorityGuard&) = delete;
  PriorityGuard& operator=(const PriorityGuard&) = delete;
  ~PriorityGuard();

 private:
  Runtime* runtime_;
};

// Someone waits for a task's result (the engine loading fonts for a
// document it opens): that task's checkpoint_for does not hold it back.
class DependencyGuard {
 public:
  explicit DependencyGuard(Task task);  // on Runtime::process()
  DependencyGuard(Runtime& runtime, Task task);
  DependencyGuard(DependencyGuard&& other) noexcept;
  DependencyGuard& operator=(DependencyGuard&&) = delete;
  DependencyGuard(const DependencyGuard&) = delete;
  DependencyGuard& operator=(const DependencyGuard&) = delete;
  ~DependencyGuard();

 private:
  Runtime* runtime_;
  Task task_;
};

// The same operations on Runtime::process().
void begin(Task task, bool determinate, std::uint64_t total);
void set_name(Task task, std::string_view text);
void advance(Task task, std::string_view text);
void finish(Task task);
void fail(Task task, std::string_view message);
void skip(Task task, std::string_view message);
void checkpoint();
void checkpoint_for(Task task);
Snapshot snapshot(Task task);

}  // namespace zelvo_startup
