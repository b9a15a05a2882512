#include "libs/engine/layer_multi_cmds/step_damage.hpp"

#include "libs/compose/change_bounds.hpp"

#include <algorithm>

namespace marblewick_engine::layer_multi_cmds {

namespace {

using marblewick_doc::Document;
using marblewick_doc::Layer;
using marblewick_geom::Rect;

bool contained_to(const Layer& layer, int depth) {
  if (depth > 256) return false;
  if (!layer.blend_if.is_default() || layer.excluded_channels != 0) return false;
  if (const auto* children = layer.children()) {
    for (const Layer& child : *children) {
      if (!contained_to(child, depth + 1)) return false;
    }
  }
  return true;
}

bool occurs(std::span<const Layer> list, marblewick_doc::LayerId id) {
  return std::any_of(list.begin(), list.end(), [&](const Layer& l) { return l.id == id; });
}

// The parent list of the group at `path` in `doc`, for change bounds.
std::optional<marblewick_compose::change_bounds::ParentList> parent_of(
    const Document& doc, const marblewick_doc::IndexPath& path) {
  if (path.empty()) return std::nullopt;
  std::span<const Layer> list = doc.layers;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const auto* children = list[path[i]].children();
    if (children == nullptr) return std::nullopt;
    list = *children;
  }
  return marblewick_compose::change_bounds::ParentList{list, path.back()};
}

// The change area of one layer in its list; false when it cannot be
// bounded.
bool add_area(std::span<const Layer> list, std::size_t index, const Document& doc,
              const marblewick_doc::IndexPath& path, Rect& rect) {
  const Layer& layer = list[index];
  const bool clip_base = !layer.clipped && index + 1 < list.size() && list[index + 1].clipped;
  if (clip_base || !one_sided_bounds::contained(layer)) return false;
  const Rect canvas{0, 0, static_cast<std::int32_t>(std::min<std::uint32_t>(doc.width, INT32_MAX)),
                    static_cast<std::int32_t>(std::min<std::uint32_t>(doc.height, INT32_MAX))};
  const std::optional<Rect> area =
      marblewick_compose::change_bounds::change_bounds_in(list, index, parent_of(doc, path), canvas);
  if (!area) return false;
  rect = rect.union_(*area);
  return true;
}

}  // namespace

bool doc_pixels_equal(const Document& a, const Document& b) {
  return a.width == b.width && a.height == b.height && a.resolution_dpi == b.resolution_dpi &&
         a.mode == b.mode && a.depth == b.depth && a.icc_profile == b.icc_profile &&
         a.channels == b.channels && a.global_light == b.global_light &&
         a.quick_mask == b.quick_mask && a.patterns == b.patterns &&
         a.color_table == b.color_table && a.duotone == b.duotone;
}

bool selection_only_change(const Document& a, const Document& b) {
  // Every field but the selection: compare a copy that takes a's selection.
  Document copy = b;
  copy.selection = a.selection;
  return copy == a;
}

bool inert_at(std::span<const Layer> list, std::size_t index) {
  // A hidden layer draws nothing, unless layers clipped to it follow.
  const Layer& layer = list[index];
  const bool clip_base = !layer.clipped && index + 1 < list.size() && list[index + 1].clipped;
  return !layer.visible && !clip_base;
}

bool layer_pixels_equal(const Layer& a, const Layer& b) {
  // What never reaches the composite is set equal before comparing.
  Layer copy = b;
  copy.name = a.name;
  copy.locks = a.locks;
  copy.label = a.label;
  copy.link_group = a.link_group;
  copy.psd_id = a.psd_id;
  return copy == a;
}

namespace one_sided_bounds {
bool contained(const Layer& layer) { return contained_to(layer, 0); }
}  // namespace one_sided_bounds

namespace step_damage_walk {

bool walk(std::span<const Layer> before, std::span<const Layer> after,
          const marblewick_doc::IndexPath& path, const Document& before_doc,
          const Document& after_doc, Rect& rect) {
  std::size_t i = 0;  // before
  std::size_t j = 0;  // after
  while (i < before.size() || j < after.size()) {
    if (i < before.size() && j < after.size() && before[i].id == after[j].id) {
      const Layer& a = before[i];
      const Layer& b = after[j];
      if (!a.blend_if.is_default() || !b.blend_if.is_default() || a.clipped != b.clipped ||
          a.excluded_channels != b.excluded_channels) {
        return false;
      }
      if (!layer_pixels_equal(a, b)) {
        if (!add_area(before, i, before_doc, path, rect)) return false;
        if (!add_area(after, j, after_doc, path, rect)) return false;
      }
      const auto* a_children = a.children();
      const auto* b_children = b.children();
      if ((a_children == nullptr) != (b_children == nullptr)) return false;
      if (a_children != nullptr) {
        marblewick_doc::IndexPath inner = path;
        inner.push_back(j);
        if (!walk(*a_children, *b_children, inner, before_doc, after_doc, rect)) return false;
      }
      ++i;
      ++j;
      continue;
    }
    if (j < after.size() && inert_at(after, j)) {
      ++j;
    } else if (i < before.size() && inert_at(before, i)) {
      ++i;
    } else if (j < after.size() && !occurs(before, after[j].id)) {
      if (!add_area(after, j, after_doc, path, rect)) return false;
      ++j;
    } else if (i < before.size() && !occurs(after, before[i].id)) {
      if (!add_area(before, i, before_doc, path, rect)) return false;
      ++i;
    } else {
      return false;  // a layer moved
    }
  }
  return true;
}

}  // namespace step_damage_walk

std::optional<Rect> step_damage(const Document& before, const Document& after) {
  if (!doc_pixels_equal(before, after)) return std::nullopt;
  Rect rect{};
  if (!step_damage_walk::walk(before.layers, after.layers, {}, before, after, rect)) {
    return std::nullopt;
  }
  return rect;
}

}  // namespace marblewick_engine::layer_multi_cmds
