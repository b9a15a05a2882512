// The layer tree: lookup, walk, insert, remove, shift, locks, depth,
// artboards and link groups, over the small tree [A, G(B, C), D].

#include "libs/doc/document.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace marblewick_doc {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::SampleType;

const marblewick_color::PixelFormat kRgba{ColorMode::Rgb, SampleType::U8, true};

Layer group(std::string name, std::vector<Layer> children) {
  Group content;
  content.children = std::move(children);
  return Layer::new_(std::move(name), std::move(content));
}

Layer leaf(std::string name) { return Layer::raster(std::move(name), kRgba); }

// Root list [A, G(B, C), D], bottom first.
struct Fixture {
  Document doc = Document::new_("doc", 100, 100, ColorMode::Rgb, SampleType::U8);
  LayerId a, g, b, c, d;

  Fixture() {
    Layer la = leaf("A"), lb = leaf("B"), lc = leaf("C"), ld = leaf("D");
    a = la.id, b = lb.id, c = lc.id, d = ld.id;
    std::vector<Layer> kids;
    kids.push_back(std::move(lb));
    kids.push_back(std::move(lc));
    Layer lg = group("G", std::move(kids));
    g = lg.id;
    doc.layers.push_back(std::move(la));
    doc.layers.push_back(std::move(lg));
    doc.layers.push_back(std::move(ld));
  }

  // Names of the tree in walk order, groups as "G(" ... ")".
  std::string shape() const {
    std::string out;
    shape_of(doc.layers, out);
    return out;
  }
  static void shape_of(const std::vector<Layer>& list, std::string& out) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      out += list[i].name;
      if (const auto* kids = list[i].children()) {
        out += '(';
        shape_of(*kids, out);
        out += ')';
      }
    }
  }
};

TEST(TreeLookup, WalkGivesPreOrderWithPathsAndDepths) {
  Fixture f;
  const std::vector<WalkEntry> walk = f.doc.walk();
  const std::vector<std::pair<std::string, IndexPath>> want = {
      {"A", {0}}, {"G", {1}}, {"B", {1, 0}}, {"C", {1, 1}}, {"D", {2}}};
  ASSERT_EQ(walk.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(walk[i].layer->name, want[i].first);
    EXPECT_EQ(walk[i].path, want[i].second);
    EXPECT_EQ(walk[i].depth, want[i].second.size() - 1);
  }
  EXPECT_EQ(f.doc.layer_count(), 5u);
  EXPECT_EQ(f.doc.max_group_depth(), 1u);
}

TEST(TreeLookup, LayerAndPathsFindEveryLayerAndRefuseTheRest) {
  Fixture f;
  EXPECT_EQ(f.doc.layer(f.c)->name, "C");
  EXPECT_EQ(f.doc.layer_mut(f.b)->name, "B");
  EXPECT_EQ(f.doc.path_of(f.c), (IndexPath{1, 1}));
  EXPECT_EQ(f.doc.layer(LayerId{0}), nullptr);
  EXPECT_EQ(f.doc.path_of(LayerId{0}), std::nullopt);

  struct Case {
    IndexPath path;
    const char* name;  // null: does not resolve
  };
  for (const Case& c : {Case{{1, 0}, "B"}, Case{{2}, "D"}, Case{{}, nullptr}, Case{{3}, nullptr},
                        Case{{1, 2}, nullptr}, Case{{0, 0}, nullptr}, Case{{1, 0, 0}, nullptr}}) {
    const Layer* got = f.doc.layer_at_mut(c.path);
    if (c.name) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->name, c.name);
    } else {
      EXPECT_EQ(got, nullptr) << c.path.size();
    }
  }
}

