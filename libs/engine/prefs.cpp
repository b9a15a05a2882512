#include "libs/engine/prefs.hpp"

#include "libs/base/memory.hpp"

#include <algorithm>
#include <limits>

namespace marblewick_engine::prefs {

namespace {

constexpr std::uint64_t MIB = 1024 * 1024;

}  // namespace

std::uint64_t Preferences::memory_usage_mb_for(std::uint64_t physical_bytes) {
  // 70 % in whole MiB; the product stays far below 2^64 for any real size.
  const std::uint64_t mb = physical_bytes / MIB * 7 / 10;
  return std::clamp<std::uint64_t>(mb, 256, 1'048'576);
}

std::uint64_t Preferences::default_memory_usage_mb() {
  static const std::uint64_t value = memory_usage_mb_for(marblewick_base::mem_total_bytes().value_or(0));
  return value;
}

std::uint32_t history_state_limit(const Preferences& prefs) {
  return std::max<std::uint32_t>(prefs.performance.history_states, 1);
}

std::uint64_t history_byte_budget(const Preferences& prefs) {
  const std::uint64_t mb = prefs.performance.memory_usage_mb;
  if (mb > std::numeric_limits<std::uint64_t>::max() / MIB) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return mb * MIB;
}

}  // namespace marblewick_engine::prefs
