#include "libs/text/render/rasterize.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace marblewick_text::render {
namespace {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::text::AntiAlias;
using marblewick_geom::Affine;
using marblewick_geom::Rect;

const PixelFormat kRgbaF32{ColorMode::Rgb, SampleType::F32, true};
const Color kBlue{ColorMode::Rgb, {0, 0, 1, 0}, 1.0f};

fonts::FaceRef font(const char* name) {
  std::ifstream in(std::string("testdata/") + name, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  return {fonts::FontBlob::make(std::move(bytes)), 0};
}

// The square glyph (x 20..60, y 30..100 in layout pixels) in `file`.
layout::TextLayout square(const char* file, Color color = kBlue) {
  layout::TextLayout l;
  l.faces.push_back({font(file), {}, 100.0f, 0.0f, false});
  l.glyphs.push_back({0, 2, 10.0f, 100.0f, 0, layout::GlyphKind::Horizontal});
  marblewick_doc::text::CharStyle s;
  s.color = color;
  l.styles.push_back(s);
  return l;
}

std::array<float, 4> pixel(const Rendered& r, int x, int y) {
  std::array<float, 4> out{};
  r.surface.read_pixel(x, y, out);
  return out;
}

TEST(RasterizeWarped, SquareGlyphInBothOutlineFlavours) {
  for (const char* file : {"squares.ttf", "squares.otf"}) {
    const auto r = rasterize_warped(square(file), Affine::identity(), kRgbaF32, AntiAlias::Smooth, nullptr);
    EXPECT_EQ(r.rect, (Rect{19, 29, 61, 101})) << file;
    EXPECT_EQ(pixel(r, 40, 60), (std::array<float, 4>{0, 0, 1, 1})) << file;
    EXPECT_EQ(pixel(r, 19, 29)[3], 0.0f) << file;
    EXPECT_EQ(pixel(r, 200, 200)[3], 0.0f) << file;
  }
}

// An underline through the glyph, same colour: where both cover, the
// pixel stays covered (the glyph takes the decorations' winding).
TEST(RasterizeWarped, DecorationsDoNotCutHolesInEitherFlavour) {
  for (const char* file : {"squares.ttf", "squares.otf"}) {
    auto l = square(file);
    l.decorations.push_back({0.0f, 80.0f, 80.0f, 90.0f, 0});
    const auto r = rasterize_warped(l, Affine::identity(), kRgbaF32, AntiAlias::Smooth, nullptr);
    EXPECT_EQ(pixel(r, 40, 85)[3], 1.0f) << file;
    EXPECT_EQ(pixel(r, 5, 85)[3], 1.0f) << file;
  }
}

TEST(RasterizeWarped, EmptyRenderings) {
  const auto none = rasterize_warped(layout::TextLayout{}, Affine::identity(), kRgbaF32,
                                     AntiAlias::Smooth, nullptr);
  EXPECT_EQ(none.rect, (Rect{}));
  Color clear = kBlue;
  clear.alpha = 0.0f;
  const auto invisible = rasterize_warped(square("squares.ttf", clear), Affine::identity(),
                                          kRgbaF32, AntiAlias::Smooth, nullptr);
  EXPECT_EQ(invisible.rect, (Rect{}));
  EXPECT_TRUE(invisible.surface.tiles().empty());
}

TEST(RasterizeWarped, HardEdgesAndBold) {
  auto l = square("squares.ttf");
  Affine half;
  half.m = {1, 0, 0, 1, 0.5, 0.5};
  const auto hard = rasterize_warped(l, half, kRgbaF32, AntiAlias::None, nullptr);
  for (int y = hard.rect.y0; y < hard.rect.y1; ++y) {
    for (int x = hard.rect.x0; x < hard.rect.x1; ++x) {
      const float a = pixel(hard, x, y)[3];
      EXPECT_TRUE(a == 0.0f || a == 1.0f) << x << "," << y;
    }
  }
  l.styles[0].faux_bold = true;
  const auto bold = rasterize_warped(l, Affine::identity(), kRgbaF32, AntiAlias::Smooth, nullptr);
  EXPECT_EQ(bold.rect, (Rect{15, 25, 65, 105}));
  EXPECT_EQ(pixel(bold, 18, 60)[3], 1.0f);
}

TEST(LayoutDeform, PathThenStyleWarp) {
  marblewick_doc::TextLayer layer;
  layout::TextLayout l;
  EXPECT_FALSE(layout_deform(l, layer));
  layer.warp = marblewick_doc::text::TextWarp{"warpArc", 50, 0, 0, true};
  EXPECT_FALSE(layout_deform(l, layer));  // no lines
  l.lines.push_back({0, 3, 0, 10, 0, 100, 8, 2});
  const auto w = layout_deform(l, layer);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->style_warp());
}

}  // namespace
}  // namespace marblewick_text::render
