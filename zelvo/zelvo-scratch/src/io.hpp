#pragma once
// Process-wide file activity counters of the scratch library, the one routine
// through which it flushes every file it writes, and its two environment
// switches: profiling (ZV_OOC_PROFILE) and timing lines (ZELVO_TIMING).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zelvo_scratch {

// Counters start at 0 and are never reset.
extern std::atomic<std::uint64_t> IO_CREATIONS;     // scratch files created
extern std::atomic<std::uint64_t> IO_ENUMERATIONS;  // disk enumerations
extern std::atomic<std::uint64_t> IO_PROBES;        // disk speed probes
extern std::atomic<std::uint64_t> IO_FLUSHES;       // full flushes (sync_data)
extern std::atomic<std::uint64_t> IO_FSYNC_NS;      // ns in full flushes; grows only while profiling
extern std::atomic<std::uint64_t> IO_READ_BYTES;    // block file bytes read
extern std::atomic<std::uint64_t> IO_WRITE_BYTES;   // block file bytes written

// The switches as a given environment value reads (nullptr: variable absent).
// Profiling is on when present and not exactly "0"; timing lines are on
// whenever the variable is present, "0" and "" included.
bool profiling_switch(const char* value);
bool timing_switch(const char* value);

// The switches of this process: read from the environment the first time
// they are asked for, then kept for the life of the process.
bool profiling();
bool timing_lines();

// Full flush of an open file's data to stable storage, then of `folder`, the
// folder that holds it, so that the file's entry survives a power loss too.
// Retries calls interrupted by a signal. Counts one flush; with profiling on,
// adds the time spent to IO_FSYNC_NS. A folder whose file system cannot sync
// directories (EINVAL) is not an error.
std::expected<void, std::error_code> sync_data(int fd, const std::filesystem::path& folder);

// Timing lines: note the start with timing_start() (none while timing lines
// are off), and at the span's end call timing_line(), which writes
// "ZELVO_TIMING <span>_ms=<milliseconds, three decimals>" to standard error.
using TimingStart = std::optional<std::chrono::steady_clock::time_point>;
TimingStart timing_start();
void timing_line(std::string_view span, TimingStart start);
// The line for a span of `elapsed`, line end included.
std::string timing_line_text(std::string_view span, std::chrono::nanoseconds elapsed);

}  // namespace zelvo_scratch
