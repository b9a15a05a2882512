#include "libs/base/once_cell.hpp"

#include "libs/base/panic.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace marblewick_base {
namespace {

constexpr int kThreads = 16;

TEST(OnceCell, ManyThreadsReleasedTogetherShareOneBuild) {
  OnceCell<std::string> cell;
  std::atomic<int> builds{0};
  std::latch start(kThreads);
  std::vector<const std::string*> seen(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        seen[i] = &cell.get_or_build([&] {
          builds.fetch_add(1);
          return std::string("built by ") + std::to_string(i);
        });
      });
    }
  }
  EXPECT_EQ(builds.load(), 1);
  ASSERT_NE(cell.get(), nullptr);
  for (const std::string* value : seen) EXPECT_EQ(value, cell.get());
  EXPECT_EQ(cell.get()->rfind("built by ", 0), 0u);
}

TEST(OnceCell, GetIsNoneWhileEmptyOrBuildingThenTheValueNeverRebuilt) {
  OnceCell<int> cell;
  EXPECT_EQ(cell.get(), nullptr);

  std::latch entered(1);
  std::latch release(1);
  const int* built = nullptr;
  std::jthread builder([&] {
    built = &cell.get_or_build([&] {
      entered.count_down();
      release.wait();
      return 42;
    });
  });
  entered.wait();
  EXPECT_EQ(cell.get(), nullptr);  // being built
  release.count_down();
  builder.join();

  ASSERT_NE(cell.get(), nullptr);
  EXPECT_EQ(cell.get(), built);
  EXPECT_EQ(*cell.get(), 42);
  bool rebuilt = false;
  const int& again = cell.get_or_build([&] {
    rebuilt = true;
    return 7;
  });
  EXPECT_FALSE(rebuilt);
  EXPECT_EQ(&again, built);
  EXPECT_EQ(again, 42);
}

TEST(OnceCell, ThrowingBuilderLeavesItEmptyRethrowsAndALaterCallBuilds) {
  struct NotStd {};
  const std::vector<std::pair<const char*, std::function<int()>>> throwers = {
      {"panic", []() -> int { MW_PANIC("tables could not be built"); }},
      {"std exception", []() -> int { throw std::runtime_error("no fonts"); }},
      {"other exception", []() -> int { throw NotStd{}; }},
  };
  for (const auto& [name, thrower] : throwers) {
    SCOPED_TRACE(name);
    OnceCell<int> cell;
    try {
      cell.get_or_build(thrower);
      ADD_FAILURE() << "the builder's exception did not reach its caller";
    } catch (const Panic& p) {
      EXPECT_EQ(p.message(), "tables could not be built");
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "no fonts");
    } catch (const NotStd&) {
    }
    EXPECT_EQ(cell.get(), nullptr);
    EXPECT_EQ(cell.get_or_build([] { return 5; }), 5);
    EXPECT_EQ(*cell.get(), 5);
  }
}

TEST(OnceCell, WaitersOfAFailedBuildGetExactlyOneMoreBuild) {
  OnceCell<std::string> cell;
  std::latch entered(1);
  std::latch release(1);
  std::latch waiters_started(kThreads);
  std::atomic<int> builds{0};
  std::vector<const std::string*> seen(kThreads);

  std::jthread failing([&] {
    EXPECT_THROW(cell.get_or_build([&]() -> std::string {
      entered.count_down();
      release.wait();
      MW_PANIC("font scan failed");
    }),
                 Panic);
  });
  entered.wait();
  {
    std::vector<std::jthread> waiters;
    for (int i = 0; i < kThreads; ++i) {
      waiters.emplace_back([&, i] {
        waiters_started.count_down();
        seen[i] = &cell.get_or_build([&] {
          builds.fetch_add(1);
          return std::string("second build");
        });
      });
    }
    waiters_started.wait();
    release.count_down();  // the first build fails while the waiters wait
    failing.join();
  }
  EXPECT_EQ(builds.load(), 1);
  ASSERT_NE(cell.get(), nullptr);
  EXPECT_EQ(*cell.get(), "second build");
  for (const std::string* value : seen) EXPECT_EQ(value, cell.get());
}

// An engine behind its own mutex neither copies nor moves: it is built in
// place, and the cell destroys it exactly once, and only when it was built.
TEST(OnceCell, BuildsAnImmovableValueInPlaceAndDestroysOnlyABuiltOne) {
  struct Guarded {
    std::mutex mutex;
    std::shared_ptr<int> owned;
  };
  auto tracker = std::make_shared<int>(3);
  {
    OnceCell<Guarded> cell;
    const Guarded& g = cell.get_or_build([&] { return Guarded{{}, tracker}; });
    EXPECT_EQ(*g.owned, 3);
    EXPECT_EQ(tracker.use_count(), 2);
  }
  EXPECT_EQ(tracker.use_count(), 1);
  {
    OnceCell<Guarded> failed;
    EXPECT_THROW(failed.get_or_build([]() -> Guarded { throw std::runtime_error("x"); }),
                 std::runtime_error);
  }  // nothing to destroy
  EXPECT_EQ(tracker.use_count(), 1);
}

}  // namespace
}  // namespace marblewick_base
