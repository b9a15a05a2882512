#pragma once
// The six start-up tasks and the record of each that the splash checklist
// reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zelvo_startup {

enum class Task : std::uint8_t {
  UserFolders = 0,
  Graphics = 1,
  ScratchDisks = 2,
  Fonts = 3,
  Plugins = 4,
  BrushPresets = 5,
};

inline constexpr std::size_t kTaskCount = 6;

inline constexpr std::array<Task, kTaskCount> kTasks = {
    Task::UserFolders, Task::Graphics, Task::ScratchDisks,
    Task::Fonts,       Task::Plugins,  Task::BrushPresets,
};

enum class TaskState : std::uint8_t {
  NotStarted = 0,
  Active = 1,
  Done = 2,
  Failed = 3,   // with a message
  Skipped = 4,  // ended without its result, not a failure; with a message
};

struct Snapshot {
  bool determinate = false;  // the task announced a step total
  std::uint64_t total = 0;   // meaningful when determinate
  TaskState state = TaskState::NotStarted;
  std::string message;  // of Failed and Skipped; empty otherwise
  std::string text;     // the current step's text, at most 256 bytes
  std::uint64_t done = 0;  // steps advanced since begin
  // Filled in by snapshot() only: running but held back by the interface.
  bool paused = false;

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

}  // namespace zelvo_startup
