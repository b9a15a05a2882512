#include "libs/doc/layer.hpp"

#include "libs/base/json/define.hpp"
#include "libs/doc/blocks.hpp"
#include "libs/doc/layer_settings.hpp"
#include "libs/doc/smart_object.hpp"

#include <array>
#include <cstddef>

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

}  // namespace marblewick_doc

MW_JSON_ENTRY_POINTS(marblewick_doc::Locks);
MW_JSON_ENTRY_POINTS(marblewick_doc::LabelColor);
MW_JSON_ENTRY_POINTS(marblewick_doc::SmartFilter);
