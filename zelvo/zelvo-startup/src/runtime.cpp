#include "zelvo/zelvo-startup/src/runtime.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "zelvo/zelvo-startup/src/bounded.hpp"

namespace zelvo_startup {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

std::size_t index(Task task) { return static_cast<std::size_t>(task); }

std::atomic<std::uint64_t> next_serial{1};

// The snapshot reader's last copies, per thread, for the runtime whose
// serial they were read from (a thread reading another runtime starts over).
struct SnapshotCache {
  std::uint64_t serial = 0;
  std::array<Snapshot, kTaskCount> copies;
};

SnapshotCache& cache_for(std::uint64_t serial) {
  thread_local SnapshotCache cache;
  if (cache.serial != serial) {
    cache = SnapshotCache{};
    cache.serial = serial;
  }
  return cache;
}

}  // namespace

Runtime::Runtime() : Runtime([] { return std::chrono::steady_clock::now(); }) {}

Runtime::Runtime(Clock clock)
    : clock_(std::move(clock)), start_(clock_()), serial_(next_serial.fetch_add(1)) {}

Runtime& Runtime::process() {
  static Runtime runtime;
  return runtime;
}

std::uint64_t Runtime::elapsed_micros() const {
  const auto now = clock_();
  if (now < start_) return 1;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count();
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(micros), kMaxU64 - 1) + 1;
}

template <class Update>
void Runtime::update(Task task, Update&& change) {
  Slot& slot = slots_[index(task)];
  std::lock_guard lock(slot.mutex);
  change(slot.record);
}

void Runtime::begin(Task task, bool determinate, std::uint64_t total) {
  update(task, [&](Snapshot& r) {
    r.determinate = determinate;
    r.total = total;
    r.state = TaskState::Active;
    r.message.clear();
    r.text.clear();
    r.done = 0;
    r.paused = false;
  });
}

void Runtime::set_name(Task task, std::string_view text) {
  std::string line = bounded(text);
  update(task, [&](Snapshot& r) { r.text.swap(line); });
}

void Runtime::advance(Task task, std::string_view text) {
  std::string line = bounded(text);
  update(task, [&](Snapshot& r) {
    std::uint64_t done = r.done == kMaxU64 ? kMaxU64 : r.done + 1;
    if (r.determinate) done = std::min(done, r.total);
    r.done = done;
    r.text.swap(line);
  });
}

void Runtime::finish(Task task) {
  update(task, [](Snapshot& r) {
    r.state = TaskState::Done;
    r.message.clear();
  });
}

void Runtime::fail(Task task, std::string_view message) {
  std::string line = bounded(message);
  update(task, [&](Snapshot& r) {
    r.state = TaskState::Failed;
    r.message.swap(line);
  });
}

void Runtime::skip(Task task, std::string_view message) {
  std::string line = bounded(message);
  update(task, [&](Snapshot& r) {
    r.state = TaskState::Skipped;
    r.message.swap(line);
  });
}

bool Runtime::held_back() const {
  return priority_.load() > 0 || quiet_until_.load() > elapsed_micros();
}

void Runtime::checkpoint() {
  if (!held_back()) return;  // the common case: no lock
  wait_at_gate(nullptr);
}

void Runtime::checkpoint_for(Task task) { wait_at_gate(&task); }

void Runtime::wait_at_gate(const Task* task) {
  std::unique_lock lock(gate_);
  for (;;) {
    if (!held_back()) return;
    if (task != nullptr && dependencies_[index(*task)].load() > 0) return;
    // Wakers do not take the gate, so a wake-up can be missed; the timeout
    // bounds what that costs.
    wake_.wait_for(lock, kRecheck);
  }
}

bool Runtime::paused(const Snapshot& record, Task task) const {
  return record.state == TaskState::Active && held_back() &&
         dependencies_[index(task)].load() == 0;
}

Snapshot Runtime::snapshot(Task task) const {
  SnapshotCache& cache = cache_for(serial_);
  Snapshot& copy = cache.copies[index(task)];
  const Slot& slot = slots_[index(task)];
  std::unique_lock lock(slot.mutex, std::try_to_lock);
  if (lock.owns_lock()) {
    copy = slot.record;
    lock.unlock();
  }
  copy.paused = paused(copy, task);
  return copy;
}

std::unique_lock<std::mutex> Runtime::hold_task_lock(Task task) {
  return std::unique_lock(slots_[index(task)].mutex);
}

void Runtime::end_priority_request() {
  const std::uint64_t now = elapsed_micros();
  const std::uint64_t deadline = now > kMaxU64 - kQuietMicros ? kMaxU64 : now + kQuietMicros;
  std::uint64_t current = quiet_until_.load();
  while (current < deadline && !quiet_until_.compare_exchange_weak(current, deadline)) {
  }
  priority_.fetch_sub(1);
  wake_.notify_all();
}

PriorityGuard::PriorityGuard() : PriorityGuard(Runtime::process()) {}

PriorityGuard::PriorityGuard(Runtime& runtime) : runtime_(&runtime) {
  runtime_->priority_.fetch_add(1);
}

PriorityGuard::PriorityGuard(PriorityGuard&& other) noexcept
    : runtime_(std::exchange(other.runtime_, nullptr)) {}

PriorityGuard::~PriorityGuard() {
  if (runtime_ != nullptr) runtime_->end_priority_request();
}

DependencyGuard::DependencyGuard(Task task) : DependencyGuard(Runtime::process(), task) {}

DependencyGuard::DependencyGuard(Runtime& runtime, Task task) : runtime_(&runtime), task_(task) {
  runtime_->dependencies_[index(task_)].fetch_add(1);
  runtime_->wake_.notify_all();
}

DependencyGuard::DependencyGuard(DependencyGuard&& other) noexcept
    : runtime_(std::exchange(other.runtime_, nullptr)), task_(other.task_) {}

DependencyGuard::~DependencyGuard() {
  if (runtime_ != nullptr) runtime_->dependencies_[index(task_)].fetch_sub(1);
}

void begin(Task task, bool determinate, std::uint64_t total) {
  Runtime::process().begin(task, determinate, total);
}
void set_name(Task task, std::string_view text) { Runtime::process().set_name(task, text); }
void advance(Task task, std::string_view text) { Runtime::process().advance(task, text); }
void finish(Task task) { Runtime::process().finish(task); }
void fail(Task task, std::string_view message) { Runtime::process().fail(task, message); }
void skip(Task task, std::string_view message) { Runtime::process().skip(task, message); }
void checkpoint() { Runtime::process().checkpoint(); }
void checkpoint_for(Task task) { Runtime::process().checkpoint_for(task); }
Snapshot snapshot(Task task) { return Runtime::process().snapshot(task); }

}  // namespace zelvo_startup
