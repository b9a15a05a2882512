#include "libs/psd/tree.hpp"

namespace marblewick_psd::tree {

namespace {

constexpr std::uint32_t kFolderOpen = 1;
constexpr std::uint32_t kFolderClosed = 2;
constexpr std::uint32_t kDivider = 3;

struct Level {
  std::optional<std::size_t> divider;
  std::vector<LayerNode> children;
};

}  // namespace

std::vector<LayerNode> layer_tree_max_depth(std::span<const layer::LayerRecord> records,
                                            std::size_t max_depth) {
  std::vector<std::uint32_t> types;
  types.reserve(records.size());
  for (const layer::LayerRecord& rec : records) types.push_back(rec.section_type());

  // Which dividers a folder closes: each folder pairs with the latest
  // unpaired divider below it.
  std::vector<bool> matched(records.size(), false);
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (types[i] == kDivider) {
      pending.push_back(i);
    } else if ((types[i] == kFolderOpen || types[i] == kFolderClosed) && !pending.empty()) {
      matched[pending.back()] = true;
      pending.pop_back();
    }
  }

  // levels[d] collects the nodes at depth d; levels[0] is the top level.
  std::vector<Level> levels(1);
  for (std::size_t i = 0; i < types.size(); ++i) {
    const std::uint32_t t = types[i];
    if (t == kDivider) {
      if (matched[i]) levels.push_back(Level{i, {}});
    } else if (t == kFolderOpen || t == kFolderClosed) {
      Level closed;
      if (levels.size() > 1) {
        closed = std::move(levels.back());
        levels.pop_back();
      }
      if (levels.size() - 1 <= max_depth) {
        levels.back().children.push_back(
            LayerNode{LayerNode::Group, i, closed.divider, std::move(closed.children)});
      }
    } else if (levels.size() - 1 <= max_depth) {
      levels.back().children.push_back(LayerNode{LayerNode::Layer, i, std::nullopt, {}});
    }
  }
  while (levels.size() > 1) {
    Level open = std::move(levels.back());
    levels.pop_back();
    auto& into = levels.back().children;
    for (LayerNode& node : open.children) into.push_back(std::move(node));
  }
  return std::move(levels[0].children);
}

}  // namespace marblewick_psd::tree
