#include "libs/engine/channel_cmds/routing.hpp"

#include "libs/engine/session.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace marblewick_engine::channel_cmds {

namespace {

constexpr std::array<std::string_view, 36> ROUTED_IDS{
    "plugin.run",
    "edit.fill",
    "edit.fillForeground",
    "edit.fillBackground",
    "edit.fillForegroundPreserve",
    "edit.fillBackgroundPreserve",
    "edit.fillHistory",
    "edit.copy",
    "edit.paste",
    "edit.pasteSpecial.pasteInto",
    "edit.pasteSpecial.pasteInPlace",
    "edit.pasteSpecial.pasteOutside",
    "edit.transform.rotate180",
    "edit.transform.rotate90Cw",
    "edit.transform.rotate90Ccw",
    "edit.transform.flipHorizontal",
    "edit.transform.flipVertical",
    "image.applyImage",
    "paint.stroke",
    "paint.pencil",
    "paint.bucket",
    "paint.gradient",
    "paint.blur",
    "paint.sharpen",
    "paint.smudge",
    "paint.dodge",
    "paint.burn",
    "paint.sponge",
    "paint.redEye",
    "paint.remove",
    "paint.mixerBrush",
    "paint.cloneStamp",
    "paint.patternStamp",
    "paint.healingBrush",
    "paint.spotHealing",
    "paint.historyBrush",
};

// The parameter value of the active document's panel target, if any.
std::optional<nlohmann::json> panel_value(const DocState& state) {
  const ChannelView& view = state.channel_view;
  switch (view.target.kind) {
    case ChannelTarget::Composite:
      if (state.doc->quick_mask) return "quickMask";
      if (view.mask_view && view.mask_view->layer == state.active_layer) return "mask";
      return std::nullopt;
    case ChannelTarget::Alpha:
      if (view.target.index < state.doc->channels.size()) {
        return nlohmann::json{{"channel", view.target.index}};
      }
      return std::nullopt;
    case ChannelTarget::LayerMask:
      return "mask";
    case ChannelTarget::Color:
    case ChannelTarget::VectorMask:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool routed(std::string_view id) {
  if (id.starts_with("filter.") || id.starts_with("image.adjustments.")) return true;
  return std::find(ROUTED_IDS.begin(), ROUTED_IDS.end(), id) != ROUTED_IDS.end();
}

nlohmann::json inject_target(const Session& session, std::string_view id, nlohmann::json params) {
  if (!routed(id)) return params;
  if (params.is_object() && params.contains("target")) return params;
  const DocState* state = session.active_doc();
  if (state == nullptr) return params;
  std::optional<nlohmann::json> value = panel_value(*state);
  if (!value) return params;
  if (!params.is_object()) return nlohmann::json{{"target", std::move(*value)}};
  params["target"] = std::move(*value);
  return params;
}

std::optional<nlohmann::json> targeted_channel(const Session& session) {
  const DocState* state = session.active_doc();
  if (state == nullptr) return std::nullopt;
  const ChannelTarget& target = state->channel_view.target;
  if (target.kind == ChannelTarget::Composite && state->doc->quick_mask) {
    return nlohmann::json{{"target", "quickMask"}};
  }
  if (target.kind == ChannelTarget::Alpha && target.index < state->doc->channels.size()) {
    return nlohmann::json{{"target", {{"channel", target.index}}}};
  }
  return std::nullopt;
}

}  // namespace marblewick_engine::channel_cmds
