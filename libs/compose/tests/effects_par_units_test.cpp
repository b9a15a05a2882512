#include "libs/compose/effects/par_units.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "libs/testing/panic/panic.hpp"

namespace marblewick_compose::effects {
namespace {

using marblewick_testing::panic_message;

// Runs `f` with the pool limited to one thread.
template <class F>
auto single_threaded(F f) {
  const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  return f();
}

TEST(EffectsParUnits, WorkerCountFollowsThresholdsAndPool) {
  const std::size_t pool = std::min<std::size_t>(marblewick_base::pool_threads(), MAX_WORKERS);
  struct Case {
    Work work;
    std::size_t workers;
  };
  const Case cases[] = {
      {{0}, 1},
      {{65535}, 1},  // a 255 x 257 map stays on the calling thread
      {{65536}, pool},  // a 256 x 256 map may use threads
      {{2047, REFINE_THREADS_FROM}, 1},
      {{2048, REFINE_THREADS_FROM}, pool},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(worker_count(c.work), c.workers) << c.work.count;
  }
  EXPECT_EQ(single_threaded([] { return worker_count(Work{1 << 20}); }), 1u);
}

// Fills two outputs with their unit indices: a with units of 7, b of 3.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> unit_indices(std::size_t units) {
  std::vector<std::uint32_t> a(units * 7 - 4);  // the last unit is short
  std::vector<std::uint32_t> b(units * 3);
  par_units(Work{a.size()}, Units<std::uint32_t>{a, 7}, Units<std::uint32_t>{b, 3}, no_scratch,
            [](NoScratch&, std::size_t unit, std::span<std::uint32_t> sa,
               std::span<std::uint32_t> sb) {
              for (auto& v : sa) v = static_cast<std::uint32_t>(unit + 1);
              for (auto& v : sb) v = static_cast<std::uint32_t>(unit + 1);
            });
  return {a, b};
}

TEST(EffectsParUnits, EveryUnitOnceWithItsSlices) {
  for (const std::size_t units : {1u, 2u, 9u, 30000u}) {
    const auto [a, b] = unit_indices(units);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], i / 7 + 1) << units << " " << i;
    for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], i / 3 + 1) << units << " " << i;
    EXPECT_EQ(single_threaded([&] { return unit_indices(units); }), unit_indices(units));
  }
}

TEST(EffectsParUnits, EmptyOutputAndZeroUnitLength) {
  std::vector<float> none;
  int calls = 0;
  int scratches = 0;
  par_units(Work{1 << 20}, Units<float>{none, 4}, [&] { return ++scratches; },
            [&](int&, std::size_t, std::span<float>) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(scratches, 0);

  std::vector<float> out(5);
  std::vector<std::size_t> seen;
  par_units(Work{out.size()}, Units<float>{out, 0}, no_scratch,
            [&](NoScratch&, std::size_t unit, std::span<float> s) {
              seen.push_back(unit);
              EXPECT_EQ(s.size(), 1u);
            });
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(EffectsParUnits, SmallWorkStaysOnTheCallingThreadWithOneScratch) {
  std::vector<float> out(255 * 257);
  const auto caller = std::this_thread::get_id();
  std::atomic<int> scratches{0};
  std::atomic<int> elsewhere{0};
  par_units(Work{out.size()}, Units<float>{out, 255}, [&] { return ++scratches; },
            [&](int&, std::size_t, std::span<float>) {
              if (std::this_thread::get_id() != caller) ++elsewhere;
            });
  EXPECT_EQ(scratches.load(), 1);
  EXPECT_EQ(elsewhere.load(), 0);
}

TEST(EffectsParUnits, WorkersTakeWholeJobsInOrderWithOneScratchEach) {
  // 1000 rows: jobs of ceil(1000 / (workers * 8)) rows. Each scratch is a
  // worker's number; every worker sees its units in increasing order, in
  // runs that start at a job boundary.
  const std::size_t units = 1000;
  std::vector<float> out(units * 100);
  const std::size_t workers = worker_count(Work{out.size()});
  const std::size_t batch = (units + workers * 8 - 1) / (workers * 8);
  std::mutex m;
  std::map<int, std::vector<std::size_t>> by_worker;
  std::atomic<int> scratches{0};
  par_units(Work{out.size()}, Units<float>{out, 100}, [&] { return scratches++; },
            [&](int& worker, std::size_t unit, std::span<float>) {
              const std::lock_guard lock(m);
              by_worker[worker].push_back(unit);
            });
  EXPECT_LE(static_cast<std::size_t>(scratches.load()), workers);
  std::size_t seen = 0;
  for (const auto& [worker, list] : by_worker) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      const bool continues = k > 0 && list[k] == list[k - 1] + 1;
      ASSERT_TRUE(continues || list[k] % batch == 0) << worker << " " << list[k];
      ASSERT_TRUE(k == 0 || list[k] > list[k - 1]);
    }
    seen += list.size();
  }
  EXPECT_EQ(seen, units);

  // Fewer units than threads: at most one worker per unit.
  std::vector<float> three_rows(3 * 30000);
  std::atomic<int> few{0};
  par_units(Work{three_rows.size()}, Units<float>{three_rows, 30000}, [&] { return few++; },
            [](int&, std::size_t, std::span<float>) {});
  EXPECT_LE(few.load(), 3);
}

