#pragma once
// The run function of "edit.fill": fills the selection or the layer.

#include "libs/engine/session.hpp"

namespace marblewick_engine::fill_cmds {

CommandResult fill(Session& session, const nlohmann::json& params);

}  // namespace marblewick_engine::fill_cmds
