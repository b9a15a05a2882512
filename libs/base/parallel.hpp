#pragma once
// The data-parallel pool (oneTBB), reached only through these helpers, and the
// per-thread context that follows work onto pool threads.
//
// Context slots
// -------------
// A ContextSlot<T> is a registered per-thread value of a copyable type: the
// colour library registers the active CMYK space, the document model the
// naming language, jobs their state. Each thread has its own value; a thread
// that never set it sees the slot's initial value.
//
//   ContextSlot<Lang>& naming_language() {
//     static ContextSlot<Lang> slot{Lang::En};
//     return slot;
//   }
//   auto scope = naming_language().scoped(Lang::De);  // set, restored at scope end
//   naming_language().get();                          // Lang::De on this thread
//
// Declare a slot as a function-local static behind an accessor, as above (a
// namespace-scope slot is fine only if nothing uses it during static
// initialisation). A slot is registered once, thread-safely, and lives for the
// rest of the process. At most kMaxContextSlots slots exist in a process;
// registering more panics. A slot registered after a loop started is not in
// that loop's snapshot: its tasks see the pool thread's own value.
//
// Every helper below takes one snapshot of all registered slots on the
// calling thread when it starts (a copy of each value, once per loop) and
// installs it around each task body on whichever thread runs it, restoring
// that thread's own values afterwards. So a slot set on the caller is what
// every task sees, on pool threads and in nested loops alike, and no pool
// thread keeps a value after the task. A task that sets a slot changes it
// for the rest of that task only. Every loop runs inside
// tbb::this_task_arena::isolate, so while a thread waits for an inner loop it
// never picks up an unrelated outer task.
//
// Loops
// -----
// Each body call is one task, gets at least one element, and the helper
// returns when every element is done. Chunks are deterministic (aligned to
// the start of the range, all of the requested size but the last), so a
// result may depend on chunk boundaries. An exception thrown by a body
// (marblewick_base::Panic included) cancels the tasks not yet started and is
// rethrown to the caller, unchanged; the other tasks may or may not have run.
// (A loop nested in a task of a loop that is being cancelled this way may
// return early; its caller's loop then throws.) An empty range (end <= begin,
// a count <= 0) does nothing and calls nothing. A chunk size below 1 is the
// caller's error and panics.
//
// Choose the chunk so a task is worth scheduling (tens of microseconds or
// more): a body call per task is the only per-task cost besides installing
// the context.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "libs/base/function_ref.hpp"

namespace marblewick_base {

inline constexpr std::uint32_t kMaxContextSlots = 32;

namespace context_detail {

// How a slot's values are copied and freed, one table per value type.
struct SlotOps {
  void* (*copy_new)(const void* from);
  void* (*move_new)(void* from);
  void (*move_assign)(void* to, void* from);
  void (*destroy)(void* value) noexcept;
};

template <class T>
inline constexpr SlotOps kOps = {
    [](const void* from) -> void* { return new T(*static_cast<const T*>(from)); },
    [](void* from) -> void* { return new T(std::move(*static_cast<T*>(from))); },
    [](void* to, void* from) { *static_cast<T*>(to) = std::move(*static_cast<T*>(from)); },
    [](void* value) noexcept { delete static_cast<T*>(value); },
};

// One thread's hold on one slot: its current value, and whether the thread
// owns it (its own value, set by set() or a scope) or borrows it (from a
// loop's snapshot, for the length of one task).
struct Entry {
  void* value = nullptr;  // nullptr: the slot's initial value
  bool owned = false;
};

// Registers a slot; takes over `initial` (made by ops.copy_new/move_new).
std::uint32_t register_slot(const SlotOps* ops, void* initial);
// The current thread's value of slot `index`.
const void* current(std::uint32_t index) noexcept;
// Sets it: moves from `value` (a T) into the thread's own copy.
void set(std::uint32_t index, void* value);
// Installs `owned_value` (taken over) and returns what it replaced.
Entry push(std::uint32_t index, void* owned_value) noexcept;
// Frees the current value if owned and reinstalls `previous`.
void pop(std::uint32_t index, Entry previous) noexcept;

}  // namespace context_detail

template <class T>
class ContextSlot {
  static_assert(std::copy_constructible<T> && std::movable<T>,
                "a context slot holds a copyable value");

