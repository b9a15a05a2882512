#include "libs/geom/warp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace marblewick_geom::warp {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr Bounds square{0, 0, 100, 100};

constexpr WarpStyle presets[] = {
    WarpStyle::Arc,     WarpStyle::ArcLower,   WarpStyle::ArcUpper,   WarpStyle::Arch,
    WarpStyle::Bulge,   WarpStyle::ShellLower, WarpStyle::ShellUpper, WarpStyle::Flag,
    WarpStyle::Wave,    WarpStyle::Fish,       WarpStyle::Rise,       WarpStyle::Fisheye,
    WarpStyle::Inflate, WarpStyle::Squeeze,    WarpStyle::Twist,
};

Warp preset(WarpStyle style, double bend, Bounds bounds = square, double h = 0, double v = 0,
            bool vertical = false) {
  return Warp{style, bend, h, v, vertical, bounds, std::nullopt};
}

void expect_near(Point a, Point b, double tolerance, const std::string& what = "") {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

// P(i, j) of a style warp, normalised.
Point patch_point(const StyleWarp& w, int i, int j) {
  return w.points[static_cast<std::size_t>(4 * j + i)];
}

TEST(GeomWarpStyle, IdsInTableOrder) {
  EXPECT_EQ(style_id(WarpStyle::None), "none");
  EXPECT_EQ(style_id(WarpStyle::ArcLower), "arcLower");
  EXPECT_EQ(style_id(WarpStyle::Fisheye), "fisheye");
  EXPECT_EQ(style_id(WarpStyle::Twist), "twist");
  EXPECT_EQ(static_cast<std::size_t>(WarpStyle::Twist) + 1, warp_style_count);
}

TEST(GeomWarpStyle, ParsingIsLenient) {
  struct Case {
    std::string text;
    std::optional<WarpStyle> style;
  };
  const Case cases[] = {
      {"Arc Lower", WarpStyle::ArcLower},
      {"ARCLOWER", WarpStyle::ArcLower},
      {"warp Arc Lower", WarpStyle::ArcLower},
      {"arcLower", WarpStyle::ArcLower},
      {"fish eye", WarpStyle::Fisheye},
      {"fish", WarpStyle::Fish},
      {"  Shell \t Upper\n ", WarpStyle::ShellUpper},
      {"WARPTWIST", WarpStyle::Twist},
      {"warpNone", WarpStyle::None},
      {"Custom", WarpStyle::Custom},
      {"In\xC2\xA0"
       "flate\xE3\x80\x80",
       WarpStyle::Inflate},  // no-break and ideographic spaces
      {"Sque\xE2\x80\x83"
       "eze",
       WarpStyle::Squeeze},  // an em space
      {"Sque\xE2\x80\x83ze", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"arc-lower", std::nullopt},
      {"arc_lower", std::nullopt},
      {"warp", std::nullopt},
      {"\xC3\x84rc", std::nullopt},  // capitals beyond ASCII are not folded
      {"arc\x1F", std::nullopt},     // a control that is not white space stays
  };
  for (const auto& c : cases) EXPECT_EQ(parse_style(c.text), c.style) << c.text;
}

TEST(GeomStyleWarp, NothingToBuild) {
  for (WarpStyle style : presets) {
    EXPECT_FALSE(StyleWarp::new_(style, false, square, 0, 0, 0)) << style_id(style);
    EXPECT_FALSE(StyleWarp::new_(style, true, square, 0, -0.0, 0)) << style_id(style);
    EXPECT_FALSE(StyleWarp::new_(style, false, square, nan, 0, 0)) << style_id(style);
    EXPECT_FALSE(StyleWarp::new_(style, false, {0, 0, 100, 0}, 50, 0, 0)) << style_id(style);
    EXPECT_FALSE(StyleWarp::new_(style, false, {10, 0, 5, 10}, 50, 0, 0)) << style_id(style);
    EXPECT_FALSE(StyleWarp::new_(style, false, {0, nan, 10, 10}, 50, 0, 0)) << style_id(style);
    EXPECT_TRUE(StyleWarp::new_(style, false, square, 0, 0, 30)) << style_id(style);
  }
  EXPECT_FALSE(StyleWarp::new_(WarpStyle::None, false, square, 50, 0, 0));
  EXPECT_FALSE(StyleWarp::new_(WarpStyle::Custom, false, square, 50, 0, 0));

  const Warp flat = preset(WarpStyle::Arc, 50, {0, 0, 100, 0});
  EXPECT_TRUE(flat.is_identity());
  EXPECT_EQ(flat.map({30, 40}), (Point{30, 40}));
}

TEST(GeomStyleWarp, PercentagesAreClampedAndNonNumbersCountAsZero) {
  const auto full = StyleWarp::new_(WarpStyle::Arch, false, square, 100, 0, 0);
  const auto over = StyleWarp::new_(WarpStyle::Arch, false, square, 150, 0, 0);
  ASSERT_TRUE(full && over);
  EXPECT_EQ(full->points, over->points);

  const auto plain = StyleWarp::new_(WarpStyle::Arch, false, square, 0, 20, 0);
  const auto with_nan = StyleWarp::new_(WarpStyle::Arch, false, square, nan, 20, 0);
  const auto with_inf = StyleWarp::new_(WarpStyle::Arch, false, square,
                                        std::numeric_limits<double>::infinity(), 20, 0);
  ASSERT_TRUE(plain && with_nan && with_inf);
  EXPECT_EQ(plain->points, with_nan->points);
  EXPECT_EQ(plain->points, with_inf->points);
}

TEST(GeomStyleWarp, ArcKeepsTheInnerCornersOnTheBounds) {
  const Bounds wide{0, 0, 100, 50};
  const Warp up = preset(WarpStyle::Arc, 50, wide);
  expect_near(up.map({0, 50}), {0, 50}, 1e-9);
  expect_near(up.map({100, 50}), {100, 50}, 1e-9);
  const double s = std::sqrt(0.5);
  expect_near(up.map({0, 0}), {-50 * s, 50 * (1 - s)}, 1e-9);  // about (-35.36, 14.64)
  expect_near(up.map({100, 0}), {100 + 50 * s, 50 * (1 - s)}, 1e-9);

  const Warp down = preset(WarpStyle::Arc, -50, wide);
  expect_near(down.map({0, 0}), {0, 0}, 1e-9);
  expect_near(down.map({100, 0}), {100, 0}, 1e-9);
}

TEST(GeomStyleWarp, ArcGridOfAHalfCircle) {
  // Bend 1, aspect 1: the bottom row is a half circle of radius 1/2 around
  // (1/2, 1), the top row one of radius 3/2.
  const PatchPoints p = arc_grid(1.0, 1.0);
  expect_near(p[12], {0, 1}, 1e-12);
  expect_near(p[15], {1, 1}, 1e-12);
  expect_near(p[0], {-1, 1}, 1e-12);
  expect_near(p[13], {0, 1 - 2.0 / 3.0}, 1e-12);  // handle length 4/3·r, straight up
  const PatchPoints flat = arc_grid(1e-10, 2.0);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(flat[4 * j + i], (Point{i / 3.0, j / 3.0}));
  }
}

