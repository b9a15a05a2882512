#pragma once
// The run functions of the core rows that the layer organisation commands
// own: "layer.groupLayers", "layer.select", "layer.moveTo", "layer.translate".

#include "libs/engine/session.hpp"

namespace marblewick_engine::layer_multi_cmds {

CommandResult group_layers(Session& session, const nlohmann::json& params);
CommandResult select(Session& session, const nlohmann::json& params);
CommandResult move_to(Session& session, const nlohmann::json& params);
CommandResult translate(Session& session, const nlohmann::json& params);

}  // namespace marblewick_engine::layer_multi_cmds
