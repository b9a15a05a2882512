#include "zelvo/zelvo-startup/src/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace zelvo_startup {
namespace {

using namespace std::chrono_literals;

// A monotonic clock the test moves by hand.
class FakeClock {
 public:
  Runtime::Clock clock() {
    return [this] { return base_ + std::chrono::nanoseconds(offset_.load()); };
  }
  void advance(std::chrono::nanoseconds by) { offset_ += by.count(); }
  void set(std::chrono::nanoseconds at) { offset_ = at.count(); }

 private:
  std::chrono::steady_clock::time_point base_ = std::chrono::steady_clock::now();
  std::atomic<std::int64_t> offset_{0};
};

// A checkpoint running on its own thread, so the test can see whether it
// has returned.
class Waiter {
 public:
  template <class F>
  explicit Waiter(F wait) : thread_([this, wait] {
      wait();
      returned_ = true;
    }) {}
  bool returned() const { return returned_.load(); }
  // Whether it returns within `limit` (polled; the gate looks again every
  // 10 ms of real time).
  bool returns_within(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!returned_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    return returned_;
  }

 private:
  std::atomic<bool> returned_{false};
  std::jthread thread_;
};

TEST(StartupTasks, AdvanceCountsUpToTheTotal) {
  Runtime runtime;
  runtime.begin(Task::Fonts, true, 3);
  for (int i = 1; i <= 5; ++i) runtime.advance(Task::Fonts, "font " + std::to_string(i));
  Snapshot fonts = runtime.snapshot(Task::Fonts);
  EXPECT_EQ(fonts.state, TaskState::Active);
  EXPECT_TRUE(fonts.determinate);
  EXPECT_EQ(fonts.total, 3u);
  EXPECT_EQ(fonts.done, 3u);
  EXPECT_EQ(fonts.text, "font 5");

  runtime.begin(Task::Plugins, false, 3);  // the total does not count
  for (int i = 0; i < 5; ++i) runtime.advance(Task::Plugins, "scan");
  EXPECT_EQ(runtime.snapshot(Task::Plugins).done, 5u);
  EXPECT_FALSE(runtime.snapshot(Task::Plugins).determinate);
}

TEST(StartupTasks, LifecycleAndMessages) {
  Runtime runtime;
  EXPECT_EQ(runtime.snapshot(Task::Graphics), Snapshot{});

  runtime.begin(Task::Graphics, true, 10);
  runtime.advance(Task::Graphics, "device");
  runtime.set_name(Task::Graphics, "shaders\nbuilt");
  runtime.fail(Task::Graphics, "no GPU\r\nfound");
  Snapshot failed = runtime.snapshot(Task::Graphics);
  EXPECT_EQ(failed.state, TaskState::Failed);
  EXPECT_EQ(failed.message, "no GPU  found");
  EXPECT_EQ(failed.text, "shaders built");  // fail leaves the step text
  EXPECT_EQ(failed.done, 1u);

  // begin starts over from any state.
  runtime.begin(Task::Graphics, false, 0);
  Snapshot again = runtime.snapshot(Task::Graphics);
  EXPECT_EQ(again.state, TaskState::Active);
  EXPECT_EQ(again.message, "");
  EXPECT_EQ(again.text, "");
  EXPECT_EQ(again.done, 0u);

  runtime.skip(Task::Graphics, "no disk qualifies");
  EXPECT_EQ(runtime.snapshot(Task::Graphics).state, TaskState::Skipped);
  EXPECT_EQ(runtime.snapshot(Task::Graphics).message, "no disk qualifies");
  runtime.finish(Task::Graphics);
  EXPECT_EQ(runtime.snapshot(Task::Graphics).state, TaskState::Done);
  EXPECT_EQ(runtime.snapshot(Task::Graphics).message, "");

  // Every text is bounded.
  runtime.set_name(Task::Graphics, std::string(400, 'n'));
  EXPECT_EQ(runtime.snapshot(Task::Graphics).text.size(), 256u);
}

TEST(StartupTasks, FreeFunctionsActOnTheProcessRuntime) {
  begin(Task::BrushPresets, true, 2);
  advance(Task::BrushPresets, "Basic");
  set_name(Task::BrushPresets, "Wet media");
  Snapshot brushes = snapshot(Task::BrushPresets);
  EXPECT_EQ(brushes.state, TaskState::Active);
  EXPECT_EQ(brushes.done, 1u);
  EXPECT_EQ(brushes.text, "Wet media");
  EXPECT_EQ(Runtime::process().snapshot(Task::BrushPresets), brushes);
  fail(Task::BrushPresets, "bad file");
  EXPECT_EQ(snapshot(Task::BrushPresets).message, "bad file");
  skip(Task::BrushPresets, "none");
  finish(Task::BrushPresets);
  EXPECT_EQ(snapshot(Task::BrushPresets).state, TaskState::Done);
  checkpoint();  // nothing holds background work back
  checkpoint_for(Task::BrushPresets);
}

TEST(StartupSnapshot, BusyLockGivesThisThreadsLastCopyWithoutWaiting) {
  Runtime runtime;
  runtime.begin(Task::Fonts, false, 0);
  runtime.advance(Task::Fonts, "first");
  ASSERT_EQ(runtime.snapshot(Task::Fonts).text, "first");
  runtime.advance(Task::Fonts, "second");  // not read yet

  std::promise<void> locked;
  std::promise<void> release;
  std::jthread holder([&] {
    auto lock = runtime.hold_task_lock(Task::Fonts);
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();

  Snapshot stale = runtime.snapshot(Task::Fonts);
  EXPECT_EQ(stale.text, "first");
  EXPECT_EQ(stale.done, 1u);
  // A thread that never read the task gets the initial record.
  Snapshot fresh_thread;
  std::jthread([&] { fresh_thread = runtime.snapshot(Task::Fonts); }).join();
  EXPECT_EQ(fresh_thread, Snapshot{});

  release.set_value();
  holder.join();
  EXPECT_EQ(runtime.snapshot(Task::Fonts).text, "second");
}

TEST(StartupSnapshot, PausedWhileTheInterfaceHoldsWorkBack) {
  FakeClock clock;
  Runtime runtime(clock.clock());
  runtime.begin(Task::Plugins, false, 0);
  EXPECT_FALSE(runtime.snapshot(Task::Plugins).paused);
  {
    PriorityGuard guard(runtime);
    EXPECT_TRUE(runtime.snapshot(Task::Plugins).paused);
    EXPECT_FALSE(runtime.snapshot(Task::Fonts).paused);  // not started
    {
      DependencyGuard waiting(runtime, Task::Plugins);
      EXPECT_FALSE(runtime.snapshot(Task::Plugins).paused);
    }
    EXPECT_TRUE(runtime.snapshot(Task::Plugins).paused);
  }
  clock.advance(99'999us);
  EXPECT_TRUE(runtime.snapshot(Task::Plugins).paused);
  clock.advance(1us);
  EXPECT_FALSE(runtime.snapshot(Task::Plugins).paused);

  runtime.finish(Task::Plugins);
  PriorityGuard guard(runtime);
  EXPECT_FALSE(runtime.snapshot(Task::Plugins).paused);  // only Active tasks pause
}

TEST(StartupGate, ElapsedMicrosecondsPlusOne) {
  FakeClock clock;
  Runtime runtime(clock.clock());
  EXPECT_EQ(runtime.elapsed_micros(), 1u);
  clock.set(2'999ns);
  EXPECT_EQ(runtime.elapsed_micros(), 3u);
  clock.set(5s);
  EXPECT_EQ(runtime.elapsed_micros(), 5'000'001u);
  clock.set(-1ns);  // earlier than the start
  EXPECT_EQ(runtime.elapsed_micros(), 1u);
}

TEST(StartupGate, CheckpointWaitsForTheQuietTimeAfterTheLastGuard) {
  FakeClock clock;
  Runtime runtime(clock.clock());
  runtime.checkpoint();  // no guard ever: returns at once

  auto guard = std::make_unique<PriorityGuard>(runtime);
  Waiter waiter([&] { runtime.checkpoint(); });
  EXPECT_FALSE(waiter.returns_within(40ms));  // held while the guard lives

  guard.reset();
  EXPECT_FALSE(waiter.returns_within(30ms));  // the quiet time has not passed
  clock.advance(99'999us);
  EXPECT_FALSE(waiter.returns_within(30ms));
  clock.advance(1us);
  EXPECT_TRUE(waiter.returns_within(5s));
  runtime.checkpoint();
}

TEST(StartupGate, CheckpointForADependedOnTaskGoesOn) {
  Runtime runtime;
  PriorityGuard guard(runtime);
  Waiter fonts([&] { runtime.checkpoint_for(Task::Fonts); });
  Waiter plugins([&] { runtime.checkpoint_for(Task::Plugins); });
  Waiter plain([&] { runtime.checkpoint(); });
  EXPECT_FALSE(fonts.returns_within(30ms));

  DependencyGuard waiting(runtime, Task::Fonts);
  EXPECT_TRUE(fonts.returns_within(5s));
  EXPECT_FALSE(plugins.returns_within(30ms));
  EXPECT_FALSE(plain.returned());
  // A guard moved out of scope still ends exactly one request.
  PriorityGuard moved = std::move(guard);
}

TEST(StartupGate, TheQuietDeadlineNeverGoesBack) {
  FakeClock clock;
  Runtime runtime(clock.clock());
  runtime.begin(Task::Fonts, false, 0);
  auto paused = [&] { return runtime.snapshot(Task::Fonts).paused; };

  // Two guards dropped in a row: the later deadline holds.
  auto first = std::make_unique<PriorityGuard>(runtime);
  auto second = std::make_unique<PriorityGuard>(runtime);
  first.reset();
  clock.advance(50ms);
  EXPECT_TRUE(paused());  // the second guard is still held
  second.reset();         // deadline 150 ms
  clock.advance(99ms);
  EXPECT_TRUE(paused());
  clock.advance(1ms);
  EXPECT_FALSE(paused());

  // A drop whose deadline is earlier than the stored one (the clock moved
  // back) leaves the stored one.
  clock.set(400ms);
  { PriorityGuard guard(runtime); }  // deadline 500 ms
  clock.set(10ms);
  { PriorityGuard guard(runtime); }  // would be 110 ms
  clock.set(499ms);
  EXPECT_TRUE(paused());
  clock.set(500ms);
  EXPECT_FALSE(paused());
}

}  // namespace
}  // namespace zelvo_startup