// Every preset bending one known point over a 100 x 100 square.
TEST(GeomStyleWarp, EveryStyleBendsAKnownPoint) {
  struct Case {
    WarpStyle style;
    double bend;
    Point from;
    Point to;
  };
  const Case cases[] = {
      // Half-circle arcs (bend 100): the middle of an edge moves by the
      // radius, half the width.
      {WarpStyle::Arc, 100, {50, 0}, {50, -50}},
      {WarpStyle::Arc, 100, {50, 100}, {50, 50}},
      {WarpStyle::ArcLower, 100, {50, 100}, {50, 150}},
      {WarpStyle::ArcLower, 100, {50, 0}, {50, 0}},
      {WarpStyle::ArcUpper, 100, {50, 0}, {50, -50}},
      {WarpStyle::ArcUpper, 100, {50, 100}, {50, 100}},
      {WarpStyle::Arch, 100, {50, 50}, {50, 0}},
      {WarpStyle::Arch, -100, {50, 50}, {50, 100}},
      {WarpStyle::Bulge, 100, {50, 0}, {50, -50}},
      {WarpStyle::Bulge, 100, {50, 100}, {50, 150}},
      {WarpStyle::Bulge, 100, {50, 50}, {50, 50}},
      {WarpStyle::ShellLower, 100, {50, 100}, {50, 150}},
      {WarpStyle::ShellLower, 100, {50, 0}, {50, 0}},
      {WarpStyle::ShellUpper, 100, {50, 0}, {50, -50}},
      // Bend 30 (M = 0.3), by the Bernstein weights (27, 27, 9, 1)/64 at 1/4.
      {WarpStyle::Flag, 30, {25, 50}, {25, 33.125}},
      {WarpStyle::Wave, 30, {25, 50}, {25, 58.4375}},
      {WarpStyle::Fish, 30, {25, 25}, {25, 16.5625}},
      {WarpStyle::Rise, 30, {25, 50}, {25, 100.625}},
      {WarpStyle::Fisheye, 30, {25, 25}, {21.8359375, 21.8359375}},
      {WarpStyle::Inflate, 30, {25, 25}, {22.1875, 22.1875}},
      {WarpStyle::Squeeze, 30, {25, 25}, {27.8125, 22.1875}},
      {WarpStyle::Twist, 30, {25, 25}, {29.74609375, 25}},
      {WarpStyle::Twist, -30, {25, 25}, {25, 29.74609375}},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(style_id(c.style)) + " " + std::to_string(c.bend);
    const Warp w = preset(c.style, c.bend);
    expect_near(w.map(c.from), c.to, 1e-9, what);
    EXPECT_FALSE(w.is_identity()) << what;
  }
}

