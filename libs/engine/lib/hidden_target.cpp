#include "libs/engine/lib/hidden_target.hpp"

#include "libs/engine/channel_cmds/routing.hpp"
#include "libs/engine/channel_cmds/targeting.hpp"
#include "libs/engine/commands/readers.hpp"
#include "libs/engine/session.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace marblewick_engine::hidden_target {

namespace {

constexpr std::array<std::string_view, 20> IDS{
    "paint.stroke",        "paint.pencil",           "paint.bucket",     "paint.gradient",
    "paint.burn",          "paint.dodge",            "paint.sponge",     "paint.blur",
    "paint.sharpen",       "paint.smudge",           "paint.mixerBrush", "paint.cloneStamp",
    "paint.patch",         "paint.spotHealing",      "paint.healingBrush", "paint.historyBrush",
    "paint.magicEraser",   "paint.colorReplacement", "paint.backgroundEraser", "layer.translate"};

}  // namespace

std::optional<std::string> refusal(const Session& session, std::string_view id,
                                   const nlohmann::json& params) {
  if (std::find(IDS.begin(), IDS.end(), id) == IDS.end()) return std::nullopt;
  const nlohmann::json copy = channel_cmds::inject_target(session, id, params);
  const auto kind = channel_cmds::target_of(copy).kind;
  if (kind != channel_cmds::CommandTarget::Pixels && kind != channel_cmds::CommandTarget::Mask) {
    return std::nullopt;
  }
  const DocState* state = session.active_doc();
  if (state == nullptr) return std::nullopt;
  std::optional<LayerId> layer = state->active_layer;
  if (copy.is_object()) {
    const auto it = copy.find("layer");
    if (it != copy.end()) {
      if (const auto n = commands::non_negative(*it)) layer = LayerId{*n};
    }
  }
  if (!layer) return std::nullopt;
  const std::optional<marblewick_doc::IndexPath> path = state->doc->path_of(*layer);
  if (!path) return std::nullopt;
  // The layer and every group above it must be visible.
  for (std::size_t depth = 1; depth <= path->size(); ++depth) {
    const marblewick_doc::Layer* on_path =
        state->doc->layer_at(std::span<const std::size_t>(path->data(), depth));
    if (on_path != nullptr && !on_path->visible) {
      return "Could not complete your request because the target layer is hidden.";
    }
  }
  return std::nullopt;
}

}  // namespace marblewick_engine::hidden_target
