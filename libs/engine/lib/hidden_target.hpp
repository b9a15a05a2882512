#pragma once
// Painting and moving refuse a layer that is hidden, or inside a hidden
// group, when they would change its pixels or its mask.

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace marblewick_engine {
class Session;
}

namespace marblewick_engine::hidden_target {

// "Could not complete your request because the target layer is hidden."
// for the 20 painting and moving commands aimed at a hidden layer.
std::optional<std::string> refusal(const Session& session, std::string_view id,
                                   const nlohmann::json& params);

}  // namespace marblewick_engine::hidden_target