TEST(GeomStyleWarp, TinyBendsOfArcHandleStylesChangeNothingButAreNoIdentity) {
  for (WarpStyle style :
       {WarpStyle::ArcLower, WarpStyle::ArcUpper, WarpStyle::Arch, WarpStyle::Bulge}) {
    const auto w = StyleWarp::new_(style, false, square, 5e-8, 0, 0);  // fraction 5e-10
    ASSERT_TRUE(w) << style_id(style);
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(patch_point(*w, i, j), (Point{i / 3.0, j / 3.0}));
    }
    EXPECT_FALSE(preset(style, 5e-8).is_identity()) << style_id(style);
  }
}

TEST(GeomStyleWarp, FlagAndTwistControlPoints) {
  const auto flag = StyleWarp::new_(WarpStyle::Flag, false, square, 30, 0, 0);
  ASSERT_TRUE(flag);
  for (int j = 0; j < 4; ++j) {
    expect_near(patch_point(*flag, 1, j), {1 / 3.0, j / 3.0 - 0.6}, 1e-15);
    expect_near(patch_point(*flag, 2, j), {2 / 3.0, j / 3.0 + 0.6}, 1e-15);
  }
  const auto cw = StyleWarp::new_(WarpStyle::Twist, false, square, 30, 0, 0);
  const auto ccw = StyleWarp::new_(WarpStyle::Twist, false, square, -30, 0, 0);
  ASSERT_TRUE(cw && ccw);
  expect_near(patch_point(*cw, 1, 1), {1 / 3.0 + 0.3, 1 / 3.0}, 1e-15);
  expect_near(patch_point(*ccw, 1, 1), {1 / 3.0, 1 / 3.0 + 0.3}, 1e-15);
  expect_near(patch_point(*cw, 2, 2), {2 / 3.0 - 0.3, 2 / 3.0}, 1e-15);
  expect_near(patch_point(*ccw, 2, 2), {2 / 3.0, 2 / 3.0 - 0.3}, 1e-15);
}

TEST(GeomStyleWarp, Distortions) {
  struct Case {
    const char* what;
    double h;
    double v;
    bool vertical;
    Point from;
    Point to;
  };
  const Case cases[] = {
      // Horizontal: V tapers (top narrower, bottom wider), H scales the
      // columns (left shorter, right taller).
      {"taper top-left", 0, 50, false, {0, 0}, {25, 0}},
      {"taper bottom-right", 0, 50, false, {100, 100}, {125, 100}},
      {"taper keeps the middle row's ends", 0, 50, false, {0, 50}, {0, 50}},
      {"scaling top-left", 50, 0, false, {0, 0}, {0, 25}},
      {"scaling top-right", 50, 0, false, {100, 0}, {100, -25}},
      // Vertical: H tapers (left shorter, right longer), V scales (top row
      // narrower, bottom wider).
      {"vertical taper top-left", 50, 0, true, {0, 0}, {0, 25}},
      {"vertical taper top-right", 50, 0, true, {100, 0}, {100, -25}},
      {"vertical scaling top-left", 0, 50, true, {0, 0}, {25, 0}},
      {"vertical scaling bottom-right", 0, 50, true, {100, 100}, {125, 100}},
  };
  for (const auto& c : cases) {
    // Flag with no bend changes nothing by itself.
    const Warp w = preset(WarpStyle::Flag, 0, square, c.h, c.v, c.vertical);
    expect_near(w.map(c.from), c.to, 1e-9, c.what);
  }
}

