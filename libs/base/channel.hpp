#pragma once
// A channel between threads: unbounded, any number of senders and receivers.
//
// A Channel<T> is a handle; copies share one queue (the state is held by a
// shared_ptr), so a thread is given a channel by copying the handle into it:
//
//   Channel<Result> results;
//   std::jthread worker([results] { results.send(compute()); results.close(); });
//   while (auto r = results.recv()) use(*r);
//
// send() queues a value and returns true, or drops it and returns false once
// the channel is closed. Receivers get values in send order (per sender, and
// in the order the queue lock was taken across senders). recv() blocks until
// a value is there or the channel is closed and drained; after close() the
// values already queued are still delivered, then every receive gives nothing.
// close() is explicit (a dropped handle does not close) and idempotent; it
// wakes every blocked receiver.
//
// The methods are const: they act on the shared queue, not on the handle, so
// a handle captured by copy in a lambda can send.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace marblewick_base {

template <class T>
class Channel {
  static_assert(std::is_move_constructible_v<T>, "channel values are moved through the queue");

 public:
  Channel() : state_(std::make_shared<State>()) {}
  // Copies share the queue. There is deliberately no move: a "moved" handle
  // is copied, so no handle is ever left empty.
  Channel(const Channel&) = default;
  Channel& operator=(const Channel&) = default;

  // Queues `value` and wakes one receiver. False (and the value dropped)
  // once the channel is closed.
  bool send(T value) const {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->closed) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->ready.notify_one();
    return true;
  }

  // Blocks until a value arrives (returns it) or the channel is closed and
  // drained (returns nothing).
  std::optional<T> recv() const {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->closed; });
    return pop_locked();
  }

  // As recv(), but also returns nothing once `stop` is requested and no value
  // is queued (for a std::jthread's loop).
  std::optional<T> recv(std::stop_token stop) const {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, stop, [&] { return !state_->queue.empty() || state_->closed; });
    return pop_locked();
  }

  // As recv(), but gives up (returns nothing) after `timeout`.
  template <class Rep, class Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) const {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait_for(lock, timeout,
                           [&] { return !state_->queue.empty() || state_->closed; });
    return pop_locked();
  }

  // A queued value, or nothing at once when the queue is empty (open or
  // closed: tell them apart with closed()).
  std::optional<T> try_recv() const {
    std::lock_guard lock(state_->mutex);
    return pop_locked();
  }

  // Refuses further sends and wakes every blocked receiver. Idempotent.
  void close() const {
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
    }
    state_->ready.notify_all();
  }

  bool closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
  }

  // Values queued now (a snapshot; other threads may change it at once).
  std::size_t size() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
  }

  // Whether two handles share one queue.
  friend bool operator==(const Channel& a, const Channel& b) { return a.state_ == b.state_; }

 private:
  struct State {
    std::mutex mutex;
    // _any: the only standard condition variable that waits on a stop_token.
    std::condition_variable_any ready;
    std::deque<T> queue;
    bool closed = false;
  };

  std::optional<T> pop_locked() const {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return value;
  }

  std::shared_ptr<State> state_;
};

}  // namespace marblewick_base
