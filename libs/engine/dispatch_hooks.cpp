#include "libs/engine/dispatch_hooks.hpp"

#include <nlohmann/json.hpp>

namespace marblewick_engine::hooks::neutral {

nlohmann::json as_given(const Session&, std::string_view, const nlohmann::json& params,
                        const std::optional<std::vector<marblewick_doc::LayerId>>&) {
  return params;
}

std::optional<std::expected<nlohmann::json, EngineError>> go_on(Session&, std::string_view,
                                                                const nlohmann::json&) {
  return std::nullopt;
}

nlohmann::json as_given_apply(const Session&, const nlohmann::json& params) { return params; }

}  // namespace marblewick_engine::hooks::neutral