TEST(GeomStyleWarp, TaperComesBeforeScaling) {
  // Both distortions: the taper moves the corners first, then the columns
  // are scaled about their new midpoints.
  const Warp w = preset(WarpStyle::Flag, 0, square, 50, 50);
  // Column 0 after the taper runs from (0.25, 0) to (-0.25, 1); scaled by
  // 1/2 about its midpoint (0, 0.5) it runs from (0.125, 0.25).
  expect_near(w.map({0, 0}), {12.5, 25}, 1e-9);
}

TEST(GeomStyleWarp, VerticalIsTheTransposeOverASquare) {
  for (WarpStyle style : presets) {
    for (double bend : {40.0, -65.0}) {
      const auto h = StyleWarp::new_(style, false, square, bend, 0, 0);
      const auto v = StyleWarp::new_(style, true, square, bend, 0, 0);
      ASSERT_TRUE(h && v);
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          const Point a = patch_point(*v, i, j);
          const Point b = patch_point(*h, j, i);
          EXPECT_EQ(a.x, b.y) << style_id(style);
          EXPECT_EQ(a.y, b.x) << style_id(style);
        }
      }
    }
  }
}

TEST(GeomStyleWarp, AspectOfTheBounds) {
  // Over a 200 x 100 rectangle the arch's handles rise by e = 2/3 / α of
  // the height with α = 1/2: the middle of the top edge rises by a radius of
  // half the width, 100.
  const Warp w = preset(WarpStyle::Arch, 100, {0, 0, 200, 100});
  expect_near(w.map({100, 0}), {100, -100}, 1e-9);
  const Warp turned = preset(WarpStyle::Arch, 100, {0, 0, 100, 200}, 0, 0, true);
  expect_near(turned.map({0, 100}), {-100, 100}, 1e-9);
}

TEST(GeomStyleWarp, ApplyContinuesBeyondTheBoundsAndMeshMatches) {
  const auto w = StyleWarp::new_(WarpStyle::Wave, false, {10, 20, 60, 45}, 35, -20, 10);
  ASSERT_TRUE(w);
  const BezierMesh mesh = w->mesh();
  EXPECT_EQ(mesh.us, (std::vector<double>{0, 1}));
  EXPECT_EQ(mesh.vs, (std::vector<double>{0, 1}));
  ASSERT_TRUE(mesh.is_valid());
  for (double u : {0.0, 0.3, 1.0}) {
    for (double v : {0.0, 0.5, 1.0}) {
      expect_near(mesh.eval(u, v), w->apply({10 + 50 * u, 20 + 25 * v}), 1e-9);
    }
  }
  // Beyond the bounds the polynomial continues; the mesh clamps.
  const Point outside = w->apply({0, 30});
  EXPECT_NE(outside, w->apply({10, 30}));
}

TEST(GeomWarp, MapOfCustomAndPresetOutsideTheBounds) {
  const Bounds bounds{0, 0, 100, 100};
  const Warp wave = preset(WarpStyle::Wave, 50, bounds);
  Warp custom{WarpStyle::Custom, 0, 0, 0, false, bounds, wave.to_mesh(1, 1)};
  // Inside, the same surface.
  expect_near(custom.map({30, 60}), wave.map({30, 60}), 1e-9);
  // Left of the bounds: the custom mesh clamps onto its left edge, the
  // preset carries on.
  expect_near(custom.map({-40, 60}), wave.map({0, 60}), 1e-9);
  EXPECT_LT(wave.map({-40, 60}).x, -1.0);

  // Without a mesh, or without size, points stay.
  const Warp no_mesh{WarpStyle::Custom, 0, 0, 0, false, bounds, std::nullopt};
  EXPECT_EQ(no_mesh.map({-40, 60}), (Point{-40, 60}));
  Warp flat = custom;
  flat.bounds = {0, 0, 100, 0};
  EXPECT_EQ(flat.map({-40, 60}), (Point{-40, 60}));
  flat.bounds = {0, 0, -100, 100};
  EXPECT_EQ(flat.map({-40, 60}), (Point{-40, 60}));
  EXPECT_EQ(preset(WarpStyle::None, 50).map({1, 2}), (Point{1, 2}));
}

