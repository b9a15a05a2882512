#include "libs/text/layout/caret.hpp"

#include <gtest/gtest.h>

namespace marblewick_text::layout {
namespace {

// "ab cd" on two lines: "ab " (bytes 0..3) and "cd" (3..5), 10 px per
// character, lines 20 px apart.
TextLayout two_lines() {
  TextLayout l;
  l.lines = {LineInfo{0, 3, 0, 10, 0, 30, 8, 2}, LineInfo{3, 5, 0, 30, 0, 20, 8, 2}};
  l.clusters = {{0, 1, 0, 0, 10, false}, {1, 2, 0, 10, 10, false}, {2, 3, 0, 20, 10, false},
                {3, 4, 1, 0, 10, false}, {4, 5, 1, 10, 10, false}};
  return l;
}

TEST(HitChar, NearestLineThenNearestEdge) {
  const auto l = two_lines();
  const std::string text = "ab cd";
  EXPECT_EQ(hit_char(l, text, 12, 9), (std::pair<std::size_t, std::size_t>{1, 0}));
  EXPECT_EQ(hit_char(l, text, 16, -50), (std::pair<std::size_t, std::size_t>{2, 0}));
  EXPECT_EQ(hit_char(l, text, 16, 99), (std::pair<std::size_t, std::size_t>{5, 1}));
  // Halfway between the lines (12 and 22): the upper line wins.
  EXPECT_EQ(hit_char(l, text, 0, 17).second, 0u);
  EXPECT_EQ(hit_test_line(TextLayout{}, 5, 5), 0u);
  TextLayout vertical = l;
  vertical.vertical = true;
  EXPECT_EQ(hit_char(vertical, text, -9, 12).first, 1u);
}

TEST(HitChar, RightToLeftClustersSwapTheirEdges) {
  TextLayout l;
  l.lines = {LineInfo{0, 4, 0, 10, 0, 20, 8, 2}};
  l.clusters = {{2, 4, 0, 0, 10, true}, {0, 2, 0, 10, 10, true}};
  const std::string text = "\xD7\x90\xD7\x91";  // two Hebrew letters
  EXPECT_EQ(hit_test_line(l, 6, 9), 2u);   // right of the first cluster's middle: its start
  EXPECT_EQ(hit_test_line(l, 4, 9), 4u);   // left of it: its end
  EXPECT_EQ(hit_char(l, text, 6, 9).first, 1u);
}

TEST(LineEdge, SharedOffsetsBelongToTheLaterLine) {
  const auto l = two_lines();
  const std::string text = "ab cd";
  EXPECT_EQ(line_edge(l, text, 3, false), 3u);
  EXPECT_EQ(line_edge(l, text, 1, true), 3u);
  EXPECT_EQ(line_edge(l, text, 99, false), 3u);
  EXPECT_EQ(line_edge(TextLayout{}, text, 99, true), 5u);
}

TEST(LineStep, NeighbouringLines) {
  auto l = two_lines();
  const std::string text = "ab cd";
  EXPECT_EQ(line_step(l, text, 1, 1, 12), 4u);
  EXPECT_EQ(line_step(l, text, 4, -1, 12), 1u);
  EXPECT_EQ(line_step(l, text, 4, 1, 12), 5u);
  EXPECT_EQ(line_step(l, text, 1, -1, 12), 0u);
  l.clusters.resize(3);  // the second line without clusters
  EXPECT_EQ(line_step(l, text, 1, 1, 12), 5u);
}

}  // namespace
}  // namespace marblewick_text::layout
