#include "libs/text/warm_slot.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace marblewick_text::warm {
namespace {

// A slow fake build: the states not started → building → ready.
TEST(WarmSlot, OneWarmUpThreadThenTheValue) {
  std::atomic<int> builds{0};
  std::atomic<bool> release{false};
  Warm<int> w(
      [&] {
        ++builds;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::make_unique<int>(42);
      },
      "test-warm-up", [] { return false; });
  EXPECT_EQ(w.try_get(), nullptr);  // starts the thread
  EXPECT_TRUE(w.started());
  EXPECT_EQ(w.try_get(), nullptr);  // still building: nothing new started
  release = true;
  w.join();
  int* v = w.try_get();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, 42);
  EXPECT_EQ(&w.get(), v);
  EXPECT_EQ(builds.load(), 1);
}

TEST(WarmSlot, SynchronousBuildsOnTheCaller) {
  int builds = 0;
  Warm<int> w(
      [&] {
        ++builds;
        return std::make_unique<int>(7);
      },
      "test-warm-up", [] { return true; });
  ASSERT_NE(w.try_get(), nullptr);
  EXPECT_FALSE(w.started());
  EXPECT_EQ(*w.try_get(), 7);
  EXPECT_EQ(builds, 1);
}

TEST(WarmSlot, AFailedBuildIsRetriedByTheNextCaller) {
  std::atomic<int> calls{0};
  Warm<int> w(
      [&]() -> std::unique_ptr<int> {
        if (calls++ == 0) throw std::runtime_error("first build fails");
        return std::make_unique<int>(3);
      },
      "test-warm-up", [] { return false; });
  EXPECT_EQ(w.try_get(), nullptr);
  w.join();
  int* v = w.try_get();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, 3);
  EXPECT_EQ(calls.load(), 2);
}

}  // namespace
}  // namespace marblewick_text::warm
