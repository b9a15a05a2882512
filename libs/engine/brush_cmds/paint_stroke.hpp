#pragma once
// The run function of "paint.stroke": paints one brush stroke.

#include "libs/engine/session.hpp"

namespace marblewick_engine::brush_cmds {

CommandResult paint_stroke(Session& session, const nlohmann::json& params);

}  // namespace marblewick_engine::brush_cmds
