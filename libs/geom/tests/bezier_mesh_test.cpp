#include "libs/geom/bezier_mesh.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "libs/testing/panic/panic.hpp"

namespace marblewick_geom::warp {
namespace {

using marblewick_testing::panic_message;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A two-by-two mesh with uneven knots whose points are bent away from the
// undistorted grid, so that every control point matters.
BezierMesh bent_mesh() {
  BezierMesh mesh = BezierMesh::identity({10, 20, 110, 80}, 2, 2);
  mesh.us = {0.0, 0.3, 1.0};
  mesh.vs = {0.0, 0.6, 1.0};
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    const double k = static_cast<double>(i);
    mesh.points[i][0] += 4.0 * std::sin(k * 0.7);
    mesh.points[i][1] += 3.0 * std::cos(k * 1.3);
  }
  return mesh;
}

void expect_near(Point a, Point b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

void expect_points_near(const BezierMesh& a, const BezierMesh& b, double tolerance) {
  ASSERT_EQ(a.points.size(), b.points.size());
  for (std::size_t i = 0; i < a.points.size(); ++i) {
    EXPECT_NEAR(a.points[i][0], b.points[i][0], tolerance) << "point " << i;
    EXPECT_NEAR(a.points[i][1], b.points[i][1], tolerance) << "point " << i;
  }
}

TEST(GeomBezierMesh, Validity) {
  const BezierMesh good = BezierMesh::identity({0, 0, 1, 1}, 1, 1);
  EXPECT_TRUE(good.is_valid());

  struct Case {
    const char* what;
    BezierMesh mesh;
    bool valid;
  };
  auto with = [&](auto change) {
    BezierMesh m = good;
    change(m);
    return m;
  };
  const Case cases[] = {
      {"first knot 1e-300", with([](BezierMesh& m) { m.us[0] = 1e-300; }), false},
      {"last knot one ulp below 1", with([](BezierMesh& m) { m.vs[1] = std::nextafter(1.0, 0.0); }),
       false},
      {"two patches", BezierMesh::identity({0, 0, 1, 1}, 2, 1), true},
      {"one point too many", with([](BezierMesh& m) {
         m.points.push_back({0, 0});
       }),
       false},
      {"one point too few", with([](BezierMesh& m) { m.points.pop_back(); }), false},
      {"NaN coordinate", with([](BezierMesh& m) { m.points[5][1] = nan; }), false},
      {"infinite coordinate",
       with([](BezierMesh& m) { m.points[0][0] = std::numeric_limits<double>::infinity(); }),
       false},
      {"one knot", with([](BezierMesh& m) { m.us = {0.0}; }), false},
      {"NaN knot", with([](BezierMesh& m) {
         m.us = {0.0, nan, 1.0};
       }),
       false},
      {"65 knots", BezierMesh::identity({0, 0, 1, 1}, 64, 1), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.mesh.is_valid(), c.valid) << c.what;

  BezierMesh equal_knots = BezierMesh::identity({0, 0, 1, 1}, 2, 1);
  equal_knots.us[1] = 0.0;
  EXPECT_FALSE(equal_knots.is_valid());

  // 66 knots: one patch more than the limit, with matching points.
  BezierMesh too_many = BezierMesh::identity({0, 0, 1, 1}, 64, 1);
  too_many.split_u(0.5 / 64.0);
  EXPECT_EQ(too_many.us.size(), 66u);
  EXPECT_FALSE(too_many.is_valid());
}

TEST(GeomBezierMesh, LocatingParameters) {
  const std::vector<double> knots{0.0, 0.25, 1.0};
  struct Case {
    double t;
    std::size_t index;
    double local;
  };
  const Case cases[] = {
      {0.0, 0, 0.0},   {0.125, 0, 0.5}, {0.25, 0, 1.0},  // an inner knot ends the left interval
      {0.625, 1, 0.5}, {1.0, 1, 1.0},   {-0.5, 0, 0.0},
      {1.5, 1, 1.0},   {nan, 0, 0.0},   {std::numeric_limits<double>::infinity(), 0, 0.0},
  };
  for (const auto& c : cases) {
    const KnotSpan span = locate(knots, c.t);
    EXPECT_EQ(span.index, c.index) << c.t;
    EXPECT_DOUBLE_EQ(span.local, c.local) << c.t;
  }
}

TEST(GeomBezierMesh, EvaluationClampsAndFindsPatches) {
  const BezierMesh mesh = bent_mesh();
  for (double v : {0.0, 0.3, 0.6, 1.0}) {
    EXPECT_EQ(mesh.eval(-0.5, v), mesh.eval(0.0, v));
    EXPECT_EQ(mesh.eval(1.5, v), mesh.eval(1.0, v));
    EXPECT_EQ(mesh.eval(nan, v), mesh.eval(0.0, v));
  }
  // Anchors lie on the surface: at an inner knot the left patch at local 1
  // gives the shared anchor.
  const std::size_t cols = mesh.columns();
  const MeshPoint anchor = mesh.points[3 * cols + 3];
  EXPECT_EQ(mesh.eval(0.3, 0.6), (Point{anchor[0], anchor[1]}));
  const MeshPoint corner = mesh.points.back();
  EXPECT_EQ(mesh.eval(1.0, 1.0), (Point{corner[0], corner[1]}));
}

TEST(GeomBezierMesh, EvaluationWithoutEnoughData) {
  BezierMesh one_knot{{0.0}, {0.0, 1.0}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}};
  EXPECT_EQ(one_knot.eval(0.5, 0.5), (Point{0, 0}));
  BezierMesh short_points = BezierMesh::identity({5, 5, 10, 10}, 2, 2);
  short_points.points.resize(short_points.points.size() - 1);
  EXPECT_EQ(short_points.eval(1.0, 1.0), (Point{0, 0}));  // the last patch lacks a point
  EXPECT_NE(short_points.eval(0.0, 0.0), (Point{0, 0}));  // the first patch is whole
}

TEST(GeomBezierMesh, IdentityClampsCountsAndSpacesPointsEvenly) {
  const BezierMesh mesh = BezierMesh::identity({-10, 4, 30, 10}, 0, 70);
  ASSERT_EQ(mesh.us.size(), 2u);
  ASSERT_EQ(mesh.vs.size(), 65u);
  EXPECT_EQ(mesh.vs.back(), 1.0);
  EXPECT_EQ(mesh.vs[32], 0.5);
  ASSERT_TRUE(mesh.is_valid());
  const std::size_t cols = mesh.columns();
  for (std::size_t row = 0; row < mesh.rows(); ++row) {
    for (std::size_t q = 0; q < cols; ++q) {
      const MeshPoint& p = mesh.points[row * cols + q];
      EXPECT_NEAR(p[0], -10.0 + 40.0 * static_cast<double>(q) / 3.0, 1e-12);
      EXPECT_NEAR(p[1], 4.0 + 6.0 * static_cast<double>(row) / (3.0 * 64.0), 1e-12);
    }
  }
}

TEST(GeomBezierMesh, FittingOwnSurfaceGivesBackItsPoints) {
  const BezierMesh mesh = bent_mesh();
  const BezierMesh fitted =
      BezierMesh::fit(mesh.us, mesh.vs, [&](double u, double v) { return mesh.eval(u, v); });
  EXPECT_EQ(fitted.us, mesh.us);
  EXPECT_EQ(fitted.vs, mesh.vs);
  expect_points_near(fitted, mesh, 1e-9);
}

TEST(GeomBezierMesh, FittingPassesThroughSamplesInOrder) {
  std::vector<MeshParam> calls;
  const std::vector<double> us{0.0, 0.5, 1.0};
  const std::vector<double> vs{0.0, 1.0};
  const auto f = [](double u, double v) { return Point{u * u * u + v, std::sin(3.0 * u) * v}; };
  const BezierMesh mesh = BezierMesh::fit(us, vs, [&](double u, double v) {
    calls.push_back({u, v});
    return f(u, v);
  });
  ASSERT_EQ(calls.size(), 32u);
  // Patch (0, 0) first, its samples row by row; then patch (1, 0).
  EXPECT_EQ(calls[0], (MeshParam{0.0, 0.0}));
  EXPECT_EQ(calls[1], (MeshParam{0.5 / 3.0, 0.0}));
  EXPECT_EQ(calls[4], (MeshParam{0.0, 1.0 / 3.0}));
  EXPECT_EQ(calls[16], (MeshParam{0.5, 0.0}));
  for (const MeshParam& c : calls) expect_near(mesh.eval(c.u, c.v), f(c.u, c.v), 1e-12);
}

TEST(GeomBezierMesh, FittingWithOneKnotGivesZeros) {
  const std::vector<double> one{0.0};
  const std::vector<double> two{0.0, 1.0};
  int calls = 0;
  const BezierMesh mesh = BezierMesh::fit(one, two, [&](double, double) {
    ++calls;
    return Point{1, 1};
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(mesh.points, (std::vector<MeshPoint>(4, MeshPoint{0, 0})));
  EXPECT_EQ(panic_message([&] { BezierMesh::fit({}, two, [](double, double) { return Point{}; }); }),
            "BezierMesh::fit needs at least one knot in each direction");
}

TEST(GeomBezierMesh, ParamAtFindsTheNearestSurfacePoint) {
  const BezierMesh mesh = bent_mesh();
  for (const MeshParam want : {MeshParam{0.2, 0.7}, MeshParam{0.61, 0.05}, MeshParam{0.9, 0.9}}) {
    const MeshParam got = mesh.param_at(mesh.eval(want.u, want.v));
    EXPECT_NEAR(got.u, want.u, 1e-6);
    EXPECT_NEAR(got.v, want.v, 1e-6);
  }
  // Outside the surface the parameters stay in 0..1.
  const MeshParam far = mesh.param_at({-1000, 50});
  EXPECT_EQ(far.u, 0.0);
  EXPECT_GE(far.v, 0.0);
  EXPECT_LE(far.v, 1.0);
}

TEST(GeomBezierMesh, SplitKeepsTheSurface) {
  const BezierMesh before = bent_mesh();
  BezierMesh mesh = before;
  ASSERT_TRUE(mesh.split_u(0.65));  // the middle of the right patch
  EXPECT_EQ(mesh.us, (std::vector<double>{0.0, 0.3, 0.65, 1.0}));
  EXPECT_EQ(mesh.columns(), before.columns() + 3);
  EXPECT_TRUE(mesh.is_valid());
  for (int a = 0; a <= 20; ++a) {
    for (int b = 0; b <= 20; ++b) {
      const double u = a / 20.0;
      const double v = b / 20.0;
      expect_near(mesh.eval(u, v), before.eval(u, v), 1e-12);
    }
  }
}

TEST(GeomBezierMesh, SplitRefusedNearAKnot) {
  BezierMesh mesh = bent_mesh();
  const BezierMesh before = mesh;
  // 0.5 % of the left patch's width (0.3) from either end.
  for (double u : {0.3 * 0.005, 0.3 * 0.995, 0.0, 0.3, 1.0, nan}) {
    EXPECT_FALSE(mesh.split_u(u)) << u;
    EXPECT_EQ(mesh, before);
  }
  EXPECT_TRUE(mesh.split_u(0.3 * 0.011));
  BezierMesh no_knots{{}, {0.0, 1.0}, {}};
  EXPECT_FALSE(no_knots.split_u(0.5));
}

TEST(GeomBezierMesh, RemovingASplitUndoesIt) {
  const BezierMesh before = bent_mesh();
  BezierMesh mesh = before;
  ASSERT_TRUE(mesh.split_u(0.45));
  ASSERT_EQ(mesh.us[2], 0.45);
  EXPECT_FALSE(mesh.remove_split_u(0));
  EXPECT_FALSE(mesh.remove_split_u(3));
  EXPECT_FALSE(mesh.remove_split_u(99));
  ASSERT_TRUE(mesh.remove_split_u(2));
  EXPECT_EQ(mesh.us, before.us);
  expect_points_near(mesh, before, 1e-9);
}

TEST(GeomBezierMesh, Transpose) {
  const BezierMesh before = bent_mesh();
  BezierMesh mesh = before;
  mesh.transpose();
  EXPECT_EQ(mesh.us, before.vs);
  EXPECT_EQ(mesh.vs, before.us);
  EXPECT_TRUE(mesh.is_valid());
  for (double u : {0.0, 0.2, 0.3, 0.8}) {
    for (double v : {0.1, 0.6, 1.0}) expect_near(mesh.eval(v, u), before.eval(u, v), 1e-12);
  }
  mesh.transpose();
  EXPECT_EQ(mesh, before);
}

TEST(GeomBezierMesh, SplittingAlongVThroughTranspose) {
  const BezierMesh before = bent_mesh();
  BezierMesh mesh = before;
  mesh.transpose();
  ASSERT_TRUE(mesh.split_u(0.8));
  mesh.transpose();
  EXPECT_EQ(mesh.vs, (std::vector<double>{0.0, 0.6, 0.8, 1.0}));
  expect_near(mesh.eval(0.4, 0.9), before.eval(0.4, 0.9), 1e-12);
}

TEST(GeomBezierMesh, MapPoints) {
  const BezierMesh mesh = bent_mesh();
  const BezierMesh moved = mesh.map_points([](Point p) { return Point{p.x + 5, 2 * p.y}; });
  EXPECT_EQ(moved.us, mesh.us);
  EXPECT_EQ(moved.vs, mesh.vs);
  const Point a = mesh.eval(0.4, 0.7);
  expect_near(moved.eval(0.4, 0.7), {a.x + 5, 2 * a.y}, 1e-12);
}

TEST(GeomBezierMesh, EditsOfAMeshWhosePointsDoNotMatchItsKnotsPanic) {
  BezierMesh mesh = bent_mesh();
  mesh.points.pop_back();
  const std::string message =
      "BezierMesh edited with points that do not match its knots; check is_valid first";
  EXPECT_EQ(panic_message([&] { mesh.split_u(0.5); }), message);
  EXPECT_EQ(panic_message([&] { mesh.remove_split_u(1); }), message);
  EXPECT_EQ(panic_message([&] { mesh.transpose(); }), message);
}

// ---- JSON ----

using marblewick_base::json::read_text_refusing_duplicates;
using marblewick_testing::json::compact;

TEST(GeomBezierMeshJson, TextAndRoundTrip) {
  const BezierMesh mesh{{0.0, 1.0}, {0.0, 1.0}, std::vector<MeshPoint>(16, MeshPoint{0.5, -2.0})};
  std::string points;
  for (int i = 0; i < 16; ++i) points += std::string(i ? "," : "") + "[0.5,-2.0]";
  EXPECT_EQ(compact(mesh), R"({"us":[0.0,1.0],"vs":[0.0,1.0],"points":[)" + points + "]}");

  const BezierMesh bent = bent_mesh();
  EXPECT_EQ(read_text_refusing_duplicates<BezierMesh>(compact(bent)), bent);
}

TEST(GeomBezierMeshJson, Reading) {
  // Keys in any order, unknown keys skipped, validity not checked.
  const auto mesh = read_text_refusing_duplicates<BezierMesh>(
      R"({"points":[[1,2]],"extra":{"a":1},"vs":[0],"us":[]})");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(*mesh, (BezierMesh{{}, {0.0}, {{1.0, 2.0}}}));
  EXPECT_FALSE(mesh->is_valid());

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"us":[0,1],"vs":[0,1]})", "missing field `points`"},
      {R"({"vs":[0,1],"points":[]})", "missing field `us`"},
      {R"({"us":[0,1],"vs":[0,1],"us":[0,1],"points":[]})", "duplicate field `us`"},
      {R"({"us":[0,1],"vs":[0,1],"points":[[1,2,3]]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"us":[0,1],"vs":[0,1],"points":[[1]]})",
       "invalid length 1, expected an array of length 2"},
      {R"({"us":[0,1],"vs":[0,1],"points":[{"x":1,"y":2}]})",
       "invalid type: map, expected an array of length 2"},
      {R"({"us":[0,null],"vs":[0,1],"points":[]})", "invalid type: null, expected f64"},
      {R"({"us":"0,1","vs":[0,1],"points":[]})",
       R"(invalid type: string "0,1", expected a sequence)"},
  };
  for (const auto& c : cases) {
    const auto got = read_text_refusing_duplicates<BezierMesh>(c.text);
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace marblewick_geom::warp
