#include "libs/text/render/outlines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace marblewick_text::render {
namespace {

using Kind = PathEl::Kind;

layout::TextLayout squares_and_space() {
  std::ifstream in("testdata/squares.ttf", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  layout::TextLayout l;
  l.faces.push_back({{fonts::FontBlob::make(std::move(bytes)), 0}, {}, 100.0f, 0.0f, false});
  l.styles.emplace_back();
  l.glyphs.push_back({0, 2, 10.0f, 100.0f, 0, layout::GlyphKind::Horizontal});
  l.glyphs.push_back({0, 1, 70.0f, 100.0f, 0, layout::GlyphKind::Horizontal});  // space
  return l;
}

TEST(Outlines, GlyphsInDocumentPixels) {
  auto l = squares_and_space();
  l.decorations.push_back({0, 102, 90, 104, 0});
  const auto out = outlines(l, marblewick_geom::Affine::identity(), nullptr);
  ASSERT_EQ(out.size(), 1u);  // the space draws nothing; the underline is no outline
  const auto& els = out[0];
  ASSERT_GE(els.size(), 5u);
  EXPECT_EQ(els.front().kind, Kind::MoveTo);
  EXPECT_EQ(els.back().kind, Kind::Close);
  double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
  for (const auto& e : els) {
    if (e.kind == Kind::Close) continue;
    min_x = std::min(min_x, e.points[0].x);
    max_x = std::max(max_x, e.points[0].x);
    min_y = std::min(min_y, e.points[0].y);
    max_y = std::max(max_y, e.points[0].y);
  }
  EXPECT_DOUBLE_EQ(min_x, 20.0);
  EXPECT_DOUBLE_EQ(max_x, 60.0);
  EXPECT_DOUBLE_EQ(min_y, 30.0);
  EXPECT_DOUBLE_EQ(max_y, 100.0);
}

TEST(Outlines, FauxItalicSlantsAndSidewaysTurns) {
  auto l = squares_and_space();
  l.styles[0].faux_italic = true;
  const auto out = outlines(l, marblewick_geom::Affine::identity(), nullptr);
  // The square's top-left corner (100, 700 units) moves right by 70 × tan 12°.
  bool found = false;
  for (const auto& e : out[0]) {
    if (e.kind != Kind::Close && std::fabs(e.points[0].y - 30.0) < 1e-9) {
      found = found || std::fabs(e.points[0].x - (20.0 + 70.0 * std::tan(12.0 * M_PI / 180.0))) < 1e-9;
    }
  }
  EXPECT_TRUE(found);
  auto v = squares_and_space();
  v.glyphs[0].kind = layout::GlyphKind::Sideways;
  const auto side = outlines(v, marblewick_geom::Affine::identity(), nullptr);
  double max_y = -1e9;
  for (const auto& e : side[0]) {
    if (e.kind != Kind::Close) max_y = std::max(max_y, e.points[0].y);
  }
  EXPECT_DOUBLE_EQ(max_y, 150.0);  // the advance runs along +y
}

}  // namespace
}  // namespace marblewick_text::render
