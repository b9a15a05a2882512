// The paging worker "zelvo-scratch": wakes on request or every 250 ms, pages
// blocks out while the budget is exceeded and refreshes the usage cache.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>

#include <pthread.h>

#include "libs/base/panic.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace zelvo_scratch {

// A wake channel with room for one message: a wake sent while one is
// pending is absorbed, and sending never waits for the worker.
struct Manager::Wake {
  std::mutex mutex;
  std::condition_variable_any ready;
  bool pending = false;
};

namespace {

constexpr auto kWorkerPeriod = std::chrono::milliseconds(250);

}  // namespace

void Manager::run_worker(std::stop_token stop, const std::weak_ptr<Manager>& weak,
                         const std::shared_ptr<Wake>& wake) {
  for (;;) {
    {
      std::unique_lock lock(wake->mutex);
      wake->ready.wait_for(lock, stop, kWorkerPeriod, [&] { return wake->pending; });
      wake->pending = false;
    }
    if (stop.stop_requested()) return;
    const std::shared_ptr<Manager> manager = weak.lock();
    if (!manager || manager->closed.load()) return;
    try {
      if (manager->over_budget()) (void)manager->maintain();
      manager->refresh_usage_cache();
    } catch (const marblewick_base::Panic& panic) {
      // This loop is a job boundary: report and keep paging.
      marblewick_base::report_panic(panic);
    } catch (const std::bad_alloc&) {
      // No memory for this round's candidate list: try again at the next wake.
    }
  }
}

Manager::Manager() : wake_(std::make_shared<Wake>()) {}

std::shared_ptr<Manager> Manager::create_with_worker() {
  std::shared_ptr<Manager> manager(new Manager());
  try {
    manager->worker_ = std::jthread(run_worker, std::weak_ptr<Manager>(manager), manager->wake_);
    // Named from here, so the name is there as soon as the thread is. The
    // OS keeps at most 15 bytes of a thread name.
    ::pthread_setname_np(manager->worker_.native_handle(), "zelvo-scratch");
  } catch (const std::system_error&) {
    // No worker: maintenance then runs only inline.
  }
  return manager;
}

Manager::~Manager() {
  closed.store(true);
  if (!worker_.joinable()) return;
  worker_.request_stop();
  // The worker's own reference may be the last one: it cannot join itself,
  // and it ends at its next look at the (now expired) manager.
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();
  } else {
    worker_.join();
  }
}

void Manager::notify() {
  {
    std::lock_guard lock(wake_->mutex);
    if (wake_->pending) return;
    wake_->pending = true;
  }
  wake_->ready.notify_one();
}

}  // namespace zelvo_scratch
