#include "libs/engine/jobs/command_context.hpp"

namespace marblewick_engine::jobs {

marblewick_base::ContextSlot<std::shared_ptr<CommandHook>>& render_authorization() {
  static marblewick_base::ContextSlot<std::shared_ptr<CommandHook>> slot{nullptr};
  return slot;
}

}  // namespace marblewick_engine::jobs
