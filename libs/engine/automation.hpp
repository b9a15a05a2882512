#pragma once
// The gate automation (the control connection, scripts, actions, droplets)
// reaches commands through. Under an automation scope, which nested
// dispatches and job workers inherit, a command runs only when its row
// states what it touches and that stays within the grant: every path it
// reads or writes must lie beneath the granted folder for that direction,
// and running programs needs its own grant. Unclassified rows are refused.

#include "libs/base/parallel.hpp"
#include "libs/engine/commands/error.hpp"
#include "libs/engine/commands/row.hpp"

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <optional>
#include <string>

namespace marblewick_engine::automation {

struct Grant {
  std::optional<std::string> read_root;   // folder beneath which files may be read
  std::optional<std::string> write_root;  // folder beneath which files may be written
  bool programs = false;                  // outside programs may be started
};

marblewick_base::ContextSlot<std::optional<Grant>>& current();

// Everything dispatched on this thread until the scope ends goes through
// the gate with `grant`.
using Scope = marblewick_base::ContextSlot<std::optional<Grant>>::Scope;
[[nodiscard]] Scope scope(Grant grant);

// Nothing when no automation scope is active or the command stays within
// its grant; else Unavailable naming the path or the missing grant.
std::expected<void, EngineError> check(const commands::CommandSpec& row,
                                       const nlohmann::json& params);

// Whether `path` resolves beneath `root`: the canonical parent folder (links
// followed) must be the root or inside it, and the last component may not
// be "." or ".." or a link leading elsewhere.
bool beneath(const std::string& path, const std::string& root);

}  // namespace marblewick_engine::automation
