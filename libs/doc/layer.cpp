#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/lib.hpp"

#include <type_traits>

namespace marblewick_doc {

// ---- Shared blocks ----

bool operator==(const ByteBlock& a, const ByteBlock& b) {
  if (a.data == b.data) return true;
  return a.data && b.data && *a.data == *b.data;
}

bool operator==(const SharedText& a, const SharedText& b) {
  if (a.text == b.text) return true;
  return a.text && b.text && *a.text == *b.text;
}

// ---- Small records ----

Locks Locks::combined_with(const Locks& other) const {
  return {
      .transparency = transparency || other.transparency,
      .pixels = pixels || other.pixels,
      .position = position || other.position,
      .artboard = artboard || other.artboard,
      .all = all || other.all,
  };
}

std::optional<LabelColor> label_color_from_id(std::string_view id) {
  static constexpr std::array<std::string_view, 12> kIds = {
      "none", "red",  "orange",  "yellow", "green",   "blue",
      "violet", "gray", "seafoam", "indigo", "magenta", "fuchsia"};
  for (std::size_t i = 0; i < kIds.size(); ++i) {
    if (kIds[i] == id) return static_cast<LabelColor>(i);
  }
  return std::nullopt;
}

// ---- Layer ----

bool operator==(const Group& a, const Group& b) {
  return a.expanded == b.expanded && a.artboard == b.artboard && a.children == b.children;
}

Layer Layer::new_(std::string name, LayerContent content) {
  const LayerId id{next_id()};
  return Layer(id, std::move(name), std::move(content));
}

Layer Layer::raster(std::string name, const marblewick_color::PixelFormat& format) {
  return new_(std::move(name), Raster{marblewick_raster::Surface::new_(format)});
}

Layer Layer::duplicate() const {
  Layer copy = *this;
  copy.reassign_ids();
  return copy;
}

void Layer::reassign_ids() {
  // Pre-order with an explicit stack: trees may nest hundreds of levels.
  std::vector<Layer*> pending{this};
  while (!pending.empty()) {
    Layer* layer = pending.back();
    pending.pop_back();
    layer->id = LayerId{next_id()};
    layer->psd_id.reset();
    if (std::vector<Layer>* children = layer->children_mut()) {
      for (auto it = children->rbegin(); it != children->rend(); ++it) pending.push_back(&*it);
    }
  }
}

const marblewick_raster::Surface* Layer::surface() const {
  if (const auto* raster = std::get_if<Raster>(&content)) return &raster->surface;
  if (const auto* text = std::get_if<TextLayer>(&content)) return text->cache ? &*text->cache : nullptr;
  if (const auto* shape = std::get_if<vector::ShapeLayer>(&content))
    return shape->cache ? &*shape->cache : nullptr;
  if (const auto* smart = std::get_if<SmartObject>(&content))
    return smart->cache ? &*smart->cache : nullptr;
  return nullptr;
}

const std::vector<Layer>* Layer::children() const {
  const auto* group = std::get_if<Group>(&content);
  return group ? &group->children : nullptr;
}

std::vector<Layer>* Layer::children_mut() {
  auto* group = std::get_if<Group>(&content);
  return group ? &group->children : nullptr;
}

// ---- JSON entry points ----

namespace json = marblewick_base::json;

static_assert(std::is_same_v<LayerNumber, json::Number>);

template <LayerJsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node) {
  return json::read<T>(node);
}

template <LayerJsonForm T>
nlohmann::json serialize(const T& value) {
  return json::to_value(value);
}

template <LayerJsonForm T>
void serialize(json::TextWriter& writer, const T& value) {
  json::write_into(writer, value);
}

template <LayerJsonForm T>
std::string to_text(const T& value, json::Layout layout) {
  return json::to_text(value, layout);
}

template <LayerJsonForm T>
std::optional<std::string> walk_numbers(const T& value, LayerNumberVisit visit) {
  return json::walk_numbers(
      value, [&](std::string_view path, const LayerNumber& number) { return visit(path, number); });
}

#define MW_LAYER_JSON_ENTRY_POINTS(T)                                           \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&); \
  template nlohmann::json serialize<T>(const T&);                               \
  template void serialize<T>(json::TextWriter&, const T&);                      \
  template std::string to_text<T>(const T&, json::Layout);                      \
  template std::optional<std::string> walk_numbers<T>(const T&, LayerNumberVisit)

MW_LAYER_JSON_ENTRY_POINTS(Locks);
MW_LAYER_JSON_ENTRY_POINTS(LabelColor);
MW_LAYER_JSON_ENTRY_POINTS(ColorIndicates);
MW_LAYER_JSON_ENTRY_POINTS(FileEncoding);
MW_LAYER_JSON_ENTRY_POINTS(SmartFilter);

#undef MW_LAYER_JSON_ENTRY_POINTS

}  // namespace marblewick_doc
