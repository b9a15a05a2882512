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

#include "libs/text/render/zv_text.hpp"

#include <random>

namespace marblewick_text::render {
namespace {

// Random glyphs, colours, bold, decorations and anti-aliasing, rendered
// whole and tiled: the same rectangle and the same pixels.
TEST(RenderTiled, EqualsTheWholeRendering) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(0.0f, 400.0f), size(20.0f, 140.0f), unit(0.0f, 1.0f);
  const marblewick_raster::interrupt::CancelCheck never = [] { return false; };
  const marblewick_raster::interrupt::ProgressSink quiet = [](float) {};
  for (int trial = 0; trial < 30; ++trial) {
    layout::TextLayout l;
    l.faces.push_back({font("squares.ttf"), {}, size(rng), 0.0f, false});
    l.faces.push_back({font("squares.otf"), {}, size(rng), 12.0f, trial % 3 == 0});
    for (int s = 0; s < 3; ++s) {
      marblewick_doc::text::CharStyle st;
      st.color = Color{ColorMode::Rgb, {unit(rng), unit(rng), unit(rng), 0}, 0.3f + 0.7f * unit(rng)};
      st.faux_bold = s == 2;
      st.horizontal_scale = 0.5f + unit(rng);
      l.styles.push_back(st);
    }
    for (int g = 0; g < 6; ++g) {
      l.glyphs.push_back({static_cast<std::uint32_t>(g % 2), 2u + static_cast<std::uint32_t>(g % 3) % 2,
                          pos(rng), pos(rng), static_cast<std::uint32_t>(g % 3),
                          layout::GlyphKind::Horizontal});
    }
    l.decorations.push_back({pos(rng), 100.0f, pos(rng) + 300.0f, 108.5f, 1});
    Affine t;
    t.m = {1.0 + unit(rng), 0.2 * unit(rng), -0.1 * unit(rng), 1.0, 3.25, -7.5};
    const auto aa = static_cast<AntiAlias>(trial % 7);
    const PixelFormat format = trial % 2 ? kRgbaF32 : PixelFormat{ColorMode::Rgb, SampleType::U8, true};
    const auto whole = rasterize_warped(l, t, format, aa, nullptr);
    const auto tiled = render_tiled(l, t, format, aa, nullptr, never, quiet);
    ASSERT_TRUE(tiled) << tiled.error();
    ASSERT_EQ(tiled->rect, whole.rect) << trial;
    EXPECT_GT(whole.rect.x1 - whole.rect.x0, 256) << trial;
    EXPECT_EQ(tiled->surface.read_region(whole.rect), whole.surface.read_region(whole.rect)) << trial;
  }
}

TEST(RenderTiled, CancelAndEmpty) {
  const marblewick_raster::interrupt::ProgressSink quiet = [](float) {};
  int polls = 0;
  const marblewick_raster::interrupt::CancelCheck later = [&] { return ++polls > 40; };
  const auto cancelled = render_tiled(square("squares.ttf"), Affine::identity(), kRgbaF32,
                                      AntiAlias::Smooth, nullptr, later, quiet);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), "Text rendering cancelled");
  const marblewick_raster::interrupt::CancelCheck never = [] { return false; };
  const auto none = render_tiled(layout::TextLayout{}, Affine::identity(), kRgbaF32,
                                 AntiAlias::Smooth, nullptr, never, quiet);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->rect, (Rect{}));
}

}  // namespace
}  // namespace marblewick_text::render
