#include "libs/engine/commands/not_built.hpp"

namespace marblewick_engine::commands {

EngineError not_built_error(std::string_view id) {
  return EngineError::unavailable(std::string(id), "not built yet");
}

}  // namespace marblewick_engine::commands
