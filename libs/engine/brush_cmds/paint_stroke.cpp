#include "libs/engine/brush_cmds/paint_stroke.hpp"

#include "libs/engine/commands/not_built.hpp"

namespace marblewick_engine::brush_cmds {

CommandResult paint_stroke(Session&, const nlohmann::json&) {
  return std::unexpected(commands::not_built_error("paint.stroke"));
}

}  // namespace marblewick_engine::brush_cmds
