#include "libs/vector/compiled_shape.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace marblewick_vector {
namespace {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_doc::Fill;
using marblewick_doc::vector::Knot;
using marblewick_doc::vector::ShapeStroke;
using marblewick_doc::vector::StrokeAlign;
using marblewick_doc::vector::Subpath;

Color rgb(float r, float g, float b, float a = 1.0f) {
  return {ColorMode::Rgb, {r, g, b, 0.0f}, a};
}

Knot corner(double x, double y) { return {{x, y}, {x, y}, {x, y}, false}; }

Subpath box(double x0, double y0, double x1, double y1, bool closed = true) {
  return {{corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)}, closed};
}

ShapeLayer filled(Subpath subpath, Color color = rgb(1, 0, 0)) {
  ShapeLayer s;
  s.path.subpaths = {std::move(subpath)};
  s.fill = Fill{Fill::Solid{color}};
  return s;
}

ShapeStroke stroke_of(float width, StrokeAlign align, Color color = rgb(0, 0, 1)) {
  ShapeStroke s;
  s.width = width;
  s.align = align;
  s.paint = Fill{Fill::Solid{color}};
  return s;
}

constexpr PixelFormat kRgba{ColorMode::Rgb, SampleType::F32, true};

// Alpha along row y from column x0 up to x1.
std::vector<float> alphas(const std::vector<Rgba>& pixels, const Rect& rect, int y, int x0,
                          int x1) {
  std::vector<float> out;
  for (int x = x0; x < x1; ++x) {
    out.push_back(
        pixels[static_cast<std::size_t>((y - rect.y0) * rect.width() + (x - rect.x0))][3]);
  }
  return out;
}

TEST(CompiledShape, NothingToDrawHasNoExtent) {
  ShapeLayer bare;
  bare.path.subpaths = {box(1, 1, 5, 5)};
  ShapeLayer thin = bare;
  thin.stroke = stroke_of(0.0f, StrokeAlign::Center);
  ShapeLayer clear = bare;
  clear.stroke = stroke_of(2.0f, StrokeAlign::Center);
  clear.stroke->opacity = 0.0f;
  const Rect rect{0, 0, 8, 8};
  for (const ShapeLayer& s : {bare, thin, clear}) {
    const CompiledShape c = CompiledShape::new_(s, rect, FILL_TOLERANCE);
    EXPECT_FALSE(c.extent);
    EXPECT_FALSE(c.stroke);
    EXPECT_TRUE(c.render(kRgba, rect).tiles().empty());
    for (const Rgba& p : c.render_rgba(rect)) EXPECT_EQ(p, (Rgba{0, 0, 0, 0}));
  }
}

TEST(CompiledShape, ExtentRoundsOutTheRasterBounds) {
  const CompiledShape c =
      CompiledShape::new_(filled(box(10.5, 10, 20.2, 15)), {0, 0, 64, 64}, 0.01);
  EXPECT_EQ(c.extent, (Rect{10, 10, 22, 16}));
  EXPECT_TRUE(std::holds_alternative<FillCoverage::Plain>(c.fill->coverage.value));
}

TEST(CompiledShape, InvertedFillAndDensityCoverTheWholeRectangle) {
  const Rect rect{-300, 0, 300, 40};
  ShapeLayer inverted = filled(box(10, 10, 20, 20));
  inverted.path.inverted = true;
  const CompiledShape c = CompiledShape::new_(inverted, rect, 0.01);
  EXPECT_EQ(c.extent, UNBOUNDED_EXTENT);
  EXPECT_EQ(c.render(kRgba, rect).content_bounds(), rect);

  ShapeLayer dense = filled(box(10, 10, 20, 20));
  dense.density = 0.5f;
  const CompiledShape d = CompiledShape::new_(dense, rect, 0.01);
  EXPECT_EQ(d.extent, UNBOUNDED_EXTENT);
  const auto pixels = d.render_rgba(rect);
  EXPECT_EQ(pixels.front(), (Rgba{1, 0, 0, 0.5f}));
  EXPECT_EQ(pixels[static_cast<std::size_t>(15 * 600 + 315)], (Rgba{1, 0, 0, 1}));
}

