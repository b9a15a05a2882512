#include "libs/engine/channel_cmds/targeting.hpp"

#include "libs/base/num_cast.hpp"
#include "libs/engine/channel_cmds/routing.hpp"
#include "libs/engine/commands/readers.hpp"
#include "libs/engine/session.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace marblewick_engine::channel_cmds {

namespace {

using marblewick_doc::Layer;
using marblewick_raster::Surface;

const Surface* pixels_of(const Layer* layer) { return layer ? layer->surface() : nullptr; }

bool has_pixel_mask(const marblewick_doc::Document& doc, std::optional<LayerId> id) {
  if (!id) return false;
  const Layer* layer = doc.layer(*id);
  return layer != nullptr && layer->mask.has_value();
}

// A tile cell's rectangle with every edge saturated to 32 bits and the far
// edge 256 beyond a near edge held at most 2147483391.
marblewick_geom::Rect cell_rect(marblewick_geom::TileCoord pos) {
  constexpr std::int64_t SIZE = 256;
  constexpr std::int64_t LAST_START = std::numeric_limits<std::int32_t>::max() - SIZE;
  auto near = [](std::int32_t t) {
    return marblewick_base::saturating_narrow<std::int32_t>(std::int64_t{t} * SIZE);
  };
  const std::int32_t x0 = near(pos.tx);
  const std::int32_t y0 = near(pos.ty);
  return {x0, y0, static_cast<std::int32_t>(std::min<std::int64_t>(x0, LAST_START) + SIZE),
          static_cast<std::int32_t>(std::min<std::int64_t>(y0, LAST_START) + SIZE)};
}

}  // namespace

CommandTarget target_of(const nlohmann::json& params) {
  if (!params.is_object()) return {};
  const auto it = params.find("target");
  if (it == params.end()) return {};
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    if (s == "mask") return {CommandTarget::Mask, 0};
    if (s == "quickMask") return {CommandTarget::QuickMask, 0};
    return {};
  }
  if (it->is_object()) {
    const auto channel = it->find("channel");
    if (channel != it->end()) {
      if (const auto n = commands::non_negative(*channel)) return {CommandTarget::Alpha, *n};
    }
  }
  return {};
}

std::optional<std::uint32_t> color_restriction(const Session& session, std::string_view id,
                                               const nlohmann::json& params) {
  if (!routed(id) || target_of(params).kind != CommandTarget::Pixels) return std::nullopt;
  const DocState* state = session.active_doc();
  if (state == nullptr || state->channel_view.target.kind != ChannelTarget::Color) {
    return std::nullopt;
  }
  return state->channel_view.target.index;
}

void restrict_to_color(const marblewick_doc::Document& before, marblewick_doc::Document& after,
                       LayerId id, std::uint32_t channel) {
  const Surface* source = pixels_of(before.layer(id));
  if (source == nullptr) return;
  Layer* edited = after.layer_mut(id);
  if (edited == nullptr) return;
  auto* raster = std::get_if<marblewick_doc::Raster>(&edited->content);
  if (raster == nullptr) return;
  Surface& target = raster->surface;
  if (!(source->format() == target.format())) return;

  // Tiles the edit touched: new or replaced ones first, then removed ones;
  // tiles both versions share are never read.
  std::vector<marblewick_geom::TileCoord> changed;
  for (const auto& [pos, tile] : target.tiles()) {
    const auto* old = source->tile(pos);
    if (old == nullptr || !old->same_tile(tile)) changed.push_back(pos);
  }
  for (const auto& [pos, tile] : source->tiles()) {
    if (target.tile(pos) == nullptr) changed.push_back(pos);
  }
  const std::size_t samples = target.format().samples();
  std::vector<float> old_samples;
  std::vector<float> new_samples;
  for (const marblewick_geom::TileCoord pos : changed) {
    const marblewick_geom::Rect rect = cell_rect(pos);
    source->read_region_into(rect, old_samples);
    target.read_region_into(rect, new_samples);
    const std::size_t pixels = std::min(old_samples.size(), new_samples.size()) / samples;
    for (std::size_t p = 0; p < pixels; ++p) {
      for (std::size_t s = 0; s < samples; ++s) {
        if (s != channel) new_samples[p * samples + s] = old_samples[p * samples + s];
      }
    }
    target.write_region(rect, new_samples);
  }
  target.prune();
}

void fix_view(DocState& state) {
  ChannelView& view = state.channel_view;
  const marblewick_doc::Document& doc = *state.doc;
  const std::size_t n = marblewick_color::channels(doc.mode);
  const std::size_t a = doc.channels.size();
  if (view.visible_alpha.size() > a) view.visible_alpha.resize(a);
  if (view.hidden_color.size() > n) view.hidden_color.resize(n);

  const Layer* active = state.active_layer ? doc.layer(*state.active_layer) : nullptr;
  bool keep = true;
  switch (view.target.kind) {
    case ChannelTarget::Color:
      keep = view.target.index < n && n != 1;
      break;
    case ChannelTarget::Alpha:
      keep = view.target.index < a;
      break;
    case ChannelTarget::LayerMask:
      keep = active != nullptr && active->mask.has_value();
      break;
    case ChannelTarget::VectorMask:
      keep = active != nullptr && active->vector_mask.has_value();
      break;
    case ChannelTarget::Composite:
      break;
  }
  if (!keep) view.target = ChannelTarget::composite();

  if (view.mask_view && !(view.mask_view->layer == state.active_layer &&
                          has_pixel_mask(doc, state.active_layer))) {
    view.mask_view.reset();
  }

  // Something must stay visible.
  for (std::size_t i = 0; i < std::min(a, view.visible_alpha.size()); ++i) {
    if (view.visible_alpha[i]) return;
  }
  if (doc.quick_mask && !view.quick_mask_hidden) return;
  if (active != nullptr && active->mask) return;
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= view.hidden_color.size() || !view.hidden_color[i]) return;
  }
  view.hidden_color.clear();
}

}  // namespace marblewick_engine::channel_cmds
