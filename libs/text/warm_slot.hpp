#pragma once
// A value built once, on a warm-up thread: try_get answers none while the
// build runs (starting it on the first call), get waits for it or builds it
// on the calling thread. The filled value is never replaced or destroyed.
// When the thread cannot start, or `synchronous` says so, the caller builds.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <pthread.h>

namespace marblewick_text::warm {

template <class T>
class Warm {
 public:
  Warm(std::function<std::unique_ptr<T>()> build, std::string thread_name,
       std::function<bool()> synchronous)
      : build_(std::move(build)), name_(std::move(thread_name)),
        synchronous_(std::move(synchronous)) {}
  Warm(const Warm&) = delete;
  Warm& operator=(const Warm&) = delete;

  T* try_get() {
    if (T* v = slot_.load(std::memory_order_acquire)) return v;
    if (synchronous_()) return &get();
    std::unique_lock lock(thread_mutex_);
    if (thread_) {
      if (done_.load()) {
        lock.unlock();
        return &get();
      }
      return nullptr;
    }
    thread_ = start();
    if (!thread_) {
      lock.unlock();
      return &get();
    }
    return slot_.load(std::memory_order_acquire);
  }

  T& get() {
    if (T* v = slot_.load(std::memory_order_acquire)) return *v;
    std::lock_guard lock(build_mutex_);
    if (T* v = slot_.load(std::memory_order_acquire)) return *v;
    T* v = build_().release();
    slot_.store(v, std::memory_order_release);
    return *v;
  }

  // Joins the warm-up thread once (at shutdown); the handle's existence is
  // kept so that try_get still knows the build ran.
  void join() {
    std::optional<pthread_t> t;
    {
      std::lock_guard lock(thread_mutex_);
      if (!joined_) t = thread_;
      joined_ = true;
    }
    if (t) pthread_join(*t, nullptr);
  }

  bool started() const {
    std::lock_guard lock(thread_mutex_);
    return thread_.has_value();
  }

 private:
  static void* body(void* self) {
    auto* w = static_cast<Warm*>(self);
    try {
      w->get();
    } catch (...) {
      // The next caller builds on its own thread.
    }
    w->done_.store(true);
    return nullptr;
  }

  std::optional<pthread_t> start() {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return std::nullopt;
    pthread_attr_setstacksize(&attr, std::size_t{2} << 20);
    pthread_t t;
    const int rc = pthread_create(&t, &attr, &Warm::body, this);
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::nullopt;
    pthread_setname_np(t, name_.substr(0, 15).c_str());
    return t;
  }

  std::function<std::unique_ptr<T>()> build_;
  std::string name_;
  std::function<bool()> synchronous_;
  std::atomic<T*> slot_{nullptr};
  std::mutex build_mutex_;
  mutable std::mutex thread_mutex_;
  std::optional<pthread_t> thread_;
  std::atomic<bool> done_{false};
  bool joined_ = false;
};

}  // namespace marblewick_text::warm