TEST(CompiledShape, FeatherRegionAndRadius) {
  const Rect rect{0, 0, 200, 200};
  ShapeLayer soft = filled(box(100, 100, 110, 110));
  soft.feather = 5.0f;
  const CompiledShape c = CompiledShape::new_(soft, rect, 0.01);
  const auto& f = std::get<FillCoverage::Feathered>(c.fill->coverage.value);
  EXPECT_EQ(f.rect, (Rect{81, 81, 129, 129}));  // 98 and 112 grown by ceil(15) + 2
  EXPECT_EQ(f.outside, 0.0f);
  EXPECT_EQ(c.extent, f.rect);

  soft.feather = 2000.0f;
  const auto wide =
      std::get<FillCoverage::Feathered>(CompiledShape::new_(soft, rect, 0.01).fill->coverage.value);
  soft.feather = 1000.0f;
  const auto capped =
      std::get<FillCoverage::Feathered>(CompiledShape::new_(soft, rect, 0.01).fill->coverage.value);
  EXPECT_EQ(wide.values, capped.values);
  EXPECT_EQ(wide.rect, rect);

  for (float none : {-1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    soft.feather = none;
    EXPECT_TRUE(std::holds_alternative<FillCoverage::Plain>(
        CompiledShape::new_(soft, rect, 0.01).fill->coverage.value));
  }
}

TEST(CompiledShape, RefusedFeatherBufferFallsBackToDense) {
  // 2,000,000 px square: the feather buffer would be 16 TB.
  ShapeLayer soft = filled(box(-1e6, -1e6, 1e6, 1e6));
  soft.feather = 3.0f;
  soft.density = 0.75f;
  const CompiledShape c = CompiledShape::new_(soft, {-1100000, -1100000, 1100000, 1100000}, 0.01);
  const auto* dense = std::get_if<FillCoverage::Dense>(&c.fill->coverage.value);
  ASSERT_NE(dense, nullptr);
  EXPECT_EQ(dense->density, 0.75f);
}

TEST(CompiledShape, InsideOutsideAndCentredStrokes) {
  const Rect rect{0, 0, 40, 40};
  ShapeLayer s;
  s.path.subpaths = {box(10, 10, 30, 30)};
  s.stroke = stroke_of(4.0f, StrokeAlign::Inside);
  const auto inside = CompiledShape::new_(s, rect, 0.01).render_rgba(rect);
  EXPECT_EQ(alphas(inside, rect, 20, 8, 16), (std::vector<float>{0, 0, 1, 1, 1, 1, 0, 0}));

  s.stroke->align = StrokeAlign::Outside;
  const auto outside = CompiledShape::new_(s, rect, 0.01).render_rgba(rect);
  EXPECT_EQ(alphas(outside, rect, 20, 4, 12), (std::vector<float>{0, 0, 1, 1, 1, 1, 0, 0}));

  // One open subpath (no left side): centred on the right side, whatever
  // the alignment.
  s.path.subpaths[0].closed = false;
  s.stroke->align = StrokeAlign::Inside;
  const CompiledShape open = CompiledShape::new_(s, rect, 0.01);
  EXPECT_FALSE(open.stroke_clip);
  EXPECT_EQ(alphas(open.render_rgba(rect), rect, 20, 26, 34),
            (std::vector<float>{0, 0, 1, 1, 1, 1, 0, 0}));
}

TEST(CompiledShape, StrokeOverFillMixesByItsWeight) {
  const Rect rect{0, 0, 40, 40};
  ShapeLayer s = filled(box(10, 10, 30, 30));
  s.stroke = stroke_of(4.0f, StrokeAlign::Inside);
  s.stroke->opacity = 0.5f;
  const auto pixels = CompiledShape::new_(s, rect, 0.01).render_rgba(rect);
  EXPECT_EQ(pixels[20 * 40 + 11], (Rgba{0.5f, 0, 0.5f, 1}));
  EXPECT_EQ(pixels[20 * 40 + 20], (Rgba{1, 0, 0, 1}));

  s.stroke->opacity = 1.5f;
  EXPECT_EQ(CompiledShape::new_(s, rect, 0.01).stroke->opacity, 1.0f);
}

TEST(CompiledShape, RenderStoresOnlyVisibleTilePieces) {
  const Rect rect{-300, 0, 600, 100};
  const ShapeLayer s = filled(box(10, 10, 20, 20), rgb(0.2f, 0.4f, 0.6f));
  for (const PixelFormat format : {kRgba, PixelFormat{ColorMode::Rgb, SampleType::U8, false}}) {
    const marblewick_raster::Surface surface = render_shape(s, format, rect);
    ASSERT_EQ(surface.tiles().size(), 1u);
    EXPECT_EQ(surface.tiles().begin()->first, (marblewick_geom::TileCoord{0, 0}));
    std::vector<float> pixel(format.samples());
    surface.read_pixel(5, 5, pixel);
    for (float v : pixel) EXPECT_EQ(v, 0.0f);
    surface.read_pixel(15, 15, pixel);
    EXPECT_NEAR(pixel[1], 0.4f, 0.5f / 255.0f);
  }
}

TEST(CompiledShape, SurfaceHoldsTheRgbaPixels) {
  // A gradient fill with a half-covered edge and a stroke, across tile and
  // band boundaries.
  Fill::Gradient g;
  g.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(0, 1, 0.5f, 0.5f)}};
  g.scale = 1.0f;
  g.angle = 30.0f;
  ShapeLayer s;
  s.path.subpaths = {box(200.5, 240.25, 330.5, 530.75)};
  s.fill = Fill{g};
  s.stroke = stroke_of(3.0f, StrokeAlign::Center);
  const Rect rect{190, 230, 340, 540};
  const CompiledShape c = CompiledShape::new_(s, rect, 0.01);
  const auto rgba = c.render_rgba(rect);
  const auto samples = c.render(kRgba, rect).read_region(rect);
  ASSERT_EQ(samples.size(), rgba.size() * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    const Rgba want = rgba[i][3] > 0.0f ? rgba[i] : Rgba{0, 0, 0, 0};
    for (std::size_t k = 0; k < 4; ++k) ASSERT_EQ(samples[i * 4 + k], want[k]) << i;
  }
}

}  // namespace
}  // namespace marblewick_vector
