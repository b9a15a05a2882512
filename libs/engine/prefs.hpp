#pragma once
// The preferences the engine core reads. The preferences family completes
// the record (sections, JSON form, the "prefs.*" commands) in place.

#include "libs/base/json/free_value.hpp"

#include <cstdint>
#include <string>

namespace marblewick_engine::prefs {

struct Performance {
  std::uint32_t history_states = 50;   // "historyStates"; at least one state is always kept
  std::uint64_t memory_usage_mb = 0;   // "memoryUsageMb"; see default_memory_usage_mb
};

struct Preferences {
  std::string interface_language = "auto";  // "interface.language": "auto" or a code
  Performance performance{.memory_usage_mb = default_memory_usage_mb()};
  // The interface settings object: JSON with dotted keys
  // ("ui.layersPanelOptions").
  marblewick_base::json::FreeValue dialogs;

  // 70 % of physical memory in MiB, clamped to 256 ..= 1,048,576.
  static std::uint64_t default_memory_usage_mb();
  // From a physical memory size in bytes (unknown: the floor).
  static std::uint64_t memory_usage_mb_for(std::uint64_t physical_bytes);
};

// The history limits the preferences give every open document.
std::uint32_t history_state_limit(const Preferences& prefs);  // max(historyStates, 1)
std::uint64_t history_byte_budget(const Preferences& prefs);  // memoryUsageMb MiB, saturating

}  // namespace marblewick_engine::prefs
