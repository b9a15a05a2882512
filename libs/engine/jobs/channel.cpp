#include "libs/engine/jobs/channel.hpp"

namespace marblewick_engine::jobs {

bool Channel::send(Message message) {
  std::lock_guard guard(lock_);
  if (receiver_gone_ || closed_ || value_) return false;
  value_.emplace(std::move(message));
  ready_.notify_all();
  return true;
}

void Channel::close() {
  std::lock_guard guard(lock_);
  closed_ = true;
  ready_.notify_all();
}

void Channel::drop_receiver() {
  std::optional<Message> dropped;  // freed outside the lock
  std::lock_guard guard(lock_);
  receiver_gone_ = true;
  dropped.swap(value_);
}

Channel::Poll Channel::try_receive(std::optional<Message>& out) {
  std::lock_guard guard(lock_);
  if (value_) {
    out.emplace(std::move(*value_));
    value_.reset();
    return Poll::Ready;
  }
  return closed_ ? Poll::Closed : Poll::Empty;
}

std::optional<Message> Channel::receive() {
  std::unique_lock guard(lock_);
  ready_.wait(guard, [&] { return value_.has_value() || closed_; });
  if (!value_) return std::nullopt;
  std::optional<Message> out(std::move(*value_));
  value_.reset();
  return out;
}

}  // namespace marblewick_engine::jobs