marblewick_base::ContextSlot<std::string>& caller_label() {
  static marblewick_base::ContextSlot<std::string> slot{"pool"};
  return slot;
}

TEST(EffectsParUnits, UnitsSeeTheCallersContext) {
  const auto scope = caller_label().scoped("caller");
  std::vector<std::uint8_t> out(1 << 18);
  par_units(Work{out.size()}, Units<std::uint8_t>{out, 64}, no_scratch,
            [](NoScratch&, std::size_t, std::span<std::uint8_t> s) {
              for (auto& v : s) v = caller_label().get() == "caller";
            });
  for (const std::uint8_t v : out) ASSERT_EQ(v, 1);
}

TEST(EffectsParUnits, AFailingUnitReachesTheCaller) {
  auto fail_at = [](std::size_t count, std::size_t bad) {
    std::vector<float> out(count);
    par_units(Work{count}, Units<float>{out, 16}, no_scratch,
              [&](NoScratch&, std::size_t unit, std::span<float>) {
                if (unit == bad) MW_PANIC("unit failed");
              });
  };
  // On the calling thread alone the unit's own failure unwinds.
  EXPECT_EQ(panic_message([&] { fail_at(4096, 3); }), "unit failed");
  EXPECT_EQ(single_threaded([&] { return panic_message([&] { fail_at(1 << 20, 100); }); }),
            "unit failed");
  if (worker_count(Work{1 << 20}) < 2) GTEST_SKIP() << "one pool thread";
  EXPECT_EQ(panic_message([&] { fail_at(1 << 20, 100); }), "a scoped thread panicked");
}

TEST(EffectsParUnits, ParFillComputesEveryElementFromItsIndex) {
  for (const std::size_t count : {0u, 10u, 300001u}) {
    const auto v = par_fill<std::uint32_t>(count, 1000, [](std::size_t i) {
      return static_cast<std::uint32_t>(i * 3 + 1);
    });
    ASSERT_EQ(v.size(), count);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(v[i], i * 3 + 1);
  }
  EXPECT_EQ(par_fill<float>(3, 0, [](std::size_t i) { return float(i); }),
            (std::vector<float>{0, 1, 2}));
}

// Every destination row gets the index of its source row and its length.
std::vector<float> tagged_rows(std::size_t count, std::size_t width) {
  std::vector<float> src(count);
  for (std::size_t i = 0; i < count; ++i) src[i] = static_cast<float>(i / width);
  std::vector<float> dst(count, -1.0f);
  rows_par(src, dst, width, [](std::span<const float> s, std::span<float> d) {
    ASSERT_EQ(s.size(), d.size());
    for (std::size_t k = 0; k < d.size(); ++k) d[k] = s[0] * 1000.0f + static_cast<float>(s.size());
  });
  return dst;
}

TEST(EffectsParUnits, RowsParCoversEveryRowPairOnce) {
  for (const std::size_t count : {10u, 70000u, 300 * 301u + 17u}) {
    const std::size_t width = 301;
    const auto dst = tagged_rows(count, width);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t row = i / width;
      const std::size_t len = std::min(width, count - row * width);
      ASSERT_EQ(dst[i], static_cast<float>(row) * 1000.0f + static_cast<float>(len)) << count << " " << i;
    }
    EXPECT_EQ(single_threaded([&] { return tagged_rows(count, width); }), dst);
  }
  // Rows wider than the source: one short pair.
  EXPECT_EQ(tagged_rows(70000, 100000)[69999], 70000.0f);
}

TEST(EffectsParUnits, RowsParPairsStopAtTheShorterSideAndWidthZeroDoesNothing) {
  std::vector<float> src(200000, 1.0f);
  std::vector<float> dst(1000, 0.0f);
  int rows = 0;
  rows_par(src, dst, 100, [&](std::span<const float>, std::span<float> d) {
    ++rows;
    d[0] = 2.0f;
  });
  EXPECT_EQ(rows, 10);
  rows_par(src, dst, 0, [](std::span<const float>, std::span<float> d) { d[0] = 5.0f; });
  EXPECT_EQ(dst[0], 2.0f);
  EXPECT_EQ(dst[1], 0.0f);
}

TEST(EffectsParUnits, RowsParFailureReachesTheCaller) {
  std::vector<float> src(1 << 20);
  std::vector<float> dst(1 << 20);
  auto run = [&] {
    rows_par(src, dst, 1024, [&](std::span<const float> s, std::span<float>) {
      if (s.data() == src.data() + 5 * 1024) MW_PANIC("row failed");
    });
  };
  EXPECT_EQ(single_threaded([&] { return panic_message(run); }), "row failed");
  if (worker_count(Work{src.size()}) < 2) GTEST_SKIP() << "one pool thread";
  EXPECT_EQ(panic_message(run), "a scoped thread panicked");
}

}  // namespace
}  // namespace marblewick_compose::effects
