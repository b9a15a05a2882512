#pragma once
// Admission of large buffers. On Linux an allocation "succeeds" and the
// process is killed later when the pages are touched, so whole-canvas and
// whole-layer buffers are checked before they are allocated: against the
// budget that names it, and here against the memory the kernel says is
// available (MemAvailable in /proc/meminfo).
//
// Headroom: a request fits when it is at most three quarters of MemAvailable
// (kAdmissibleShare). The quarter left over covers the caller's other
// allocations during the operation (a source copy, per-task scratch), other
// threads' work admitted at about the same moment, and the page cache that
// MemAvailable counts as free but that the system needs to stay responsive.
// When availability is unknown (no /proc, no MemAvailable line, an
// unreadable value) every request fits: the budgets still apply.

#include <cstdint>
#include <optional>
#include <string_view>

namespace marblewick_base {

// The share of MemAvailable one request may take, as a fraction.
inline constexpr std::uint64_t kAdmissibleShareNumerator = 3;
inline constexpr std::uint64_t kAdmissibleShareDenominator = 4;

// The value of the line "<key>: <n> kB" in /proc/meminfo text, in bytes.
// Nothing when the line is missing, its number is malformed, its unit is
// not "kB", or the byte count overflows 64 bits. `key` is matched whole at
// the start of a line ("MemAvailable", "MemTotal").
std::optional<std::uint64_t> parse_meminfo_bytes(std::string_view text, std::string_view key);

// parse_meminfo_bytes(text, "MemAvailable").
std::optional<std::uint64_t> parse_mem_available(std::string_view text);

// MemAvailable now, read from /proc/meminfo; nothing when unknown.
std::optional<std::uint64_t> mem_available_bytes();

// MemTotal, the physical memory, read from /proc/meminfo; nothing when
// unknown.
std::optional<std::uint64_t> mem_total_bytes();

// Whether `bytes` fits in `available` with the headroom above (unknown
// availability: fits).
bool fits_in_available(std::uint64_t bytes, std::optional<std::uint64_t> available);

// fits_in_available(bytes, mem_available_bytes()).
bool fits_in_memory(std::uint64_t bytes);

}  // namespace marblewick_base
