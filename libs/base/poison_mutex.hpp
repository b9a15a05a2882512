#pragma once
// A mutex that remembers being left by an exception. A failure while the
// lock is held may have left the guarded state half updated; later holders
// learn of it (and refuse, or report the state as broken) while clean-up
// paths still run.

#include <atomic>
#include <exception>
#include <mutex>

namespace marblewick_base {

class PoisonMutex {
 public:
  class Guard {
   public:
    explicit Guard(PoisonMutex& mutex)
        : mutex_(mutex), lock_(mutex.mutex_), exceptions_(std::uncaught_exceptions()) {}
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) {
        mutex_.poisoned_.store(true, std::memory_order_relaxed);
      }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // Whether an earlier holder was unwound by an exception.
    bool poisoned() const { return mutex_.poisoned_.load(std::memory_order_relaxed); }

   private:
    PoisonMutex& mutex_;
    std::lock_guard<std::mutex> lock_;
    int exceptions_;
  };

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
};

}  // namespace marblewick_base
