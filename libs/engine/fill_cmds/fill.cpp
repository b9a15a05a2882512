#include "libs/engine/fill_cmds/fill.hpp"

#include "libs/engine/commands/not_built.hpp"

namespace marblewick_engine::fill_cmds {

CommandResult fill(Session&, const nlohmann::json&) {
  return std::unexpected(commands::not_built_error("edit.fill"));
}

}  // namespace marblewick_engine::fill_cmds
