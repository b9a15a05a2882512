#pragma once
// OnceCell<T>: a build cell an object holds, filled at most once.
//
//   OnceCell<ToneTables> tables;
//   const ToneTables& t = tables.get_or_build([&] { return build_tables(adj); });
//   if (const ToneTables* ready = tables.get()) use(*ready);  // never waits
//
// The cell is empty, being built, or filled. get_or_build() on an empty cell
// runs the builder on the calling thread; callers that arrive during the
// build wait for it and then share its value. A builder that throws (a Panic
// included) leaves the cell empty: the exception reaches the caller that ran
// it, and one waiting caller (or the next to arrive) builds again. Once
// filled, the value is never rebuilt or replaced, lives at a fixed address
// until the cell is destroyed, and is read without a lock.
//
// get() never blocks: it gives the value once the cell is filled, and null
// while the cell is empty or a build is running.
//
// Process-wide once-cells are function-local statics; this type is for a
// cell held by an object (a render context's tone tables, a cache's pending
// build, the shared text engine's slot). The cell neither copies nor moves,
// so its value keeps its address. The value is built in place, so T need
// not be movable when the builder returns a T.
//
// A builder must not ask its own cell for the value (it would wait for
// itself), and the cell must not be destroyed while a build is running.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace marblewick_base {

template <class T>
class OnceCell {
  static_assert(std::is_object_v<T> && !std::is_const_v<T>,
                "a once-cell holds a non-const object; readers get it as const");

 public:
  OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;
  ~OnceCell() {
    if (state_.load(std::memory_order_acquire) == kFilled) value()->~T();
  }

  // The value, or null while the cell is empty or being built. Never blocks.
  const T* get() const noexcept {
    return state_.load(std::memory_order_acquire) == kFilled ? value() : nullptr;
  }

  // The value, built now by `build` (a callable returning something a T can
  // be made from) when the cell is empty, or by the build already running,
  // which this call waits for. The builder's exception passes through and
  // leaves the cell empty.
  template <class F>
    requires std::is_same_v<std::remove_cv_t<std::invoke_result_t<F&&>>, T> ||
             std::is_constructible_v<T, std::invoke_result_t<F&&>>
  const T& get_or_build(F&& build) {
    if (state_.load(std::memory_order_acquire) == kFilled) return *value();
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        const std::uint8_t state = state_.load(std::memory_order_relaxed);
        if (state == kFilled) return *value();
        if (state == kEmpty) break;
        built_.wait(lock);
      }
      state_.store(kBuilding, std::memory_order_relaxed);
    }
    // Only this thread touches the storage until the state says filled, so
    // the build runs without the lock.
    try {
      ::new (static_cast<void*>(storage_)) T(std::invoke(std::forward<F>(build)));
    } catch (...) {
      {
        std::lock_guard lock(mutex_);
        state_.store(kEmpty, std::memory_order_relaxed);
      }
      built_.notify_one();  // one waiter takes over the build
      throw;
    }
    {
      std::lock_guard lock(mutex_);
      state_.store(kFilled, std::memory_order_release);
    }
    built_.notify_all();
    return *value();
  }

 private:
  static constexpr std::uint8_t kEmpty = 0;
  static constexpr std::uint8_t kBuilding = 1;
  static constexpr std::uint8_t kFilled = 2;

  const T* value() const noexcept {
    return std::launder(reinterpret_cast<const T*>(storage_));
  }
  T* value() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }

  // Written under mutex_; read without it by get() and the fast path.
  std::atomic<std::uint8_t> state_{kEmpty};
  std::mutex mutex_;
  std::condition_variable built_;
  alignas(T) std::byte storage_[sizeof(T)];
};

}  // namespace marblewick_base