 public:
  explicit ContextSlot(T initial = T{})
      : index_(context_detail::register_slot(
            &context_detail::kOps<T>, context_detail::kOps<T>.move_new(&initial))) {}
  ContextSlot(const ContextSlot&) = delete;
  ContextSlot& operator=(const ContextSlot&) = delete;

  // This thread's value. The reference stays valid until this thread next
  // sets the slot, or the scope or task that installed the value ends.
  const T& get() const noexcept {
    return *static_cast<const T*>(context_detail::current(index_));
  }

  // Sets this thread's value (inside a scope or a task: until it ends).
  void set(T value) const { context_detail::set(index_, &value); }

  // Sets this thread's value for the life of the scope, then restores the
  // previous one (whatever set() did meanwhile). Scopes on one thread nest.
  class [[nodiscard]] Scope {
   public:
    Scope(const ContextSlot& slot, T value)
        : index_(slot.index_),
          previous_(context_detail::push(index_, context_detail::kOps<T>.move_new(&value))) {}
    ~Scope() { context_detail::pop(index_, previous_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::uint32_t index_;
    context_detail::Entry previous_;
  };

  Scope scoped(T value) const { return Scope(*this, std::move(value)); }

  std::uint32_t index() const noexcept { return index_; }

 private:
  std::uint32_t index_;
};

// A copy of every registered slot's value on the thread that captured it.
// The helpers below take one per loop; a job runner handing work to its own
// thread can carry context the same way.
class ContextSnapshot {
 public:
  static ContextSnapshot capture();

  ContextSnapshot(ContextSnapshot&& other) noexcept;
  ContextSnapshot& operator=(ContextSnapshot&&) = delete;
  ContextSnapshot(const ContextSnapshot&) = delete;
  ContextSnapshot& operator=(const ContextSnapshot&) = delete;
  ~ContextSnapshot();

  // Installs the snapshot's values on the current thread (borrowed, never
  // written: a set() makes the thread its own copy) and restores the thread's
  // previous values when it ends. The snapshot must outlive it.
  class [[nodiscard]] Installed {
   public:
    explicit Installed(const ContextSnapshot& snapshot) noexcept;
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

   private:
    std::uint32_t count_;
    std::array<context_detail::Entry, kMaxContextSlots> previous_;
  };

 private:
  ContextSnapshot() = default;
  std::uint32_t count_ = 0;
  std::array<void*, kMaxContextSlots> values_{};
};

// body(lo, hi) for consecutive chunks [lo, hi) of `grain` elements (the last
// may be shorter) covering [begin, end).
void parallel_for(std::int64_t begin, std::int64_t end, std::int64_t grain,
                  FunctionRef<void(std::int64_t lo, std::int64_t hi)> body);

// body(i) for each i in [0, n), one element per task: for coarse elements
// (layers, documents, files).
void parallel_for_each(std::int64_t n, FunctionRef<void(std::int64_t i)> body);

// body(y_lo, y_hi) for runs of `rows_per_task` rows covering [y0, y1).
void parallel_rows(std::int64_t y0, std::int64_t y1, std::int64_t rows_per_task,
                   FunctionRef<void(std::int64_t y_lo, std::int64_t y_hi)> body);

// body(band, y_lo, y_hi) for bands of `band_height` rows covering [y0, y1);
// band k starts at y0 + k * band_height, so per-band partial results can be
// stored by index and combined in order.
void parallel_bands(std::int64_t y0, std::int64_t y1, std::int64_t band_height,
                    FunctionRef<void(std::int64_t band, std::int64_t y_lo, std::int64_t y_hi)> body);

// body(col, row) for each tile of a cols x rows grid, one tile per task.
void parallel_tiles(std::int64_t cols, std::int64_t rows,
                    FunctionRef<void(std::int64_t col, std::int64_t row)> body);

// How many threads a loop started here can use at most: the current arena's
// concurrency, capped by any process-wide parallelism limit in force. Always
// at least 1; 1 inside a one-thread arena or under a limit of 1. For sizing
// per-worker buffers and choosing how many bands to cut.
std::size_t pool_threads();

}  // namespace marblewick_base
