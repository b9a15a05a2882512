#pragma once
// How the command table describes itself ("command.list").

#include "libs/engine/commands/row.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace marblewick_engine::commands {

// One entry's JSON description (keys sorted): "disabledReason", "enabled",
// "id", "keywords" (only "select.rect"), "label", "menu",
// "needsDocument", "params", "shortcut".
nlohmann::json list_entry(const Session& session, const CommandSpec& row,
                          const std::optional<std::string>& reason);

// Every entry in table order, each with its enabled test run now.
nlohmann::json list_all(const Session& session);

}  // namespace marblewick_engine::commands
