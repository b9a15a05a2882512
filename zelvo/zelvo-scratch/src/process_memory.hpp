#pragma once
// The process's resident memory, for the interface's status line. Reading
// it is a system call the interface thread must not wait for, so a reading
// runs on the short-lived thread "zelvo-memory-readout", at most one at a
// time and at most one start per second, and callers get the last value.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>

namespace zelvo_scratch {

// Resident bytes from the text of /proc/self/statm: its second field (pages)
// times `page_size`. None when the field is missing or malformed, or the
// product overflows.
std::optional<std::uint64_t> parse_statm_resident(std::string_view text, std::uint64_t page_size);

// This process's resident bytes from /proc/self/statm; none when unreadable.
std::optional<std::uint64_t> read_resident_bytes();

class MemoryReadout {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Reader = std::function<std::optional<std::uint64_t>()>;

  MemoryReadout(Clock clock, Reader reader);
  ~MemoryReadout() = default;  // joins a reading in progress
  MemoryReadout(const MemoryReadout&) = delete;
  MemoryReadout& operator=(const MemoryReadout&) = delete;

  // Starts a reading when none ever started or a whole second has passed
  // since the last one started, and none is in progress; then gives the
  // last value read, none before the first. Never waits for a reading.
  std::optional<std::uint64_t> cached();

  // A reading is in progress (BUSY).
  bool busy() const { return busy_.load(); }

 private:
  void read();

  const Clock clock_;
  const Reader reader_;
  std::atomic<std::uint64_t> value_{0};  // VALUE: bytes of the last reading, 0 before it
  std::atomic<bool> busy_{false};        // BUSY
  std::mutex last_lock_;
  std::optional<std::chrono::steady_clock::time_point> last_;  // LAST: the last start
  std::jthread thread_;  // guarded by last_lock_; declared last, so joined first
};

// The process-wide readout: the steady clock and /proc/self/statm.
std::optional<std::uint64_t> process_memory_bytes_cached();

}  // namespace zelvo_scratch
