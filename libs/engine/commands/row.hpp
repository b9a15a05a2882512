#pragma once
// One command of the command table: its id, label, menu path, parameter
// description, enabled test, run function, default shortcut, whether actions
// may record it, and what it may touch outside the process. Rows are
// constexpr data in each family's specs.cpp; their texts live as long as
// the process (literals, or composed once with `intern`).

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace marblewick_engine {
class EngineError;
class Session;
}  // namespace marblewick_engine

namespace marblewick_engine::commands {

// None when the command may run now, else one sentence saying why not.
using EnabledFn = std::optional<std::string> (*)(const Session&);
using RunFn = std::expected<nlohmann::json, EngineError> (*)(Session&, const nlohmann::json&);

// A parameter that names a file or folder. `words` are the values of that
// key that are not paths ("working" for the working path, say).
struct PathParam {
  std::string_view key;
  std::span<const std::string_view> words = {};
};

// What a command may reach outside the process, as the automation gate
// sees it. A row that states nothing is unclassified, and automation may
// not run it.
struct Access {
  enum Effect : std::uint8_t {
    ReadsFiles = 1,
    WritesFiles = 2,
    RunsPrograms = 4,
  };

  bool classified = false;
  std::uint8_t effects = 0;                  // Effect bits
  std::span<const PathParam> reads = {};     // keys whose paths are read
  std::span<const PathParam> writes = {};    // keys whose paths are written

  constexpr bool has(Effect e) const { return (effects & e) != 0; }
};

// Touches no files and runs no program: only the session and its documents.
inline constexpr Access IN_MEMORY{true, 0, {}, {}};

constexpr Access reads_files(std::span<const PathParam> keys) {
  return Access{true, Access::ReadsFiles, keys, {}};
}
constexpr Access writes_files(std::span<const PathParam> keys) {
  return Access{true, Access::WritesFiles, {}, keys};
}
constexpr Access runs_programs() { return Access{true, Access::RunsPrograms, {}, {}}; }

struct CommandSpec {
  std::string_view id;     // dotted lower camel case, family first
  std::string_view label;  // labels that open a dialog end in "…"
  std::span<const std::string_view> menu = {};  // outermost first; empty: no menu
  std::string_view params = "{}";               // parameter description text
  EnabledFn enabled = nullptr;  // null: always enabled
  RunFn run = nullptr;          // every row has one
  std::optional<std::string_view> shortcut = {};  // "Cmd+Shift+Z"
  bool replayable = false;
  Access access = {};
};

// Keeps a composed text (an id or parameter text built while the table is
// made) until the process ends, and returns a view of it. Thread-safe.
std::string_view intern(std::string text);

}  // namespace marblewick_engine::commands
