#include "libs/text/render/zv_text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

namespace marblewick_text::render {
namespace {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_geom::Affine;
using marblewick_geom::Rect;

const marblewick_raster::interrupt::CancelCheck never = [] { return false; };

fonts::FaceRef squares() {
  std::ifstream in("testdata/squares.ttf", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  return {fonts::FontBlob::make(std::move(bytes)), 0};
}

const Color kBlack{ColorMode::Rgb, {0, 0, 0, 0}, 1.0f};
const Color kRed{ColorMode::Rgb, {1, 0, 0, 0}, 1.0f};

// One square glyph (100..500 × 0..700 units) at 100 px, origin (10, 100):
// layout pixels x 20..60, y 30..100.
layout::TextLayout one_square() {
  layout::TextLayout l;
  l.faces.push_back({squares(), {}, 100.0f, 0.0f, false});
  l.glyphs.push_back({0, 2, 10.0f, 100.0f, 0, layout::GlyphKind::Horizontal});
  marblewick_doc::text::CharStyle s;
  s.color = kBlack;
  l.styles.push_back(s);
  return l;
}

std::expected<Rect, TextError> bounds(const layout::TextLayout& l,
                                      std::optional<Color> only = std::nullopt,
                                      const warp::Warp* w = nullptr,
                                      Affine t = Affine::identity()) {
  const auto coords = zv_text_coords(l.faces, never);
  return zv_text_bounds(l, *coords, t, only, w, never);
}

TEST(ZvTextBounds, GlyphsAndDecorationsWithAMargin) {
  auto l = one_square();
  EXPECT_EQ(bounds(l), (Rect{19, 29, 61, 101}));
  EXPECT_EQ(bounds(l, kRed), (Rect{}));
  EXPECT_EQ(bounds(l, kBlack), (Rect{19, 29, 61, 101}));
  Affine shift;
  shift.m = {2, 0, 0, 2, 5, -3};
  EXPECT_EQ(bounds(l, std::nullopt, nullptr, shift), (Rect{44, 56, 126, 198}));
  l.decorations.push_back({0.0f, 102.0f, 80.0f, 104.5f, 0});
  EXPECT_EQ(bounds(l), (Rect{-1, 29, 81, 106}));
  EXPECT_EQ(bounds(layout::TextLayout{}), (Rect{}));
}

TEST(ZvTextBounds, EmboldenedGlyphsGrowByTheirOffsets) {
  auto l = one_square();
  l.styles[0].faux_bold = true;
  // 0.036 × 100 = 3.6 pixels on each side; the unshifted outline is not drawn.
  EXPECT_EQ(bounds(l), (Rect{15, 25, 65, 105}));
}

TEST(ZvTextBounds, GlyphsOffThePathAddNothing) {
  marblewick_doc::text::PathText path;
  const auto knot = [](double x, double y) {
    return marblewick_doc::vector::Knot{{x, y}, {x, y}, {x, y}, false};
  };
  path.path.knots = {knot(0, 0), knot(100, 0)};
  const auto w = warp::Warp::on_path(path);
  auto l = one_square();
  l.glyphs[0].y = 0.0f;
  // Centre at 10 + 60 / 2 = 40 along the path: drawn, centred there.
  const auto on = bounds(l, std::nullopt, &*w);
  ASSERT_TRUE(on);
  EXPECT_EQ(on->x0, 19);
  EXPECT_EQ(on->x1, 61);
  l.glyphs[0].x = 90.0f;  // centre at 120: past the end
  EXPECT_EQ(bounds(l, std::nullopt, &*w), (Rect{}));
}

// The message, or "<ok>" when there is none.
template <class T>
std::string err(const std::expected<T, TextError>& r) {
  return r ? std::string("<ok>") : r.error();
}

TEST(ZvTextBounds, Errors) {
  auto l = one_square();
  l.glyphs[0].style = 3;
  EXPECT_EQ(err(bounds(l)), "Text glyph has an invalid style index");
  l = one_square();
  l.glyphs[0].face = 1;
  EXPECT_EQ(err(bounds(l)), "Text glyph has an invalid font index");
  l = one_square();
  EXPECT_EQ(err(zv_text_bounds(l, {}, Affine::identity(), std::nullopt, nullptr, never)),
            "Text font coordinates are missing");
  l.faces[0].font.blob = fonts::FontBlob::make({1, 2, 3});
  EXPECT_TRUE(err(bounds(l)).starts_with("Text font data is unavailable or corrupt: "));
  l = one_square();
  l.glyphs[0].x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(err(bounds(l)), "Text geometry contains non-finite outline coordinates");
  l = one_square();
  l.decorations.push_back({0, 0, 1, 1, 9});
  EXPECT_EQ(err(bounds(l)), "Text decoration has an invalid style index");
  l = one_square();
  l.glyphs[0].x = -2147484000.0f;
  EXPECT_EQ(err(bounds(l)), "Text ink exceeds the addressable document coordinate extent");
  l = one_square();
  l.decorations.push_back({-2147483000.0f, 0, 2147483000.0f, 1, 0});
  EXPECT_EQ(err(bounds(l)), "Text ink extent exceeds the addressable raster dimensions");
  int polls = 0;
  const marblewick_raster::interrupt::CancelCheck third = [&] { return ++polls >= 3; };
  l = one_square();
  l.glyphs.push_back(l.glyphs[0]);
  l.glyphs.push_back(l.glyphs[0]);
  const Coords coords(1);
  EXPECT_EQ(err(zv_text_bounds(l, coords, Affine::identity(), std::nullopt, nullptr, third)),
            "Text rendering cancelled");
}

TEST(ZvTextHelpers, RecordCoordsZeroedCheck) {
  std::vector<ZvTextColor> passes;
  EXPECT_TRUE(zv_text_record(passes, kBlack, false));
  EXPECT_TRUE(zv_text_record(passes, kBlack, true));
  Color fourth = kBlack;
  fourth.c[3] = 0.5f;
  EXPECT_TRUE(zv_text_record(passes, fourth, false));
  Color clear = kRed;
  clear.alpha = 0.0f;
  EXPECT_TRUE(zv_text_record(passes, clear, true));
  clear.alpha = -1.0f;
  EXPECT_TRUE(zv_text_record(passes, clear, true));
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_TRUE(passes[0].bold);
  Color nan = kRed;
  nan.alpha = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(err(zv_text_record(passes, nan, false)), "Text colour has a non-finite alpha");

  auto l = one_square();
  l.faces[0].coords = {1, -2};
  l.faces.push_back(l.faces[0]);
  l.faces[1].coords = {};
  EXPECT_EQ(*zv_text_coords(l.faces, never), (Coords{{1, -2}, {}}));
  int polls = 0;
  const marblewick_raster::interrupt::CancelCheck second = [&] { return ++polls >= 2; };
  EXPECT_EQ(err(zv_text_coords(l.faces, second)), "Text rendering cancelled");

  EXPECT_EQ(zv_text_zeroed(3)->size(), 3u);
  const std::size_t huge = std::numeric_limits<std::size_t>::max() / 8;
  EXPECT_EQ(err(zv_text_zeroed(huge)),
            fmt::format("Text rendering needs {} bytes of working RAM for a bounded strip", huge * 4));
  EXPECT_TRUE(zv_text_check(never));
  EXPECT_EQ(err(zv_text_check([] { return true; })), "Text rendering cancelled");
}

}  // namespace
}  // namespace marblewick_text::render
