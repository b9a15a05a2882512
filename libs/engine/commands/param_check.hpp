#pragma once
// Refuses parameter keys a command's description does not document. Only
// "layer.hideLayers" and "layer.showLayers" are held to it; "target" and
// "coalesce" always pass.

#include "libs/engine/commands/error.hpp"
#include "libs/engine/commands/row.hpp"

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_engine::param_check {

// The documented keys of a description, in text order; none when the
// description is open-ended (an object holding "…" or "..." at its first
// level).
struct Documented {
  bool open_ended = false;
  std::vector<std::string> keys;
};
Documented documented_keys(std::string_view description);

std::expected<void, EngineError> check(const commands::CommandSpec& row,
                                       const nlohmann::json& params);

}  // namespace marblewick_engine::param_check
