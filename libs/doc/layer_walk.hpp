#pragma once
// Pre-order walks over a layer tree without recursion (stored trees nest
// hundreds of levels deep): each entry before its children, every list from
// index 0 upward. Used by the tree, naming and renumbering code.

#include "libs/doc/layer.hpp"

#include <cstddef>
#include <type_traits>
#include <vector>

namespace marblewick_doc::layer_walk {

// Calls visit(path, layer) for every layer; visit returns true to stop.
// Returns true when it was stopped. `Layers` is a const or mutable list; the
// visitor may change a layer but not the lists that hold it.
template <typename Layers, typename Visit>
bool preorder(Layers& root, Visit&& visit) {
  using List = std::remove_reference_t<Layers>;
  std::vector<List*> lists{&root};
  IndexPath path{0};
  while (!lists.empty()) {
    List& list = *lists.back();
    std::size_t& index = path.back();
    if (index >= list.size()) {
      lists.pop_back();
      path.pop_back();
      if (!path.empty()) ++path.back();
      continue;
    }
    auto& layer = list[index];
    if (visit(static_cast<const IndexPath&>(path), layer)) return true;
    auto* children = [&] {
      if constexpr (std::is_const_v<List>) {
        return layer.children();
      } else {
        return layer.children_mut();
      }
    }();
    if (children && !children->empty()) {
      lists.push_back(children);
      path.push_back(0);
    } else {
      ++index;
    }
  }
  return false;
}

}  // namespace marblewick_doc::layer_walk
