#include "libs/doc/document.hpp"

#include "libs/doc/layer_walk.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace marblewick_doc {
namespace {

// Allocation-free on purpose (the most used lookup of the editor); the
// recursion goes as deep as the tree does, a few machine words a level.
const Layer* find_in(const std::vector<Layer>& list, LayerId id) {
  for (const Layer& layer : list) {
    if (layer.id == id) return &layer;
    if (const std::vector<Layer>* children = layer.children()) {
      if (const Layer* found = find_in(*children, id)) return found;
    }
  }
  return nullptr;
}

// The list that holds the layer at `path` (non-empty), or null when the
// parent does not resolve to a group.
std::vector<Layer>* parent_list(Document& doc, const IndexPath& path) {
  if (path.size() == 1) return &doc.layers;
  Layer* parent = doc.layer_at_mut(std::span(path).first(path.size() - 1));
  return parent ? parent->children_mut() : nullptr;
}

}  // namespace

const Layer* Document::layer(LayerId id) const { return find_in(layers, id); }

Layer* Document::layer_mut(LayerId id) {
  const std::optional<IndexPath> path = path_of(id);
  return path ? layer_at_mut(*path) : nullptr;
}

const Layer* Document::layer_at(std::span<const std::size_t> path) const {
  if (path.empty()) return nullptr;
  const std::vector<Layer>* list = &layers;
  const Layer* layer = nullptr;
  for (std::size_t index : path) {
    if (!list || index >= list->size()) return nullptr;
    layer = &(*list)[index];
    list = layer->children();
  }
  return layer;
}

Layer* Document::layer_at_mut(std::span<const std::size_t> path) {
  return const_cast<Layer*>(std::as_const(*this).layer_at(path));
}

std::optional<IndexPath> Document::path_of(LayerId id) const {
  std::optional<IndexPath> found;
  layer_walk::preorder(layers, [&](const IndexPath& path, const Layer& layer) {
    if (layer.id != id) return false;
    found = path;
    return true;
  });
  return found;
}

std::vector<WalkEntry> Document::walk() const {
  std::vector<WalkEntry> entries;
  layer_walk::preorder(layers, [&](const IndexPath& path, const Layer& layer) {
    entries.push_back({path, path.size() - 1, &layer});
    return false;
  });
  return entries;
}

std::size_t Document::layer_count() const {
  std::size_t count = 0;
  layer_walk::preorder(layers, [&](const IndexPath&, const Layer&) {
    ++count;
    return false;
  });
  return count;
}

std::size_t Document::max_group_depth() const {
  std::size_t deepest = 0;
  std::vector<std::pair<const std::vector<Layer>*, std::size_t>> work{{&layers, 0}};
  while (!work.empty()) {
    const auto [list, depth] = work.back();
    work.pop_back();
    if (list->empty()) continue;
    deepest = std::max(deepest, depth);
    for (const Layer& layer : *list) {
      const std::vector<Layer>* children = layer.children();
      if (children && !children->empty()) work.emplace_back(children, depth + 1);
    }
  }
  return deepest;
}

LayerId Document::insert_above(std::optional<LayerId> anchor, Layer layer) {
  const LayerId id = layer.id;
  if (anchor) {
    if (const std::optional<IndexPath> path = path_of(*anchor)) {
      std::vector<Layer>& list = *parent_list(*this, *path);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(path->back() + 1), std::move(layer));
      return id;
    }
  }
  layers.push_back(std::move(layer));
  return id;
}

LayerId Document::insert_below(std::optional<LayerId> anchor, Layer layer) {
  const LayerId id = layer.id;
  if (anchor) {
    if (const std::optional<IndexPath> path = path_of(*anchor)) {
      std::vector<Layer>& list = *parent_list(*this, *path);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(path->back()), std::move(layer));
      return id;
    }
  }
  layers.insert(layers.begin(), std::move(layer));
  return id;
}

std::optional<Layer> Document::remove(LayerId id) {
  const std::optional<IndexPath> path = path_of(id);
  if (!path) return std::nullopt;
  std::vector<Layer>& list = *parent_list(*this, *path);
  const auto at = list.begin() + static_cast<std::ptrdiff_t>(path->back());
  Layer removed = std::move(*at);
  list.erase(at);
  return removed;
}

bool Document::shift(LayerId id, std::int64_t step) {
  const std::optional<IndexPath> path = path_of(id);
  if (!path) return false;
  std::vector<Layer>& list = *parent_list(*this, *path);
  const std::size_t from = path->back();
  // Bounds first, in unsigned arithmetic, so no step can overflow.
  std::size_t to = 0;
  if (step >= 0) {
    const auto up = static_cast<std::uint64_t>(step);
    if (up >= list.size() - from) return false;
    to = from + static_cast<std::size_t>(up);
  } else {
    const std::uint64_t down = static_cast<std::uint64_t>(-(step + 1)) + 1;
    if (down > from) return false;
    to = from - static_cast<std::size_t>(down);
  }
  const auto at = [&](std::size_t i) { return list.begin() + static_cast<std::ptrdiff_t>(i); };
  if (to > from) {
    std::rotate(at(from), at(from + 1), at(to + 1));
  } else if (to < from) {
    std::rotate(at(to), at(from), at(from + 1));
  }
  return true;
}

Locks Document::locks_at(std::span<const std::size_t> path) const {
  Locks locks;
  for (std::size_t length = 1; length <= path.size(); ++length) {
    if (const Layer* layer = layer_at(path.first(length))) locks = locks.combined_with(layer->locks);
  }
  return locks;
}

Locks Document::effective_locks(LayerId id) const {
  const std::optional<IndexPath> path = path_of(id);
  return path ? locks_at(*path) : Locks{};
}

std::optional<std::uint64_t> Document::unused_link_group() const {
  std::vector<std::uint64_t> used;
  layer_walk::preorder(layers, [&](const IndexPath&, const Layer& layer) {
    if (layer.link_group) used.push_back(*layer.link_group);
    return false;
  });
  if (used.empty()) return 1;
  std::ranges::sort(used);
  const auto [first, last] = std::ranges::unique(used);
  used.erase(first, last);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (used.back() != kMax) return used.back() + 1;
  // Only at the very top of the range are gaps reused.
  std::uint64_t candidate = 1;
  for (std::uint64_t number : used) {
    if (number > candidate) return candidate;
    if (number == candidate) {
      if (candidate == kMax) return std::nullopt;
      ++candidate;
    }
  }
  return candidate;
}

std::vector<ArtboardEntry> Document::artboards() const {
  std::vector<ArtboardEntry> entries;
  for (const Layer& layer : layers) {
    const auto* group = std::get_if<Group>(&layer.content);
    if (group && group->artboard) entries.push_back({layer.name, layer.id, &*group->artboard});
  }
  return entries;
}

std::optional<LayerId> Document::artboard_of(LayerId id) const {
  const std::optional<IndexPath> path = path_of(id);
  if (!path) return std::nullopt;
  const Layer& top = layers[path->front()];
  const auto* group = std::get_if<Group>(&top.content);
  if (group && group->artboard) return top.id;
  return std::nullopt;
}

}  // namespace marblewick_doc
