#include "libs/base/parallel.hpp"

#include <tbb/blocked_range.h>
#include <tbb/blocked_range2d.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "libs/base/panic.hpp"

namespace marblewick_base {
namespace context_detail {
namespace {

// The registry. Written under the mutex, entry first and count last (release);
// read without a lock below the count (acquire). Trivially destructible, so it
// outlives every thread's table at exit. Initial values are never freed.
struct Registered {
  const SlotOps* ops = nullptr;
  void* initial = nullptr;
};
constinit Registered g_slots[kMaxContextSlots]{};
constinit std::atomic<std::uint32_t> g_count{0};
constinit std::mutex g_register_mutex;

// Each thread's values, freed when the thread ends.
struct ThreadTable {
  Entry entries[kMaxContextSlots];
  ~ThreadTable() {
    for (std::uint32_t i = 0; i < kMaxContextSlots; ++i) {
      if (entries[i].owned) g_slots[i].ops->destroy(entries[i].value);
    }
  }
};
thread_local ThreadTable t_table;

}  // namespace

std::uint32_t register_slot(const SlotOps* ops, void* initial) {
  std::lock_guard lock(g_register_mutex);
  const std::uint32_t index = g_count.load(std::memory_order_relaxed);
  if (index >= kMaxContextSlots) {
    ops->destroy(initial);
    MW_PANIC("too many context slots registered; raise kMaxContextSlots");
  }
  g_slots[index] = Registered{ops, initial};
  g_count.store(index + 1, std::memory_order_release);
  return index;
}

const void* current(std::uint32_t index) noexcept {
  const Entry& e = t_table.entries[index];
  return e.value ? e.value : g_slots[index].initial;
}

void set(std::uint32_t index, void* value) {
  Entry& e = t_table.entries[index];
  const SlotOps* ops = g_slots[index].ops;
  if (e.owned) {
    ops->move_assign(e.value, value);
  } else {
    // Borrowed from a snapshot (or the initial value): never written; the
    // thread gets its own copy.
    e.value = ops->move_new(value);
    e.owned = true;
  }
}

Entry push(std::uint32_t index, void* owned_value) noexcept {
  Entry& e = t_table.entries[index];
  const Entry previous = e;
  e = Entry{owned_value, true};
  return previous;
}

void pop(std::uint32_t index, Entry previous) noexcept {
  Entry& e = t_table.entries[index];
  if (e.owned) g_slots[index].ops->destroy(e.value);
  e = previous;
}

}  // namespace context_detail

ContextSnapshot ContextSnapshot::capture() {
  ContextSnapshot s;
  const std::uint32_t count = context_detail::g_count.load(std::memory_order_acquire);
  for (std::uint32_t i = 0; i < count; ++i) {
    s.values_[i] = context_detail::g_slots[i].ops->copy_new(context_detail::current(i));
    s.count_ = i + 1;  // so the destructor frees what was copied if a copy throws
  }
  return s;
}

ContextSnapshot::ContextSnapshot(ContextSnapshot&& other) noexcept
    : count_(std::exchange(other.count_, 0)), values_(other.values_) {}

ContextSnapshot::~ContextSnapshot() {
  for (std::uint32_t i = 0; i < count_; ++i) context_detail::g_slots[i].ops->destroy(values_[i]);
}

ContextSnapshot::Installed::Installed(const ContextSnapshot& snapshot) noexcept
    : count_(snapshot.count_) {
  auto& entries = context_detail::t_table.entries;
  for (std::uint32_t i = 0; i < count_; ++i) {
    previous_[i] = entries[i];
    entries[i] = context_detail::Entry{snapshot.values_[i], false};
  }
}

ContextSnapshot::Installed::~Installed() {
  for (std::uint32_t i = count_; i-- > 0;) context_detail::pop(i, previous_[i]);
}

namespace {

// Runs task(k) for each k in [0, count), each its own TBB task, with the
// caller's context installed around each and the whole loop isolated.
template <class Task>
void run_tasks(std::uint64_t count, const Task& task) {
  const ContextSnapshot snapshot = ContextSnapshot::capture();
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(
        tbb::blocked_range<std::uint64_t>(0, count, 1),
        [&](const tbb::blocked_range<std::uint64_t>& r) {
          const ContextSnapshot::Installed installed(snapshot);
          for (std::uint64_t k = r.begin(); k != r.end(); ++k) task(k);
        },
        tbb::simple_partitioner());
  });
}

