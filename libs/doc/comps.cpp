#include "libs/doc/comps.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/texts.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/document.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <type_traits>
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

// ---- JSON entry points ----

namespace json = marblewick_base::json;

static_assert(std::is_same_v<CompsNumber, json::Number>);

namespace {

constexpr std::array<std::string_view, 4> kBackgroundNames = {"white", "black", "transparent",
                                                              "custom"};

// A background given by its variant index becomes its name; the record layer
// reads names only. Nothing to do for any other node.
std::expected<void, std::string> name_background_index(nlohmann::json& node) {
  if (!node.is_number_integer()) return {};
  if (node.is_number_unsigned() || node.get<std::int64_t>() >= 0) {
    const std::uint64_t index = node.get<std::uint64_t>();
    if (index >= kBackgroundNames.size()) {
      return std::unexpected(json::invalid_value(json::describe(node), "variant index 0 <= i < 4"));
    }
    // The data-holding variant has no unit form: its name alone reads as
    // the reader's own "unit variant" failure.
    node = std::string(kBackgroundNames[index]);
    return {};
  }
  return std::unexpected(json::invalid_type(json::describe(node), "variant identifier"));
}

// The node that holds an artboard's background, when there is one.
template <typename Json>
Json* background_of(Json& node) {
  if (node.is_object()) {
    const auto it = node.find("background");
    return it == node.end() ? nullptr : &*it;
  }
  if (node.is_array() && node.size() >= 2) return &node[1];
  return nullptr;
}

}  // namespace

template <CompsJsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node) {
  if constexpr (std::is_same_v<T, ArtboardBackground>) {
    if (node.is_number_integer()) {
      nlohmann::json named = node;
      if (auto status = name_background_index(named); !status) {
        return std::unexpected(status.error());
      }
      return json::read<T>(named);
    }
  } else {
    if (const nlohmann::json* background = background_of(node);
        background && background->is_number_integer()) {
      nlohmann::json named = node;
      if (auto status = name_background_index(*background_of(named)); !status) {
        return std::unexpected(status.error());
      }
      return json::read<T>(named);
    }
  }
  return json::read<T>(node);
}

template <CompsJsonForm T>
nlohmann::json serialize(const T& value) {
  return json::to_value(value);
}

template <CompsJsonForm T>
void serialize(json::TextWriter& writer, const T& value) {
  json::write_into(writer, value);
}

template <CompsJsonForm T>
std::string to_text(const T& value, json::Layout layout) {
  return json::to_text(value, layout);
}

template <CompsJsonForm T>
std::optional<std::string> walk_numbers(const T& value, CompsNumberVisit visit) {
  return json::walk_numbers(
      value, [&](std::string_view path, const CompsNumber& number) { return visit(path, number); });
}

#define MW_COMPS_JSON_ENTRY_POINTS(T)                                           \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&); \
  template nlohmann::json serialize<T>(const T&);                               \
  template void serialize<T>(json::TextWriter&, const T&);                      \
  template std::string to_text<T>(const T&, json::Layout);                      \
  template std::optional<std::string> walk_numbers<T>(const T&, CompsNumberVisit)

MW_COMPS_JSON_ENTRY_POINTS(Artboard);
MW_COMPS_JSON_ENTRY_POINTS(ArtboardBackground);

#undef MW_COMPS_JSON_ENTRY_POINTS

}  // namespace marblewick_doc::comps
