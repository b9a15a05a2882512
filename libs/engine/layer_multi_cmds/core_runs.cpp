#include "libs/engine/layer_multi_cmds/core_runs.hpp"

#include "libs/engine/commands/not_built.hpp"

namespace marblewick_engine::layer_multi_cmds {

CommandResult group_layers(Session&, const nlohmann::json&) {
  return std::unexpected(commands::not_built_error("layer.groupLayers"));
}
CommandResult select(Session&, const nlohmann::json&) {
  return std::unexpected(commands::not_built_error("layer.select"));
}
CommandResult move_to(Session&, const nlohmann::json&) {
  return std::unexpected(commands::not_built_error("layer.moveTo"));
}
CommandResult translate(Session&, const nlohmann::json&) {
  return std::unexpected(commands::not_built_error("layer.translate"));
}

}  // namespace marblewick_engine::layer_multi_cmds
