#pragma once
// The per-thread command context a command's run function, a job's worker
// and a job's apply share: the layer-name language, the document path and
// the command hook that rendering code (smart filters) consults before it
// runs commands. Each is a context slot, so a snapshot taken where a job
// starts carries all of them to its worker.

#include "libs/base/parallel.hpp"

#include <memory>

namespace marblewick_engine {
class CommandHook;
}

namespace marblewick_engine::jobs {

// RENDER_AUTHORIZATION: the session's command hook while a command runs.
marblewick_base::ContextSlot<std::shared_ptr<CommandHook>>& render_authorization();

}  // namespace marblewick_engine::jobs