TEST(GeomWarp, IdentityOfCustomMeshes) {
  const Bounds bounds{-5, 10, 45, 30};
  Warp w{WarpStyle::Custom, 80, 0, 0, false, bounds, std::nullopt};
  EXPECT_TRUE(w.is_identity());  // Custom without a mesh

  BezierMesh mesh = BezierMesh::identity(bounds, 3, 2);
  ASSERT_TRUE(mesh.split_u(0.5));  // uneven knots stay undistorted
  w.mesh = mesh;
  EXPECT_TRUE(w.is_identity());

  // Within tolerance: min(max(|expected|, 1)·1e-9, 1e-6).
  w.mesh->points[12][0] += 40e-9;  // the top-right corner, x = 45: tolerance 4.5e-8
  EXPECT_TRUE(w.is_identity());
  w.mesh->points[12][0] += 20e-9;
  EXPECT_FALSE(w.is_identity());

  w.mesh = mesh;
  w.mesh->points.pop_back();  // invalid: not the identity
  EXPECT_FALSE(w.is_identity());

  w.mesh = mesh;
  w.bounds = {-5, 10, 45, 31};
  EXPECT_FALSE(w.is_identity());
}

TEST(GeomWarp, ToMeshCounts) {
  const Warp w = preset(WarpStyle::Bulge, 40, {0, 0, 80, 60});
  const BezierMesh m = w.to_mesh(0, 100);
  EXPECT_EQ(m.us.size(), 2u);
  EXPECT_EQ(m.vs.size(), 65u);
  EXPECT_TRUE(m.is_valid());

  BezierMesh own = BezierMesh::identity({0, 0, 1, 1}, 2, 2);
  own.points[4][0] = 7;
  const Warp custom{WarpStyle::Custom, 0, 0, 0, false, {0, 0, 80, 60}, own};
  EXPECT_EQ(custom.to_mesh(5, 9), own);
  EXPECT_EQ(custom.to_mesh(0, 0), own);
}

TEST(GeomWarp, ToMeshOfEveryPresetShowsTheSameSurface) {
  const Bounds bounds{10, -20, 90, 40};
  for (WarpStyle style : presets) {
    const Warp w = preset(style, 45, bounds, -15, 25, style == WarpStyle::Fish);
    const BezierMesh m = w.to_mesh(3, 4);
    ASSERT_TRUE(m.is_valid()) << style_id(style);
    EXPECT_EQ(m.us, (std::vector<double>{0, 1 / 3.0, 2 / 3.0, 1}));
    EXPECT_EQ(m.vs, (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    for (int a = 0; a <= 12; ++a) {
      for (int b = 0; b <= 12; ++b) {
        const double u = a / 12.0;
        const double v = b / 12.0;
        expect_near(m.eval(u, v), w.map({10 + 80 * u, -20 + 60 * v}), 1e-9,
                    std::string(style_id(style)));
      }
    }
  }
}

TEST(GeomWarp, ToMeshWithoutDistortionIsTheUndistortedMesh) {
  const Bounds bounds{10, -20, 90, 40};
  const BezierMesh want = BezierMesh::identity(bounds, 2, 3);
  const Warp cases[] = {
      preset(WarpStyle::None, 50, bounds),
      preset(WarpStyle::Twist, 0, bounds),
      Warp{WarpStyle::Custom, 0, 0, 0, false, bounds, std::nullopt},
  };
  for (const Warp& w : cases) {
    const BezierMesh m = w.to_mesh(2, 3);
    EXPECT_EQ(m.us, want.us);
    EXPECT_EQ(m.vs, want.vs);
    for (std::size_t i = 0; i < m.points.size(); ++i) {
      EXPECT_NEAR(m.points[i][0], want.points[i][0], 1e-12);
      EXPECT_NEAR(m.points[i][1], want.points[i][1], 1e-12);
    }
    const Warp as_custom{WarpStyle::Custom, 0, 0, 0, false, bounds, m};
    EXPECT_TRUE(as_custom.is_identity());
  }
}

}  // namespace
}  // namespace marblewick_geom::warp
