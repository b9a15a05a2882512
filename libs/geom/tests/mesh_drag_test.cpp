#include "libs/geom/bezier_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

namespace marblewick_geom::warp {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Three patch columns with spans 0.25, 0.5, 0.25 and two patch rows: a
// control grid of 10 columns by 7 rows over 0..400 x 0..200.
BezierMesh uneven_mesh() {
  const std::vector<double> us{0.0, 0.25, 0.75, 1.0};
  const std::vector<double> vs{0.0, 0.5, 1.0};
  return BezierMesh::fit(us, vs, [](double u, double v) { return Point{400 * u, 200 * v}; });
}

using Cell = std::pair<std::size_t, std::size_t>;  // (row, column)

// Every point that moved, with its move as a multiple of `delta` (checked
// to be one).
std::map<Cell, double> moves(const BezierMesh& mesh, const std::vector<MeshPoint>& start,
                             Point delta) {
  std::map<Cell, double> out;
  const std::size_t cols = mesh.columns();
  for (std::size_t i = 0; i < start.size(); ++i) {
    const double dx = mesh.points[i][0] - start[i][0];
    const double dy = mesh.points[i][1] - start[i][1];
    if (dx == 0.0 && dy == 0.0) continue;
    const double factor = dx / delta.x;
    EXPECT_NEAR(dy, factor * delta.y, 1e-12) << "point " << i;
    out[{i / cols, i % cols}] = factor;
  }
  return out;
}

TEST(GeomMeshDrag, WhatMovesWithEachKindOfPoint) {
  const BezierMesh base = uneven_mesh();
  ASSERT_TRUE(base.is_valid());
  ASSERT_EQ(base.columns(), 10u);
  const std::vector<MeshPoint> start = base.points;
  const Point delta{3, -4};
  struct Case {
    const char* what;
    Cell dragged;
    std::map<Cell, double> moved;
  };
  const Case cases[] = {
      {"mesh corner anchor", {0, 0}, {{{0, 0}, 1}, {{0, 1}, 1}, {{1, 0}, 1}, {{1, 1}, 1}}},
      {"inner anchor",
       {3, 3},
       {{{2, 2}, 1},
        {{2, 3}, 1},
        {{2, 4}, 1},
        {{3, 2}, 1},
        {{3, 3}, 1},
        {{3, 4}, 1},
        {{4, 2}, 1},
        {{4, 3}, 1},
        {{4, 4}, 1}}},
      {"inner handle", {1, 1}, {{{1, 1}, 1}}},
      // Knot 1 has spans 0.25 (left) and 0.5 (right).
      {"row handle left of an inner knot",
       {3, 2},
       {{{2, 2}, 1}, {{3, 2}, 1}, {{4, 2}, 1}, {{2, 4}, -2}, {{3, 4}, -2}, {{4, 4}, -2}}},
      {"row handle right of an inner knot",
       {3, 4},
       {{{2, 4}, 1}, {{3, 4}, 1}, {{4, 4}, 1}, {{2, 2}, -0.5}, {{3, 2}, -0.5}, {{4, 2}, -0.5}}},
      // Knot 2 has spans 0.5 (left) and 0.25 (right).
      {"row handle on the top edge",
       {0, 5},
       {{{0, 5}, 1}, {{1, 5}, 1}, {{0, 7}, -0.5}, {{1, 7}, -0.5}}},
      {"row handle next to the first knot", {3, 1}, {{{2, 1}, 1}, {{3, 1}, 1}, {{4, 1}, 1}}},
      {"row handle next to the last knot", {6, 8}, {{{5, 8}, 1}, {{6, 8}, 1}}},
      // v knot 1 has equal spans.
      {"column handle above an inner knot",
       {2, 3},
       {{{2, 2}, 1}, {{2, 3}, 1}, {{2, 4}, 1}, {{4, 2}, -1}, {{4, 3}, -1}, {{4, 4}, -1}}},
      {"column handle next to the first v knot", {1, 9}, {{{1, 8}, 1}, {{1, 9}, 1}}},
  };
  for (const auto& c : cases) {
    BezierMesh mesh = base;
    mesh.drag_point(start, c.dragged.first * 10 + c.dragged.second, delta);
    EXPECT_EQ(moves(mesh, start, delta), c.moved) << c.what;
  }
}

TEST(GeomMeshDrag, DragsDoNotAccumulate) {
  const BezierMesh base = uneven_mesh();
  const std::vector<MeshPoint> start = base.points;
  BezierMesh twice = base;
  twice.drag_point(start, 32, {3, 0});
  twice.drag_point(start, 32, {5, 0});
  BezierMesh once = base;
  once.drag_point(start, 32, {5, 0});
  EXPECT_EQ(twice, once);
}

TEST(GeomMeshDrag, RefusedDragsChangeNothing) {
  const BezierMesh base = uneven_mesh();
  const std::vector<MeshPoint> start = base.points;
  BezierMesh mesh = base;
  mesh.points[0] = {-7, -7};  // a state that a reset would undo
  const BezierMesh edited = mesh;
  mesh.drag_point(start, start.size(), {1, 1});
  mesh.drag_point(start, 0, {nan, 1});
  mesh.drag_point(start, 0, {1, std::numeric_limits<double>::infinity()});
  const std::vector<MeshPoint> short_start(start.begin(), start.end() - 1);
  mesh.drag_point(short_start, 0, {1, 1});
  EXPECT_EQ(mesh, edited);
}

TEST(GeomMeshPull, SinglePatchAtItsCentre) {
  BezierMesh mesh = BezierMesh::identity({0, 0, 100, 100}, 1, 1);
  const std::vector<MeshPoint> start = mesh.points;
  const Point grabbed = mesh.eval(0.5, 0.5);
  mesh.pull(start, {10, 0}, 0.5, 0.5);

  const Point now = mesh.eval(0.5, 0.5);
  EXPECT_NEAR(now.x, grabbed.x + 10, 1e-9);
  EXPECT_NEAR(now.y, grabbed.y, 1e-9);
  const double inner_move = mesh.points[5][0] - start[5][0];
  EXPECT_GT(inner_move, 10.0);
  for (std::size_t i = 0; i < 16; ++i) {
    const bool inner = i == 5 || i == 6 || i == 9 || i == 10;
    EXPECT_EQ(mesh.points[i][1], start[i][1]) << i;
    if (inner) {
      EXPECT_NEAR(mesh.points[i][0] - start[i][0], inner_move, 1e-12) << i;
    } else {
      EXPECT_EQ(mesh.points[i], start[i]) << i;  // corners and edge handles stay
    }
  }
}

BezierMesh three_by_three() { return BezierMesh::identity({0, 0, 300, 300}, 3, 3); }

// Between patches, each round's smoothing gives back a quarter of that
// round's correction, so the 60 rounds leave about 0.75^60 (2e-8) of the
// offset when the grab is away from the border.
constexpr double convergence = 1e-6;

bool is_border_anchor(std::size_t row, std::size_t col) {
  return row % 3 == 0 && col % 3 == 0 && (row == 0 || row == 9 || col == 0 || col == 9);
}

TEST(GeomMeshPull, GrabOnTheBorderMovesBorderAnchors) {
  BezierMesh mesh = three_by_three();
  const std::vector<MeshPoint> start = mesh.points;
  const Point delta{-12, 5};
  const Point grabbed = mesh.eval(0.0, 0.5);  // (0, 150)
  mesh.pull(start, delta, 0.0, 0.5);

  const Point now = mesh.eval(0.0, 0.5);
  EXPECT_NEAR(now.x, grabbed.x + delta.x, 1e-9);
  EXPECT_NEAR(now.y, grabbed.y + delta.y, 1e-9);
  // The border anchors at (0, 100) and (0, 200) follow with their full
  // falloff: 50 from the grab, radius 1.8 · 100.
  const double falloff = (std::cos(50.0 / 180.0 * std::numbers::pi) + 1) / 2;
  for (std::size_t i : {30u, 60u}) {
    EXPECT_NEAR(mesh.points[i][0] - start[i][0], falloff * delta.x, 1e-12) << i;
    EXPECT_NEAR(mesh.points[i][1] - start[i][1], falloff * delta.y, 1e-12) << i;
  }
  for (std::size_t i : {0u, 9u, 90u, 99u})
    EXPECT_EQ(mesh.points[i], start[i]) << "mesh corner " << i;
}

TEST(GeomMeshPull, GrabInsideKeepsTheBorderAnchors) {
  for (const MeshParam grab : {MeshParam{0.5, 0.5}, MeshParam{0.12, 0.5}, MeshParam{0.4, 0.75}}) {
    BezierMesh mesh = three_by_three();
    const std::vector<MeshPoint> start = mesh.points;
    const Point grabbed = mesh.eval(grab.u, grab.v);
    mesh.pull(start, {20, 15}, grab.u, grab.v);
    const Point now = mesh.eval(grab.u, grab.v);
    EXPECT_NEAR(now.x, grabbed.x + 20, convergence) << grab.u << "," << grab.v;
    EXPECT_NEAR(now.y, grabbed.y + 15, convergence) << grab.u << "," << grab.v;
    for (std::size_t row = 0; row < 10; ++row) {
      for (std::size_t col = 0; col < 10; ++col) {
        if (!is_border_anchor(row, col)) continue;
        EXPECT_EQ(mesh.points[row * 10 + col], start[row * 10 + col])
            << grab.u << "," << grab.v << " anchor " << row << "," << col;
      }
    }
  }
}

TEST(GeomMeshPull, ZeroOffsetAndRefusals) {
  BezierMesh mesh = uneven_mesh();
  mesh.drag_point(mesh.points, 33, {7, 9});  // not a plain grid
  const std::vector<MeshPoint> start = mesh.points;
  mesh.pull(start, {0, 0}, 0.4, 0.3);
  EXPECT_EQ(mesh.points, start);

  mesh.points[0] = {-1, -1};
  const BezierMesh edited = mesh;
  mesh.pull(start, {nan, 0}, 0.4, 0.3);
  mesh.pull(std::vector<MeshPoint>(start.begin(), start.end() - 1), {1, 0}, 0.4, 0.3);
  EXPECT_EQ(mesh, edited);
}

TEST(GeomMeshPull, GrabParameterThatIsNotANumberActsAsZero) {
  // Located at 0 like any parameter, and its border weight taken there too,
  // rather than spreading NaN over the mesh.
  const BezierMesh base = three_by_three();
  BezierMesh at_nan = base;
  at_nan.pull(base.points, {5, 5}, nan, 0.5);
  BezierMesh at_zero = base;
  at_zero.pull(base.points, {5, 5}, 0.0, 0.5);
  EXPECT_EQ(at_nan, at_zero);
  EXPECT_TRUE(at_nan.is_valid());
}

TEST(GeomMeshPull, KeepsKnotLinesSmoothAndDependsOnlyOnStartAndOffset) {
  const std::vector<double> us{0.0, 0.2, 0.45, 0.7, 1.0};
  const std::vector<double> vs{0.0, 0.3, 0.55, 0.8, 1.0};
  BezierMesh mesh = BezierMesh::fit(us, vs, [](double u, double v) {
    return Point{500 * u + 20 * std::sin(3 * v), 400 * v + 10 * u * u};
  });
  const std::vector<MeshPoint> start = mesh.points;
  const MeshParam grab{0.5, 0.4};
  const Point target{mesh.eval(grab.u, grab.v).x + 30, mesh.eval(grab.u, grab.v).y - 25};

  mesh.pull(start, {10, 10}, grab.u, grab.v);  // an earlier pointer move
  mesh.pull(start, {30, -25}, grab.u, grab.v);
  BezierMesh once(mesh);
  once.points = start;
  once.pull(start, {30, -25}, grab.u, grab.v);
  EXPECT_EQ(mesh, once);

  const Point now = mesh.eval(grab.u, grab.v);
  EXPECT_NEAR(now.x, target.x, convergence);
  EXPECT_NEAR(now.y, target.y, convergence);

  // The grab is in patch (2, 1); within two patches of it, across every
  // knot line, on anchor rows and columns, the handles are collinear with
  // their anchor, lengths in proportion to the knot spans.
  const std::size_t cols = mesh.columns();
  const std::size_t row_end = 3 * 1 + 7;    // rows 0..9
  const std::size_t col_begin = 3 * 2 - 3;  // columns 3..12
  const auto p = [&](std::size_t row, std::size_t col) { return mesh.points[row * cols + col]; };
  for (std::size_t a = 1; a + 1 < us.size(); ++a) {
    const double sl = us[a] - us[a - 1];
    const double sr = us[a + 1] - us[a];
    if (3 * a < col_begin) continue;
    for (std::size_t row = 0; row < row_end; row += 3) {
      for (int k = 0; k < 2; ++k) {
        const double left = (p(row, 3 * a)[k] - p(row, 3 * a - 1)[k]) / sl;
        const double right = (p(row, 3 * a + 1)[k] - p(row, 3 * a)[k]) / sr;
        EXPECT_NEAR(left, right, 1e-9) << "u knot " << a << " row " << row;
      }
    }
  }
  for (std::size_t b = 1; b + 1 < vs.size(); ++b) {
    const double sl = vs[b] - vs[b - 1];
    const double sr = vs[b + 1] - vs[b];
    if (3 * b >= row_end) continue;
    for (std::size_t col = col_begin; col < cols; col += 3) {
      for (int k = 0; k < 2; ++k) {
        const double above = (p(3 * b, col)[k] - p(3 * b - 1, col)[k]) / sl;
        const double below = (p(3 * b + 1, col)[k] - p(3 * b, col)[k]) / sr;
        EXPECT_NEAR(above, below, 1e-9) << "v knot " << b << " column " << col;
      }
    }
  }
}

}  // namespace
}  // namespace marblewick_geom::warp
