#pragma once
// A job's worker thread: a pthread with a 2 MiB stack and the name
// "marblewick-job-{id}" (the OS keeps 15 bytes of it). Never joined: a
// cancelled job's thread is released and dropped once it has ended.

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include <pthread.h>

namespace marblewick_engine::jobs {

class Worker {
 public:
  static constexpr std::size_t STACK_BYTES = 2 * 1024 * 1024;

  // Starts `body` on a new thread; the system's error text when it cannot.
  static std::expected<std::unique_ptr<Worker>, std::string> start(std::string name,
                                                                  std::function<void()> body);
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  // Detaches: the thread runs on until its body returns.
  ~Worker();

  bool finished() const { return done_->load(std::memory_order_acquire); }

 private:
  Worker() = default;
  pthread_t thread_{};
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
};

// The full name of the job thread running now; empty elsewhere.
const std::string& current_worker_name();

}  // namespace marblewick_engine::jobs
