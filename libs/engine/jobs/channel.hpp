#pragma once
// A job's one-shot result channel: the worker sends once (or ends without
// sending, which closes it); the interface thread polls or blocks.

#include "libs/engine/jobs.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace marblewick_engine::jobs {

using Message = std::expected<ResultBox, EngineError>;

struct Channel {
  // False when the receiver is gone (the job was cancelled): the value is
  // dropped on the worker.
  bool send(Message message);
  // The worker is done: a receiver still waiting finds the channel closed.
  void close();
  // Tells the worker nobody will receive.
  void drop_receiver();

  enum class Poll { Empty, Ready, Closed };
  // Non-blocking: Ready fills `out`.
  Poll try_receive(std::optional<Message>& out);
  // Blocks until a message arrives (it is returned) or the channel closes
  // (nothing).
  std::optional<Message> receive();

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::optional<Message> value_;
  bool closed_ = false;
  bool receiver_gone_ = false;
};

}  // namespace marblewick_engine::jobs
