#include "libs/doc/comps.hpp"

#include "libs/base/json/define.hpp"
#include "libs/doc/document.hpp"

#include <unordered_set>

namespace marblewick_doc::comps {

namespace {

// The area whose top-left a comp records for the layer; empty when the layer
// has nothing measurable.
marblewick_geom::Rect measured_area(const Layer& layer) {
  if (const auto* group = std::get_if<Group>(&layer.content)) {
    return group->artboard ? group->artboard->rect : marblewick_geom::Rect{};
  }
  if (const marblewick_raster::Surface* surface = layer.surface()) return surface->content_bounds();
  return {};
}

}  // namespace

std::vector<CompLayerState> capture_states(const Document& doc) {
  const std::vector<WalkEntry> entries = doc.walk();
  std::vector<CompLayerState> states;
  states.reserve(entries.size());
  for (const WalkEntry& entry : entries) {
    const Layer& layer = *entry.layer;
    const marblewick_geom::Rect area = measured_area(layer);
    std::optional<std::pair<std::int32_t, std::int32_t>> position;
    if (area.x0 < area.x1 && area.y0 < area.y1) position.emplace(area.x0, area.y0);
    states.push_back(CompLayerState{
        .layer = layer.id,
        .visible = layer.visible,
        .position = position,
        .appearance = CompAppearance{.opacity = layer.opacity,
                                     .fill_opacity = layer.fill_opacity,
                                     .blend = layer.blend,
                                     .effects = layer.effects},
    });
  }
  return states;
}

std::vector<LayerId> LayerComp::missing_layers(const Document& doc) const {
  std::vector<LayerId> missing;
  if (states.empty()) return missing;
  std::unordered_set<std::uint64_t> present;
  for (const WalkEntry& entry : doc.walk()) present.insert(entry.layer->id.value);
  for (const CompLayerState& state : states) {
    if (!present.contains(state.layer.value)) missing.push_back(state.layer);
  }
  return missing;
}

}  // namespace marblewick_doc::comps

MW_JSON_ENTRY_POINTS(marblewick_doc::comps::Artboard);
MW_JSON_ENTRY_POINTS(marblewick_doc::comps::ArtboardBackground);