TEST(TreeEdit, OperationsOverOneTableOfCases) {
  enum class Op { Above, Below, Remove, Shift };
  struct Case {
    const char* what;
    Op op;
    char target;  // 'A'..'D', 'G', or 'X' for an id not in the tree, '-' for no anchor
    std::int64_t step;
    bool result;  // the shift's result, or whether remove found the layer
    const char* tree;
  };
  const Case cases[] = {
      {"above B lands between B and C", Op::Above, 'B', 0, true, "A,G(B,N,C),D"},
      {"below B lands at index 0 of G", Op::Below, 'B', 0, true, "A,G(N,B,C),D"},
      {"above the top-level D", Op::Above, 'D', 0, true, "A,G(B,C),D,N"},
      {"above a missing anchor appends", Op::Above, 'X', 0, true, "A,G(B,C),D,N"},
      {"below a missing anchor goes to the bottom", Op::Below, 'X', 0, true, "N,A,G(B,C),D"},
      {"above no anchor appends", Op::Above, '-', 0, true, "A,G(B,C),D,N"},
      {"below no anchor goes to the bottom", Op::Below, '-', 0, true, "N,A,G(B,C),D"},
      {"remove a group takes its contents", Op::Remove, 'G', 0, true, "A,D"},
      {"remove inside a group", Op::Remove, 'C', 0, true, "A,G(B),D"},
      {"remove a missing id changes nothing", Op::Remove, 'X', 0, false, "A,G(B,C),D"},
      {"shift the top layer up", Op::Shift, 'D', 1, false, "A,G(B,C),D"},
      {"shift the bottom layer down", Op::Shift, 'A', -1, false, "A,G(B,C),D"},
      {"shift inside a group", Op::Shift, 'B', 1, true, "A,G(C,B),D"},
      {"shift two up", Op::Shift, 'A', 2, true, "G(B,C),D,A"},
      {"shift two down", Op::Shift, 'D', -2, true, "D,A,G(B,C)"},
      {"shift by zero", Op::Shift, 'C', 0, true, "A,G(B,C),D"},
      {"shift never leaves the group", Op::Shift, 'C', 1, false, "A,G(B,C),D"},
      {"shift far up", Op::Shift, 'A', std::numeric_limits<std::int64_t>::max(), false,
       "A,G(B,C),D"},
      {"shift far down", Op::Shift, 'D', std::numeric_limits<std::int64_t>::min(), false,
       "A,G(B,C),D"},
      {"shift a missing id", Op::Shift, 'X', 1, false, "A,G(B,C),D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const std::optional<LayerId> target = [&]() -> std::optional<LayerId> {
      switch (c.target) {
        case 'A': return f.a;
        case 'B': return f.b;
        case 'C': return f.c;
        case 'D': return f.d;
        case 'G': return f.g;
        case 'X': return LayerId{0};
        default: return std::nullopt;
      }
    }();
    switch (c.op) {
      case Op::Above:
      case Op::Below: {
        Layer n = leaf("N");
        const LayerId nid = n.id;
        const LayerId got = c.op == Op::Above ? f.doc.insert_above(target, std::move(n))
                                              : f.doc.insert_below(target, std::move(n));
        EXPECT_EQ(got, nid);
        break;
      }
      case Op::Remove: {
        const std::optional<Layer> removed = f.doc.remove(*target);
        EXPECT_EQ(removed.has_value(), c.result);
        if (removed && c.target == 'G') {
          EXPECT_EQ(removed->children()->size(), 2u);
        }
        break;
      }
      case Op::Shift:
        EXPECT_EQ(f.doc.shift(*target, c.step), c.result);
        break;
    }
    EXPECT_EQ(f.shape(), c.tree);
  }
}

TEST(TreeLocks, GroupLocksBindTheirContents) {
  Fixture f;
  f.doc.layer_mut(f.g)->locks.position = true;
  f.doc.layer_mut(f.c)->locks.pixels = true;
  EXPECT_EQ(f.doc.effective_locks(f.b), (Locks{.transparency = false, .pixels = false,
                                               .position = true, .artboard = false, .all = false}));
  EXPECT_EQ(f.doc.effective_locks(f.c), (Locks{.transparency = false, .pixels = true,
                                               .position = true, .artboard = false, .all = false}));
  EXPECT_EQ(f.doc.effective_locks(f.a), Locks{});
  EXPECT_EQ(f.doc.effective_locks(LayerId{0}), Locks{});
  EXPECT_EQ(f.doc.locks_at(IndexPath{}), Locks{});
  // A path whose last step does not resolve still takes the group's locks.
  EXPECT_TRUE(f.doc.locks_at(IndexPath{1, 7}).position);
}

