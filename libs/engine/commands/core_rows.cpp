#include "libs/engine/commands/registry.hpp"

namespace marblewick_engine::commands {

// The core table and the adjustment pairs come with the core commands;
// until then the families stand alone.
std::span<const CommandSpec> core_rows() { return {}; }
std::span<const CommandSpec> adjustment_rows() { return {}; }

}  // namespace marblewick_engine::commands
