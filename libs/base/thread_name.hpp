#pragma once
// Names a thread for the OS, which keeps at most 15 bytes of a name: the
// whole name stays in logs, the OS sees its first 15 bytes.

#include <string_view>
#include <thread>

namespace marblewick_base {

inline constexpr std::size_t kOsThreadNameBytes = 15;

// The first 15 bytes of `name` (our thread names are ASCII).
std::string_view os_thread_name(std::string_view name);

// Gives the running thread `thread` the OS name of `name`; failures are
// ignored (a name is only a debugging aid).
void set_thread_name(std::jthread& thread, std::string_view name);

}  // namespace marblewick_base