TEST(TreeDepth, EmptyGroupsDoNotCount) {
  Document doc = Document::new_("d", 1, 1, ColorMode::Rgb, SampleType::U8);
  EXPECT_EQ(doc.max_group_depth(), 0u);
  doc.layers.push_back(group("G", {}));
  EXPECT_EQ(doc.max_group_depth(), 0u);
  std::vector<Layer> inner;
  inner.push_back(group("H", {}));
  doc.layers.push_back(group("G2", std::move(inner)));
  EXPECT_EQ(doc.max_group_depth(), 1u);
}

TEST(TreeDepth, DeepestStoredNestingWorksThroughout) {
  constexpr int kLevels = 367;
  Layer root = leaf("leaf");
  const LayerId leaf_id = root.id;
  for (int i = 0; i < kLevels; ++i) {
    std::vector<Layer> kids;
    kids.push_back(std::move(root));
    root = group("g", std::move(kids));
  }
  Document doc = Document::new_("d", 1, 1, ColorMode::Rgb, SampleType::U8);
  doc.layers.push_back(std::move(root));
  EXPECT_EQ(doc.max_group_depth(), static_cast<std::size_t>(kLevels));
  EXPECT_EQ(doc.layer_count(), static_cast<std::size_t>(kLevels + 1));
  ASSERT_NE(doc.layer(leaf_id), nullptr);
  EXPECT_EQ(doc.path_of(leaf_id)->size(), static_cast<std::size_t>(kLevels + 1));
  EXPECT_EQ(doc.walk().back().depth, static_cast<std::size_t>(kLevels));
  EXPECT_TRUE(doc.shift(leaf_id, 0));
  const Document copy = doc;
  EXPECT_EQ(copy, doc);
  doc.renumber_ids();
  EXPECT_EQ(doc.layer(leaf_id), nullptr);
  EXPECT_TRUE(doc.remove(doc.walk().back().layer->id).has_value());
}

TEST(TreeLinks, UnusedLinkGroup) {
  Fixture f;
  EXPECT_EQ(f.doc.unused_link_group(), 1u);
  f.doc.layer_mut(f.a)->link_group = 1;
  f.doc.layer_mut(f.c)->link_group = 5;
  f.doc.layer_mut(f.d)->link_group = 5;
  EXPECT_EQ(f.doc.unused_link_group(), 6u);  // gaps below the largest are not reused
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  f.doc.layer_mut(f.b)->link_group = kMax;
  EXPECT_EQ(f.doc.unused_link_group(), 2u);
  f.doc.layer_mut(f.a)->link_group = 2;
  EXPECT_EQ(f.doc.unused_link_group(), 1u);
}

TEST(TreeArtboards, ListAndFindTheArtboardOfALayer) {
  Layer deep = leaf("deep");
  const LayerId deep_id = deep.id;
  std::vector<Layer> inner_kids;
  inner_kids.push_back(std::move(deep));
  std::vector<Layer> board_kids;
  board_kids.push_back(group("inner", std::move(inner_kids)));
  Group board_content;
  board_content.children = std::move(board_kids);
  board_content.artboard = comps::Artboard{};
  board_content.artboard->preset = "Phone";
  Layer board = Layer::new_("Board", std::move(board_content));
  const LayerId board_id = board.id;

  Fixture f;
  f.doc.layers.insert(f.doc.layers.begin(), std::move(board));
  const std::vector<ArtboardEntry> boards = f.doc.artboards();
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].name, "Board");
  EXPECT_EQ(boards[0].id, board_id);
  EXPECT_EQ(boards[0].artboard->preset, "Phone");

  EXPECT_EQ(f.doc.artboard_of(deep_id), board_id);
  EXPECT_EQ(f.doc.artboard_of(board_id), board_id);
  EXPECT_EQ(f.doc.artboard_of(f.b), std::nullopt);  // plain top-level group
  EXPECT_EQ(f.doc.artboard_of(LayerId{0}), std::nullopt);
}

}  // namespace
}  // namespace marblewick_doc
