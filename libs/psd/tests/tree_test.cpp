#include "libs/psd/tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/psd/tests/container_fixtures.hpp"

namespace marblewick_psd::tree {
namespace {

// Records with these section types, bottom first (0: no divider block).
std::vector<layer::LayerRecord> records(std::initializer_list<std::uint32_t> types) {
  std::vector<layer::LayerRecord> out;
  for (const std::uint32_t t : types) {
    layer::LayerRecord rec;
    if (t != 0) rec.blocks = {tagged::TaggedBlock::section_divider(t, std::nullopt, std::nullopt)};
    out.push_back(rec);
  }
  return out;
}

// "L1" a layer of record 1, "G2/0(...)" a group of folder 2 and divider 0,
// "G2(...)" one without a divider.
std::string shape(const std::vector<LayerNode>& nodes) {
  std::string out;
  for (const LayerNode& n : nodes) {
    if (!out.empty()) out += ' ';
    if (n.kind == LayerNode::Layer) {
      out += "L" + std::to_string(n.index);
    } else {
      out += "G" + std::to_string(n.index) +
             (n.divider ? "/" + std::to_string(*n.divider) : std::string()) + "(" +
             shape(n.children) + ")";
    }
  }
  return out;
}

TEST(LayerTree, CasesAsTable) {
  struct Case {
    const char* what;
    std::vector<layer::LayerRecord> recs;
    std::size_t max_depth;
    std::string tree;
  };
  const std::vector<Case> cases = {
      {"one group", records({3, 0, 1}), 100, "G2/0(L1)"},
      {"closed group", records({3, 0, 2}), 100, "G2/0(L1)"},
      {"folder without divider", records({0, 1, 0}), 100, "L0 G1() L2"},
      {"divider without folder", records({0, 3, 0}), 100, "L0 L2"},
      {"unknown type is a layer", records({3, 7, 1}), 100, "G2/0(L1)"},
      {"nested", records({3, 3, 0, 1, 0, 2}), 100, "G5/0(G3/1(L2) L4)"},
      {"depth 0 keeps top-level nodes only", records({0, 3, 3, 0, 1, 0, 2}), 0, "L0 G6/1()"},
      {"unclosed groups give their children up", records({0, 3, 0, 3, 0}), 100, "L0 L2 L4"},
      {"a stray divider under a group", records({3, 3, 0, 1}), 100, "G3/1(L2)"},
      {"empty", {}, 100, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(layer_tree_max_depth(c.recs, c.max_depth)), c.tree) << c.what;
}

// A chain of `n` nested groups with a layer in the innermost one.
std::vector<layer::LayerRecord> chain(std::size_t n) {
  std::vector<layer::LayerRecord> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(records({3})[0]);
  out.push_back(records({0})[0]);
  for (std::size_t i = 0; i < n; ++i) out.push_back(records({1})[0]);
  return out;
}

TEST(LayerTree, DepthLimitAtItsEdge) {
  // With 100 groups the layer sits at depth 100 and is kept; with 101 the
  // innermost group sits at depth 100 and is kept empty.
  for (const std::size_t n : {100, 101}) {
    const auto recs = chain(n);
    auto nodes = layer_tree_max_depth(recs, 100);
    const LayerNode* node = &nodes.at(0);
    std::size_t depth = 0;
    while (node->kind == LayerNode::Group && !node->children.empty()) {
      node = &node->children[0];
      ++depth;
    }
    EXPECT_EQ(depth, 100u) << n;
    EXPECT_EQ(node->kind, n == 100 ? LayerNode::Layer : LayerNode::Group) << n;
  }
}

TEST(LayerTree, FileWithoutLayerInfoHasNoNodes) {
  file::PsdFile f;
  EXPECT_TRUE(f.layer_tree_max_depth(100).empty());
  f = fixtures::rich_file();
  EXPECT_EQ(shape(f.layer_tree_max_depth(100)), "G2/0(L1) L3");
}

}  // namespace
}  // namespace marblewick_psd::tree
