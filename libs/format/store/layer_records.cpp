#include "libs/format/store/layer_records.hpp"

#include "libs/base/json/entry.hpp"

#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace marblewick_format::store {

std::optional<nlohmann::json> take_array(nlohmann::json& tree, const char* pointer) {
  const nlohmann::json::json_pointer at(pointer);
  if (!tree.contains(at)) return std::nullopt;
  nlohmann::json& found = tree.at(at);
  if (!found.is_array()) return std::nullopt;
  nlohmann::json taken = std::move(found);
  found = nlohmann::json::array();
  return taken;
}

std::expected<manifest::LayerM, FormatError> layer_from_json(nlohmann::json& value) {
  std::optional<nlohmann::json> lifted = take_array(value, "/content/children");
  std::vector<manifest::LayerM> children;
  if (lifted) {
    auto read = layers_from_json(*lifted);
    if (!read) return std::unexpected(std::move(read.error()));
    children = std::move(*read);
  }
  auto layer = marblewick_base::json::read<manifest::LayerM>(value);
  if (!layer) return std::unexpected(FormatError::json(std::move(layer.error())));
  auto* group = std::get_if<manifest::ContentM::Group>(&layer->content.value);
  if (group != nullptr && lifted) group->children = std::move(children);
  return std::move(*layer);
}

std::expected<std::vector<manifest::LayerM>, FormatError> layers_from_json(nlohmann::json& values) {
  std::vector<manifest::LayerM> layers;
  layers.reserve(values.size());
  for (nlohmann::json& value : values) {
    auto layer = layer_from_json(value);
    if (!layer) return std::unexpected(std::move(layer.error()));
    layers.push_back(std::move(*layer));
  }
  return layers;
}

}  // namespace marblewick_format::store
