#include "zelvo/zelvo-scratch/src/process_memory.hpp"

#include <cerrno>
#include <charconv>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "libs/base/thread_name.hpp"

namespace zelvo_scratch {
namespace {

constexpr auto kReadoutPeriod = std::chrono::seconds(1);

}  // namespace

std::optional<std::uint64_t> parse_statm_resident(std::string_view text, std::uint64_t page_size) {
  // "size resident shared text lib data dt", in pages.
  std::size_t at = 0;
  const auto next_field = [&]() -> std::optional<std::uint64_t> {
    while (at < text.size() && text[at] == ' ') ++at;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data() + at) return std::nullopt;
    at = static_cast<std::size_t>(end - text.data());
    if (at < text.size() && text[at] != ' ' && text[at] != '\n') return std::nullopt;
    return value;
  };
  if (!next_field()) return std::nullopt;
  const auto pages = next_field();
  if (!pages) return std::nullopt;
  std::uint64_t bytes;
  if (__builtin_mul_overflow(*pages, page_size, &bytes)) return std::nullopt;
  return bytes;
}

std::optional<std::uint64_t> read_resident_bytes() {
  int fd;
  do {
    fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  char buffer[256];
  std::size_t length = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + length, sizeof buffer - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<std::size_t>(n);
    if (length == sizeof buffer) break;
  }
  ::close(fd);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return std::nullopt;
  return parse_statm_resident(std::string_view(buffer, length), static_cast<std::uint64_t>(page));
}

MemoryReadout::MemoryReadout(Clock clock, Reader reader)
    : clock_(std::move(clock)), reader_(std::move(reader)) {}

std::optional<std::uint64_t> MemoryReadout::cached() {
  {
    std::lock_guard lock(last_lock_);
    const auto now = clock_();
    bool idle = false;
    if ((!last_ || now - *last_ >= kReadoutPeriod) && busy_.compare_exchange_strong(idle, true)) {
      last_ = now;
      // The previous reading cleared BUSY as its last step: this join only
      // waits for its thread to exit.
      if (thread_.joinable()) thread_.join();
      try {
        thread_ = std::jthread([this] { read(); });
        marblewick_base::set_thread_name(thread_, "zelvo-memory-readout");
      } catch (const std::system_error&) {
        busy_.store(false);
      }
    }
  }
  const std::uint64_t value = value_.load();
  if (value == 0) return std::nullopt;
  return value;
}

void MemoryReadout::read() {
  if (const auto bytes = reader_(); bytes && *bytes != 0) value_.store(*bytes);
  busy_.store(false);
}

std::optional<std::uint64_t> process_memory_bytes_cached() {
  static MemoryReadout readout([] { return std::chrono::steady_clock::now(); }, read_resident_bytes);
  return readout.cached();
}

}  // namespace zelvo_scratch
