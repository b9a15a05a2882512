#include "zelvo/zelvo-tiled/integrations/zv_vector.hpp"

#include "libs/vector/compiled_shape.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace marblewick_vector::zv_tiled {
namespace {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_doc::Fill;
using marblewick_doc::vector::Knot;
using marblewick_doc::vector::ShapeStroke;
using marblewick_doc::vector::StrokeAlign;
using marblewick_doc::vector::Subpath;
using marblewick_raster::Surface;
namespace interrupt = marblewick_raster::interrupt;

Color rgb(float r, float g, float b, float a = 1.0f) {
  return {ColorMode::Rgb, {r, g, b, 0.0f}, a};
}

Knot corner(double x, double y) { return {{x, y}, {x, y}, {x, y}, false}; }

// A rounded blob: four corners with handles, so the outline has curves.
Subpath blob(double x0, double y0, double x1, double y1) {
  const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  return {{{{mx, y0}, {x0, y0}, {x1, y0}, true},
           {{x1, my}, {x1, y0}, {x1, y1}, true},
           {{mx, y1}, {x1, y1}, {x0, y1}, true},
           {{x0, my}, {x0, y1}, {x0, y0}, true}},
          true};
}

ShapeLayer shape_with(Subpath subpath) {
  ShapeLayer s;
  s.path.subpaths = {std::move(subpath)};
  return s;
}

constexpr PixelFormat kRgba{ColorMode::Rgb, SampleType::F32, true};

std::string message(std::string_view inner) {
  return std::string("Shape geometry: ") + std::string(inner) +
         ". / تعذّر إعداد هندسة الشكل دون تغيير جودته.";
}

// True from the n-th question on.
interrupt::CancelCheck cancel_after(int n) {
  auto asked = std::make_shared<std::atomic<int>>(0);
  return [asked, n] { return ++*asked >= n; };
}

void expect_same_surface(const Surface& tiled, const Surface& whole, const Rect& rect) {
  std::vector<marblewick_geom::TileCoord> a, b;
  for (const auto& [coord, tile] : tiled.tiles()) a.push_back(coord);
  for (const auto& [coord, tile] : whole.tiles()) b.push_back(coord);
  EXPECT_EQ(a, b);
  const auto got = tiled.read_region(rect);
  const auto want = whole.read_region(rect);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(got, want);
}

TEST(TiledShape, FailuresAreShapeGeometryMessages) {
  ShapeLayer s = shape_with(blob(10, 10, 50, 40));
  s.fill = Fill{Fill::Solid{rgb(1, 0, 0)}};
  EXPECT_EQ(try_render_shape_tiled(s, kRgba, {0, 0, 64, 64}, [] { return true; }).error(),
            message("cancelled"));

  ShapeLayer many = s;
  many.path.subpaths[0].knots.assign(4097, corner(1, 1));
  EXPECT_EQ(try_render_shape_tiled(many, kRgba, {0, 0, 64, 64}, interrupt::never).error(),
            message("shape path exceeds 4096 knots/subpaths"));

  ShapeLayer dashed = s;
  dashed.stroke = ShapeStroke{};
  dashed.stroke->dashes = {0.001f};
  EXPECT_EQ(try_render_shape_tiled(dashed, kRgba, {0, 0, 64, 64}, interrupt::never).error(),
            message("dash pattern total must be at least 0.01 widths"));
}

TEST(TiledShape, NothingToDrawGivesAnEmptySurface) {
  const auto surface = try_render_shape_tiled(shape_with(blob(10, 10, 50, 40)), kRgba,
                                              {0, 0, 64, 64}, interrupt::never);
  ASSERT_TRUE(surface);
  EXPECT_TRUE(surface->tiles().empty());
}

TEST(TiledShape, EqualsTheCompiledShapeTileForTile) {
  Fill::Gradient gradient;
  gradient.stops = {{0.0f, rgb(0, 0, 1)}, {1.0f, rgb(1, 1, 0, 0.5f)}};
  gradient.scale = 1.0f;
  gradient.angle = 60.0f;
  ShapeStroke inside;
  inside.width = 5.0f;
  inside.align = StrokeAlign::Inside;
  inside.paint = Fill{Fill::Solid{rgb(0, 1, 0)}};
  inside.opacity = 0.7f;
  inside.dashes = {2.0f, 1.0f};
  inside.cap = marblewick_doc::vector::LineCap::Round;

  // Feathered fills too are bit-identical: both blurs run the same line
  // passes over the same rows and columns.
  std::vector<ShapeLayer> cases;
  ShapeLayer solid = shape_with(blob(20.5, 30.25, 290.75, 300.5));
  solid.fill = Fill{Fill::Solid{rgb(1, 0, 0)}};
  cases.push_back(solid);
  ShapeLayer stroked = solid;
  stroked.fill = Fill{gradient};
  stroked.stroke = inside;
  cases.push_back(stroked);
  ShapeLayer dense = solid;
  dense.density = 0.4f;
  cases.push_back(dense);
  ShapeLayer soft = stroked;
  soft.feather = 6.5f;
  cases.push_back(soft);
  ShapeLayer soft_inverted = solid;
  soft_inverted.path.inverted = true;
  soft_inverted.feather = 2.0f;
  cases.push_back(soft_inverted);

  const Rect rect{-10, 0, 300, 280};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    for (const PixelFormat format :
         {kRgba, PixelFormat{ColorMode::Grayscale, SampleType::U8, false}}) {
      const auto tiled = try_render_shape_tiled(cases[i], format, rect, interrupt::never);
      ASSERT_TRUE(tiled) << tiled.error();
      expect_same_surface(*tiled, render_shape(cases[i], format, rect), rect);
    }
  }
}

TEST(TiledShape, StopsOnCancelInEveryPhaseAndReportsProgress) {
  ShapeLayer soft = shape_with(blob(10, 10, 50, 40));
  soft.fill = Fill{Fill::Solid{rgb(1, 0, 0)}};
  soft.feather = 2.0f;
  const Rect rect{0, 0, 64, 64};
  // Region (0, 0, 60, 50): one question first, then 50 coverage rows (asks
  // 2-51), 50 + 60 blur lines (52-161) and 50 output rows (162-211).
  std::vector<float> reports;
  const auto ok = try_render_shape_tiled(soft, kRgba, rect, interrupt::never,
                                         [&](float f) { reports.push_back(f); });
  ASSERT_TRUE(ok);
  ASSERT_EQ(reports.size(), 50u + 50u + 60u + 50u);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(reports.back(), 1.0f);

  for (int n : {2, 30, 51, 52, 101, 102, 161, 162, 211}) {
    EXPECT_EQ(try_render_shape_tiled(soft, kRgba, rect, cancel_after(n)).error(),
              message("cancelled"))
        << n;
  }
  EXPECT_TRUE(try_render_shape_tiled(soft, kRgba, rect, cancel_after(212)));
}

}  // namespace
}  // namespace marblewick_vector::zv_tiled
