#include "libs/base/parallel.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "libs/base/function_ref.hpp"
#include "libs/base/panic.hpp"
#include "libs/testing/panic/panic.hpp"

namespace marblewick_base {
namespace {

using namespace std::chrono_literals;
using marblewick_testing::panic_message;

// The slots every test uses; a test process registers each once.
ContextSlot<std::string>& language() {
  static ContextSlot<std::string> slot{"initial"};
  return slot;
}
ContextSlot<int>& number() {
  static ContextSlot<int> slot{-1};
  return slot;
}
ContextSlot<std::shared_ptr<const int>>& shared() {
  static ContextSlot<std::shared_ptr<const int>> slot;
  return slot;
}

// ---------------------------------------------------------------- FunctionRef

int twice(int x) { return 2 * x; }

TEST(FunctionRef, CallsLambdasFunctionsAndFunctors) {
  int calls = 0;
  auto lambda = [&](int x) { return x + ++calls; };
  FunctionRef<int(int)> a = lambda;
  EXPECT_EQ(a(10), 11);
  EXPECT_EQ(a(10), 12);
  FunctionRef<int(int)> b = twice;
  EXPECT_EQ(b(21), 42);
  FunctionRef<int(int)> c = &twice;
  EXPECT_EQ(c(4), 8);
  struct Functor {
    int operator()(int x) const { return x - 1; }
  };
  const Functor f;
  FunctionRef<long(short)> d = f;  // converting arguments and result
  EXPECT_EQ(d(5), 4);
  FunctionRef<int(int)> copy = a;  // refers to the same lambda
  EXPECT_EQ(copy(0), 3);
  EXPECT_EQ(calls, 3);
  auto take_ref = [](FunctionRef<void(std::unique_ptr<int>)> g) { g(std::make_unique<int>(1)); };
  int got = 0;
  take_ref([&](std::unique_ptr<int> p) { got = *p; });  // move-only argument
  EXPECT_EQ(got, 1);
}

// ---------------------------------------------------------------- slots

TEST(ContextSlot, InitialSetScopeAndPerThread) {
  ContextSlot<std::string>& slot = language();
  EXPECT_EQ(slot.get(), "initial");
  {
    auto outer = slot.scoped("outer");
    EXPECT_EQ(slot.get(), "outer");
    {
      auto inner = slot.scoped("inner");
      EXPECT_EQ(slot.get(), "inner");
      slot.set("changed in inner");
      EXPECT_EQ(slot.get(), "changed in inner");
    }
    EXPECT_EQ(slot.get(), "outer");
    std::thread([&] {
      // Another thread has its own value.
      EXPECT_EQ(slot.get(), "initial");
      slot.set("thread");
      EXPECT_EQ(slot.get(), "thread");
    }).join();
    EXPECT_EQ(slot.get(), "outer");
  }
  EXPECT_EQ(slot.get(), "initial");
  slot.set("set");
  EXPECT_EQ(slot.get(), "set");
  slot.set("initial");
}

TEST(ContextSlot, RegistrationIsThreadSafe) {
  constexpr int kThreads = 8;
  std::vector<std::unique_ptr<ContextSlot<int>>> slots(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&slots, t] { slots[t] = std::make_unique<ContextSlot<int>>(100 + t); });
    }
  }
  std::set<std::uint32_t> indices;
  for (int t = 0; t < kThreads; ++t) {
    indices.insert(slots[t]->index());
    EXPECT_EQ(slots[t]->get(), 100 + t);
  }
  EXPECT_EQ(indices.size(), static_cast<std::size_t>(kThreads));
  // All of them travel into tasks.
  auto scope = slots[3]->scoped(7);
  parallel_for_each(16, [&](std::int64_t) {
    EXPECT_EQ(slots[3]->get(), 7);
    EXPECT_EQ(slots[4]->get(), 104);
  });
}

TEST(ContextSnapshot, CarriesContextToAnotherThread) {
  auto a = language().scoped("captured");
  auto b = number().scoped(5);
  const ContextSnapshot snapshot = ContextSnapshot::capture();
  std::thread([&] {
    number().set(99);  // the thread's own value
    {
      const ContextSnapshot::Installed installed(snapshot);
      EXPECT_EQ(language().get(), "captured");
      EXPECT_EQ(number().get(), 5);
      number().set(6);  // a private copy, not the snapshot's value
      EXPECT_EQ(number().get(), 6);
    }
    EXPECT_EQ(language().get(), "initial");
    EXPECT_EQ(number().get(), 99);
    const ContextSnapshot::Installed again(snapshot);
    EXPECT_EQ(number().get(), 5);
  }).join();
}

// ---------------------------------------------------------------- coverage

struct ChunkCase {
  std::int64_t begin, end, grain;
};

