// The job context a worker reports through, and the process clock jobs are
// timed by.

#include "libs/engine/jobs.hpp"

#include <bit>
#include <chrono>
#include <cmath>

namespace marblewick_engine::jobs {

double now_ms() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  const auto elapsed = Clock::now() - start;
  if (elapsed.count() < 0) return 0.0;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

JobCtx::JobCtx() : shared_(std::make_shared<Shared>()) {}

void JobCtx::progress(float fraction, std::string_view text) {
  if (std::isfinite(fraction)) {
    // Negative zero is negative here, so it becomes plain 0.
    const float clamped = std::signbit(fraction) ? 0.0f : std::min(fraction, 1.0f);
    std::uint32_t seen = shared_->progress.load(std::memory_order_relaxed);
    while (std::bit_cast<float>(seen) < clamped &&
           !shared_->progress.compare_exchange_weak(seen, std::bit_cast<std::uint32_t>(clamped),
                                                    std::memory_order_relaxed)) {
    }
  }
  if (!text.empty()) {
    std::lock_guard guard(shared_->message_lock);
    if (shared_->message != text) shared_->message.assign(text);
  }
}

std::string JobCtx::message() const {
  std::lock_guard guard(shared_->message_lock);
  return shared_->message;
}

float JobCtx::fraction() const {
  return std::bit_cast<float>(shared_->progress.load(std::memory_order_relaxed));
}

bool JobCtx::cancelled() const { return shared_->cancelled.load(std::memory_order_acquire); }

JobCtx::Interrupt JobCtx::interrupt(float from, float to) const {
  std::shared_ptr<Shared> shared = shared_;
  return Interrupt{
      [shared] { return shared->cancelled.load(std::memory_order_acquire); },
      [shared, from, to](float f) { JobCtx(shared).progress(from + f * (to - from), {}); },
  };
}

}  // namespace marblewick_engine::jobs
