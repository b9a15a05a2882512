#pragma once
// The run function of "zelvo.iceDrips": regenerates the ice material's drips.

#include "libs/engine/session.hpp"

namespace marblewick_engine::zv_materials {

CommandResult ice_regenerate(Session& session, const nlohmann::json& params);

}  // namespace marblewick_engine::zv_materials
