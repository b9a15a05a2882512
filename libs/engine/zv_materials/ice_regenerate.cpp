#include "libs/engine/zv_materials/ice_regenerate.hpp"

#include "libs/engine/commands/not_built.hpp"

namespace marblewick_engine::zv_materials {

CommandResult ice_regenerate(Session&, const nlohmann::json&) {
  return std::unexpected(commands::not_built_error("zelvo.iceDrips"));
}

}  // namespace marblewick_engine::zv_materials