TEST(Parallel, ForCoversEachIndexOnceInAlignedChunks) {
  const ChunkCase cases[] = {
      {0, 1, 1}, {0, 1000, 1}, {0, 1000, 7}, {-50, 50, 10}, {3, 10, 100}, {0, 4096, 64},
  };
  for (const auto& c : cases) {
    std::vector<std::atomic<int>> hits(c.end - c.begin);
    std::mutex m;
    std::set<std::pair<std::int64_t, std::int64_t>> chunks;
    parallel_for(c.begin, c.end, c.grain, [&](std::int64_t lo, std::int64_t hi) {
      {
        std::lock_guard lock(m);
        chunks.insert({lo, hi});
      }
      for (std::int64_t i = lo; i < hi; ++i) hits[i - c.begin].fetch_add(1);
    });
    for (auto& h : hits) ASSERT_EQ(h.load(), 1) << c.begin << ".." << c.end << " by " << c.grain;
    // Chunks: aligned to begin, all `grain` long but the last.
    std::int64_t expect_lo = c.begin;
    for (const auto& [lo, hi] : chunks) {
      EXPECT_EQ(lo, expect_lo);
      EXPECT_EQ(hi, std::min(lo + c.grain, c.end));
      expect_lo = hi;
    }
    EXPECT_EQ(expect_lo, c.end);
  }
}

TEST(Parallel, ForHandlesTheWholeInt64RangeWithoutOverflow) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::mutex m;
  std::set<std::pair<std::int64_t, std::int64_t>> chunks;
  parallel_for(kMin, kMax, std::int64_t{1} << 62, [&](std::int64_t lo, std::int64_t hi) {
    std::lock_guard lock(m);
    chunks.insert({lo, hi});
  });
  const std::set<std::pair<std::int64_t, std::int64_t>> expected = {
      {kMin, kMin / 2}, {kMin / 2, 0}, {0, kMax / 2 + 1}, {kMax / 2 + 1, kMax}};
  EXPECT_EQ(chunks, expected);
}

TEST(Parallel, ForEachRowsBandsAndTilesCoverExactlyOnce) {
  {
    std::vector<std::atomic<int>> hits(1000);
    parallel_for_each(1000, [&](std::int64_t i) { hits[i].fetch_add(1); });
    for (auto& h : hits) ASSERT_EQ(h.load(), 1);
  }
  {
    std::vector<std::atomic<int>> hits(300);
    parallel_rows(-100, 200, 16, [&](std::int64_t lo, std::int64_t hi) {
      EXPECT_LT(lo, hi);
      EXPECT_LE(hi - lo, 16);
      EXPECT_EQ((lo + 100) % 16, 0);
      for (std::int64_t y = lo; y < hi; ++y) hits[y + 100].fetch_add(1);
    });
    for (auto& h : hits) ASSERT_EQ(h.load(), 1);
  }
  {
    std::vector<std::atomic<int>> band_hits(7);  // ceil(100 / 16)
    std::vector<std::atomic<int>> hits(100);
    parallel_bands(5, 105, 16, [&](std::int64_t band, std::int64_t lo, std::int64_t hi) {
      ASSERT_GE(band, 0);
      ASSERT_LT(band, 7);
      band_hits[band].fetch_add(1);
      EXPECT_EQ(lo, 5 + band * 16);
      EXPECT_EQ(hi, std::min<std::int64_t>(lo + 16, 105));
      for (std::int64_t y = lo; y < hi; ++y) hits[y - 5].fetch_add(1);
    });
    for (auto& h : band_hits) ASSERT_EQ(h.load(), 1);
    for (auto& h : hits) ASSERT_EQ(h.load(), 1);
  }
  {
    constexpr int kCols = 13, kRows = 9;
    std::vector<std::atomic<int>> hits(kCols * kRows);
    parallel_tiles(kCols, kRows, [&](std::int64_t col, std::int64_t row) {
      ASSERT_GE(col, 0);
      ASSERT_LT(col, kCols);
      ASSERT_GE(row, 0);
      ASSERT_LT(row, kRows);
      hits[row * kCols + col].fetch_add(1);
    });
    for (auto& h : hits) ASSERT_EQ(h.load(), 1);
  }
}

TEST(Parallel, EmptyRangesCallNothing) {
  std::atomic<int> calls{0};
  auto range = [&](std::int64_t, std::int64_t) { calls.fetch_add(1); };
  auto one = [&](std::int64_t) { calls.fetch_add(1); };
  parallel_for(0, 0, 1, range);
  parallel_for(10, 3, 4, range);
  parallel_for_each(0, one);
  parallel_for_each(-5, one);
  parallel_rows(7, 7, 16, range);
  parallel_rows(8, -8, 16, range);
  parallel_bands(0, 0, 8, [&](std::int64_t, std::int64_t, std::int64_t) { calls.fetch_add(1); });
  parallel_tiles(0, 10, range);
  parallel_tiles(10, 0, range);
  parallel_tiles(-1, -1, range);
  EXPECT_EQ(calls.load(), 0);
}