void check_chunk(std::int64_t size) {
  if (size < 1) MW_PANIC("parallel loop: a task needs at least one element");
}

// [begin, end) in chunks of `grain`, computed in unsigned arithmetic so that
// any int64 range works without overflow.
template <class Body>
void run_chunks(std::int64_t begin, std::int64_t end, std::int64_t grain, const Body& body) {
  check_chunk(grain);
  if (end <= begin) return;
  const std::uint64_t n = static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(begin);
  const std::uint64_t g = static_cast<std::uint64_t>(grain);
  const std::uint64_t count = (n - 1) / g + 1;
  run_tasks(count, [&](std::uint64_t k) {
    const std::uint64_t lo_off = k * g;  // < n, no overflow
    const std::uint64_t hi_off = n - lo_off <= g ? n : lo_off + g;
    const auto lo = static_cast<std::int64_t>(static_cast<std::uint64_t>(begin) + lo_off);
    const auto hi = static_cast<std::int64_t>(static_cast<std::uint64_t>(begin) + hi_off);
    body(static_cast<std::int64_t>(k), lo, hi);
  });
}

}  // namespace

void parallel_for(std::int64_t begin, std::int64_t end, std::int64_t grain,
                  FunctionRef<void(std::int64_t, std::int64_t)> body) {
  run_chunks(begin, end, grain,
             [&](std::int64_t, std::int64_t lo, std::int64_t hi) { body(lo, hi); });
}

void parallel_for_each(std::int64_t n, FunctionRef<void(std::int64_t)> body) {
  if (n <= 0) return;
  run_tasks(static_cast<std::uint64_t>(n),
            [&](std::uint64_t i) { body(static_cast<std::int64_t>(i)); });
}

void parallel_rows(std::int64_t y0, std::int64_t y1, std::int64_t rows_per_task,
                   FunctionRef<void(std::int64_t, std::int64_t)> body) {
  run_chunks(y0, y1, rows_per_task,
             [&](std::int64_t, std::int64_t lo, std::int64_t hi) { body(lo, hi); });
}

void parallel_bands(std::int64_t y0, std::int64_t y1, std::int64_t band_height,
                    FunctionRef<void(std::int64_t, std::int64_t, std::int64_t)> body) {
  run_chunks(y0, y1, band_height, body);
}

void parallel_tiles(std::int64_t cols, std::int64_t rows,
                    FunctionRef<void(std::int64_t, std::int64_t)> body) {
  if (cols <= 0 || rows <= 0) return;
  const ContextSnapshot snapshot = ContextSnapshot::capture();
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(
        tbb::blocked_range2d<std::int64_t>(0, rows, 1, 0, cols, 1),
        [&](const tbb::blocked_range2d<std::int64_t>& r) {
          const ContextSnapshot::Installed installed(snapshot);
          for (std::int64_t row = r.rows().begin(); row != r.rows().end(); ++row) {
            for (std::int64_t col = r.cols().begin(); col != r.cols().end(); ++col) body(col, row);
          }
        },
        tbb::simple_partitioner());
  });
}

std::size_t pool_threads() {
  const int arena = tbb::this_task_arena::max_concurrency();
  const std::size_t limit =
      tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  const std::size_t threads = arena > 1 ? static_cast<std::size_t>(arena) : 1;
  return std::max<std::size_t>(1, std::min(threads, limit));
}

}  // namespace marblewick_base
