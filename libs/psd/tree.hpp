#pragma once
// The layer tree of a PSD file, built from the layer records' section
// dividers: bottom-first records where a bounding divider opens a group
// and a folder record closes it.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "libs/psd/layer.hpp"

namespace marblewick_psd::tree {

struct LayerNode {
  enum Kind : std::uint8_t { Layer, Group };

  Kind kind = Layer;
  std::size_t index = 0;               // the layer record, or the group's folder record
  std::optional<std::size_t> divider;  // a group's bounding divider record, when it has one
  std::vector<LayerNode> children;     // a group's nodes, in record order (bottom first)

  bool operator==(const LayerNode&) const = default;
};

// The top-level nodes. A divider without a matching folder is ignored; a
// folder without a divider is an empty group; groups left open at the end
// give their children to the level around them. Nodes deeper than
// `max_depth` (the top level is depth 0) are dropped with their subtrees.
std::vector<LayerNode> layer_tree_max_depth(std::span<const layer::LayerRecord> records,
                                            std::size_t max_depth);

}  // namespace marblewick_psd::tree