TEST(Parallel, ChunkBelowOnePanics) {
  auto range = [](std::int64_t, std::int64_t) {};
  const std::string message = "parallel loop: a task needs at least one element";
  EXPECT_EQ(panic_message([&] { parallel_for(0, 10, 0, range); }), message);
  EXPECT_EQ(panic_message([&] { parallel_rows(0, 10, -1, range); }), message);
  EXPECT_EQ(panic_message([&] {
              parallel_bands(0, 10, 0, [](std::int64_t, std::int64_t, std::int64_t) {});
            }),
            message);
  EXPECT_EQ(panic_message([&] { parallel_for(0, 0, 0, range); }), message);  // checked even when empty
}

// ---------------------------------------------------------------- context

// Runs every helper with `body` as each task's work.
void run_every_helper(const std::function<void()>& body) {
  parallel_for(0, 64, 1, [&](std::int64_t, std::int64_t) { body(); });
  parallel_for_each(64, [&](std::int64_t) { body(); });
  parallel_rows(0, 256, 4, [&](std::int64_t, std::int64_t) { body(); });
  parallel_bands(0, 256, 4, [&](std::int64_t, std::int64_t, std::int64_t) { body(); });
  parallel_tiles(8, 8, [&](std::int64_t, std::int64_t) { body(); });
}

TEST(Parallel, EveryTaskOfEveryHelperSeesTheCallersSlots) {
  auto a = language().scoped("de");
  auto b = number().scoped(42);
  auto c = shared().scoped(std::make_shared<const int>(7));
  const int* const caller_pointer = shared().get().get();
  std::atomic<int> tasks{0}, wrong{0};
  std::mutex m;
  std::set<std::thread::id> threads;
  run_every_helper([&] {
    tasks.fetch_add(1);
    if (language().get() != "de" || number().get() != 42 || shared().get().get() != caller_pointer) {
      wrong.fetch_add(1);
    }
    {
      std::lock_guard lock(m);
      threads.insert(std::this_thread::get_id());
    }
    std::this_thread::sleep_for(200us);  // lets pool threads join in
  });
  EXPECT_EQ(tasks.load(), 64 + 64 + 64 + 64 + 64);
  EXPECT_EQ(wrong.load(), 0);
  if (std::thread::hardware_concurrency() > 1) {
    threads.erase(std::this_thread::get_id());
    EXPECT_FALSE(threads.empty()) << "no task ran on a pool thread";
  }
  EXPECT_EQ(language().get(), "de");
  EXPECT_EQ(number().get(), 42);
  EXPECT_EQ(*shared().get(), 7);
}

TEST(Parallel, NestedLoopsSeeTheValueOfTheTaskThatStartedThem) {
  auto a = language().scoped("outer caller");
  std::atomic<int> inner_tasks{0}, wrong{0};
  parallel_for_each(16, [&](std::int64_t i) {
    if (language().get() != "outer caller") wrong.fetch_add(1);
    auto scope = number().scoped(static_cast<int>(i));  // per outer task
    parallel_rows(0, 64, 2, [&](std::int64_t, std::int64_t) {
      if (number().get() != i || language().get() != "outer caller") wrong.fetch_add(1);
      // A third level, as a tile loop.
      parallel_tiles(2, 2, [&](std::int64_t, std::int64_t) {
        if (number().get() != i) wrong.fetch_add(1);
        inner_tasks.fetch_add(1);
      });
      std::this_thread::sleep_for(50us);
    });
    if (number().get() != i) wrong.fetch_add(1);
  });
  EXPECT_EQ(inner_tasks.load(), 16 * 32 * 4);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(number().get(), -1);
  EXPECT_EQ(language().get(), "outer caller");
}

// While a thread waits for an inner loop it runs only that loop's tasks, never
// another task of the outer loop (which would start inside the first).
TEST(Parallel, NestedLoopsAreIsolated) {
  static thread_local int outer_depth = 0;
  std::atomic<int> reentered{0}, outer_tasks{0};
  parallel_for_each(64, [&](std::int64_t) {
    if (++outer_depth > 1) reentered.fetch_add(1);
    outer_tasks.fetch_add(1);
    parallel_rows(0, 32, 1, [&](std::int64_t, std::int64_t) {
      std::this_thread::sleep_for(20us);
    });
    --outer_depth;
  });
  EXPECT_EQ(outer_tasks.load(), 64);
  EXPECT_EQ(reentered.load(), 0);
}

