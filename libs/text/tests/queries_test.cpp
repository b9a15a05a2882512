#include "libs/text/layout/queries.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace marblewick_text::layout {
namespace {

TextLayout two_lines(bool rtl_end = false) {
  TextLayout l;
  l.lines = {LineInfo{0, 2, 0, 10, 0, 20, 8, 2}, LineInfo{2, 4, 0, 30, 5, 40, 8, 2}};
  l.clusters = {{0, 1, 0, 0, 10, false}, {1, 2, 0, 10, 10, rtl_end},
                {2, 3, 1, 5, 10, false}, {3, 4, 1, 15, 10, false}};
  return l;
}

TEST(Queries, BoundsAndVerticalTurn) {
  TextLayout l = two_lines();
  l.lines[0].x0 = NAN;
  EXPECT_EQ(line_bounds(l), (LayoutRect{5, 2, 40, 32}));
  l.vertical = true;
  EXPECT_EQ(bounds(l), (LayoutRect{-32, 5, -2, 40}));
  EXPECT_EQ(bounds(TextLayout{}), std::nullopt);
}

TEST(Queries, CaretsAtClustersAndLineEnds) {
  const TextLayout l = two_lines();
  EXPECT_EQ(caret(l, 1), (Caret{10, 2, 12}));
  EXPECT_EQ(caret(l, 4), (Caret{25, 22, 32}));   // end of a left-to-right cluster
  EXPECT_EQ(caret(two_lines(true), 2), (Caret{5, 22, 32}));  // cluster 2 starts the second line
  TextLayout rtl = two_lines(true);
  rtl.clusters.resize(2);
  rtl.lines.resize(1);
  EXPECT_EQ(caret(rtl, 2), (Caret{10, 2, 12}));  // end of a right-to-left cluster: its x
  EXPECT_EQ(caret(TextLayout{}, 3), (Caret{}));
  EXPECT_EQ(caret_segment(TextLayout{}, 3), (LayoutRect{0, 0, 0, 0}));
  TextLayout v = two_lines();
  v.vertical = true;
  EXPECT_EQ(caret_segment(v, 1), (LayoutRect{-2, 10, -12, 10}));
}

TEST(Queries, VerticalClasses) {
  EXPECT_EQ(vertical_class(0xFF08), 2);
  EXPECT_EQ(vertical_class(0x6F22), 1);
  EXPECT_EQ(vertical_class(0x41), 0);
  EXPECT_EQ(vertical_class(0xFF71), 0);
  EXPECT_EQ(vertical_class(0x30FC), 2);
  EXPECT_EQ(vertical_class(0xA9), 1);
  EXPECT_EQ(vertical_class(0x1F600), 1);
}

}  // namespace
}  // namespace marblewick_text::layout
