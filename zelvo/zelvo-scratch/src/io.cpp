#include "zelvo/zelvo-scratch/src/io.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "libs/base/files/flush.hpp"

namespace zelvo_scratch {

std::atomic<std::uint64_t> IO_CREATIONS{0};
std::atomic<std::uint64_t> IO_ENUMERATIONS{0};
std::atomic<std::uint64_t> IO_PROBES{0};
std::atomic<std::uint64_t> IO_FLUSHES{0};
std::atomic<std::uint64_t> IO_FSYNC_NS{0};
std::atomic<std::uint64_t> IO_READ_BYTES{0};
std::atomic<std::uint64_t> IO_WRITE_BYTES{0};

bool profiling_switch(const char* value) {
  return value != nullptr && std::strcmp(value, "0") != 0;
}

bool timing_switch(const char* value) { return value != nullptr; }

bool profiling() {
  static const bool on = profiling_switch(std::getenv("ZV_OOC_PROFILE"));
  return on;
}

bool timing_lines() {
  static const bool on = timing_switch(std::getenv("ZELVO_TIMING"));
  return on;
}

std::expected<void, std::error_code> sync_data(int fd, const std::filesystem::path& folder) {
  IO_FLUSHES.fetch_add(1, std::memory_order_relaxed);
  const bool timed = profiling();
  const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};

  auto synced = marblewick_base::files::flush_file(fd);
  if (synced) {
    synced = marblewick_base::files::flush_folder(folder);
    // A folder whose file system cannot sync directories still holds the file.
    if (!synced && synced.error() == std::errc::invalid_argument) synced = {};
  }

  if (timed) {
    const auto spent = std::chrono::steady_clock::now() - start;
    IO_FSYNC_NS.fetch_add(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()),
        std::memory_order_relaxed);
  }
  return synced;
}

TimingStart timing_start() {
  if (!timing_lines()) return std::nullopt;
  return std::chrono::steady_clock::now();
}

std::string timing_line_text(std::string_view span, std::chrono::nanoseconds elapsed) {
  const double ms = static_cast<double>(elapsed.count()) / 1e6;
  return fmt::format("ZELVO_TIMING {}_ms={:.3f}\n", span, ms);
}

void timing_line(std::string_view span, TimingStart start) {
  if (!start) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now() - *start);
  const std::string line = timing_line_text(span, elapsed);
  // One write per line, so lines of concurrent spans never interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace zelvo_scratch