// Every pool thread gets its own value of `slot` through raw TBB (which
// installs nothing); returns the values so set, by thread.
std::map<std::thread::id, int> give_pool_threads_own_values(ContextSlot<int>& slot) {
  std::mutex m;
  std::map<std::thread::id, int> own;
  tbb::parallel_for(0, 256, [&](int) {
    const auto id = std::this_thread::get_id();
    std::lock_guard lock(m);
    if (!own.contains(id)) {
      const int value = 1000 + static_cast<int>(own.size());
      slot.set(value);
      own[id] = value;
    }
    std::this_thread::sleep_for(100us);
  });
  return own;
}

// Checks with raw TBB that each thread still has its own value.
int count_threads_without_own_value(ContextSlot<int>& slot,
                                    const std::map<std::thread::id, int>& own) {
  std::atomic<int> wrong{0};
  tbb::parallel_for(0, 256, [&](int) {
    const auto it = own.find(std::this_thread::get_id());
    const int expected = it == own.end() ? -7 : it->second;
    if (slot.get() != expected) wrong.fetch_add(1);
    std::this_thread::sleep_for(50us);
  });
  return wrong.load();
}

TEST(Parallel, PoolThreadsGetTheirOwnValuesBackAfterTasks) {
  static ContextSlot<int> slot{-7};
  const auto caller = std::this_thread::get_id();
  const auto own = give_pool_threads_own_values(slot);
  const int caller_value = own.contains(caller) ? own.at(caller) : -7;

  {
    auto scope = slot.scoped(5);
    std::atomic<int> wrong{0};
    run_every_helper([&] {
      if (slot.get() != 5) wrong.fetch_add(1);
      slot.set(6);  // lasts to the end of this task only
      if (slot.get() != 6) wrong.fetch_add(1);
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(slot.get(), 5);  // the caller's value is unchanged
  }
  EXPECT_EQ(slot.get(), caller_value);
  EXPECT_EQ(count_threads_without_own_value(slot, own), 0);

  // The same after tasks that throw.
  {
    auto scope = slot.scoped(8);
    EXPECT_THROW(parallel_for_each(64,
                                   [&](std::int64_t i) {
                                     slot.set(9);
                                     std::this_thread::sleep_for(100us);
                                     if (i % 5 == 4) throw std::runtime_error("task failed");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(slot.get(), 8);
  }
  EXPECT_EQ(count_threads_without_own_value(slot, own), 0);
}

// ---------------------------------------------------------------- exceptions

TEST(Parallel, ExceptionsReachTheCallerUnchanged) {
  auto scope = number().scoped(3);
  EXPECT_EQ(panic_message([] {
              parallel_for(0, 1000, 10, [](std::int64_t lo, std::int64_t) {
                if (lo == 500) MW_PANIC("tile index out of range");
              });
            }),
            "tile index out of range");
  EXPECT_THROW(parallel_tiles(4, 4,
                              [](std::int64_t col, std::int64_t row) {
                                if (col == 3 && row == 2) throw std::out_of_range("x");
                              }),
               std::out_of_range);
  EXPECT_THROW(parallel_rows(0, 8, 1, [](std::int64_t, std::int64_t) { throw 17; }), int);
  // From a nested loop, through the outer one.
  EXPECT_EQ(panic_message([] {
              parallel_for_each(8, [](std::int64_t i) {
                parallel_bands(0, 64, 8, [&](std::int64_t band, std::int64_t, std::int64_t) {
                  if (i == 6 && band == 5) MW_PANIC("nested failure");
                });
              });
            }),
            "nested failure");
  EXPECT_EQ(number().get(), 3);
  // The pool still works afterwards.
  std::atomic<int> n{0};
  parallel_for_each(100, [&](std::int64_t) { n.fetch_add(1); });
  EXPECT_EQ(n.load(), 100);
}

TEST(Parallel, PoolThreadsFollowsTheArenaAndTheParallelismLimit) {
  const std::size_t outside = pool_threads();
  EXPECT_GE(outside, 1u);
  if (const unsigned hw = std::thread::hardware_concurrency(); hw > 0) {
    EXPECT_LE(outside, hw);
  }

  std::size_t in_one_thread_arena = 0;
  tbb::task_arena(1).execute([&] { in_one_thread_arena = pool_threads(); });
  EXPECT_EQ(in_one_thread_arena, 1u);

  {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 1);
    EXPECT_EQ(pool_threads(), 1u);
    // A wider arena does not lift the process-wide limit.
    std::size_t in_wide_arena = 0;
    tbb::task_arena(4).execute([&] { in_wide_arena = pool_threads(); });
    EXPECT_EQ(in_wide_arena, 1u);
  }
  EXPECT_EQ(pool_threads(), outside);  // the limit ends with its control
}

}  // namespace
}  // namespace marblewick_base
