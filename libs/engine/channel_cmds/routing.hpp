#pragma once
// Which commands honour the Channels panel's target, and how the target
// becomes a command's "target" parameter.

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace marblewick_engine {
class Session;
}

namespace marblewick_engine::channel_cmds {

// Filters, destructive adjustments, and a fixed list of fills, pastes,
// transforms of selection content and painting commands. Exact ids.
bool routed(std::string_view id);

// `params` with the panel's target put in as "target" for a routed command
// that names none ("quickMask", "mask" or {"channel": i}); a value that is
// not an object becomes {"target": …}. Unchanged otherwise.
nlohmann::json inject_target(const Session& session, std::string_view id, nlohmann::json params);

// {"target": "quickMask"} or {"target": {"channel": i}} for the active
// document's panel target; none otherwise (never "mask").
std::optional<nlohmann::json> targeted_channel(const Session& session);

}  // namespace marblewick_engine::channel_cmds
