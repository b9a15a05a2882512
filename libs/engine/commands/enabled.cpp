#include "libs/engine/commands/enabled.hpp"

#include "libs/engine/lib/selection.hpp"
#include "libs/engine/session.hpp"

#include <fmt/format.h>

namespace marblewick_engine::commands::enabled {

namespace {

using marblewick_doc::Layer;

// "an" "Adjustment", "a" "Group"… for the layer kinds that hold no pixels.
std::pair<const char*, const char*> kind_words(const Layer& layer) {
  switch (layer.content.index()) {
    case 1: return {"a", "Group"};
    case 2: return {"an", "Adjustment"};
    case 3: {
      const auto& fill = std::get<marblewick_doc::Fill>(layer.content);
      return {"a", fill.value.index() == 1 ? "Generator" : "Fill"};
    }
    case 4: return {"a", "Type"};
    case 5: return {"a", "Shape"};
    case 6: return {"a", "Smart Object"};
    default: return {"a", "Pixel"};
  }
}

const Layer* active_layer(const Session& session) {
  std::expected<LayerId, std::string> id = active_layer_of(session);
  return id ? session.active_doc()->doc->layer(*id) : nullptr;
}

// The panel targets an alpha channel the document has, or the quick mask.
bool has_channel_target(const DocState& state) {
  const channel_cmds::ChannelTarget& target = state.channel_view.target;
  if (target.kind == channel_cmds::ChannelTarget::Alpha) return target.index < state.doc->channels.size();
  return target.kind == channel_cmds::ChannelTarget::Composite && state.doc->quick_mask.has_value();
}

}  // namespace

std::optional<std::string> always(const Session&) { return std::nullopt; }

std::optional<std::string> has_doc(const Session& session) {
  if (session.active_doc() == nullptr) return "no document open";
  return std::nullopt;
}

std::optional<std::string> has_layer(const Session& session) {
  std::expected<LayerId, std::string> id = active_layer_of(session);
  if (!id) return id.error();
  return std::nullopt;
}

std::optional<std::string> has_selection(const Session& session) {
  const DocState* state = session.active_doc();
  if (state == nullptr || !state->doc->selection) return "no selection";
  return std::nullopt;
}

std::optional<std::string> can_undo(const Session& session) {
  const DocState* state = session.active_doc();
  if (state == nullptr || (state->history.undo_states.empty() && !state->history.cleared)) {
    return "nothing to undo";
  }
  return std::nullopt;
}

std::optional<std::string> can_redo(const Session& session) {
  const DocState* state = session.active_doc();
  if (state == nullptr || state->history.redo_states.empty()) return "nothing to redo";
  return std::nullopt;
}

std::optional<std::string> has_pixels(const Session& session) {
  if (auto reason = has_layer(session)) return reason;
  const Layer* layer = active_layer(session);
  if (std::holds_alternative<marblewick_doc::Raster>(layer->content)) return std::nullopt;
  const auto [article, kind] = kind_words(*layer);
  return fmt::format("active layer is {} {} layer, not a pixel layer", article, kind);
}

std::optional<std::string> has_pixel_or_channel(const Session& session) {
  const DocState* state = session.active_doc();
  if (state != nullptr && has_channel_target(*state)) return std::nullopt;
  return has_pixels(session);
}

std::optional<std::string> has_paintable(const Session& session) {
  const DocState* state = session.active_doc();
  if (state != nullptr && has_channel_target(*state)) return std::nullopt;
  if (auto reason = has_layer(session)) return reason;
  const Layer* layer = active_layer(session);
  if (std::holds_alternative<marblewick_doc::Raster>(layer->content) || layer->mask) {
    return std::nullopt;
  }
  const auto [article, kind] = kind_words(*layer);
  return fmt::format("active layer is {} {} layer without a mask", article, kind);
}

}  // namespace marblewick_engine::commands::enabled
