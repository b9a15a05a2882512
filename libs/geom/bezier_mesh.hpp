#pragma once
// The editable surface of a custom warp: a grid of bicubic Bezier patches
// mapping the unit square of parameters (u, v) onto document space.
//
// With nu knots in "us" and nv in "vs" there are (nu - 1) x (nv - 1) patches
// and a grid of 3(nu - 1) + 1 control columns by 3(nv - 1) + 1 control rows,
// stored row by row from the top (v = 0), each row from the left (u = 0).
// Patch (c, r) uses control columns 3c..3c+3 and rows 3r..3r+3; neighbours
// share their common line. A control point whose row and column are both
// multiples of 3 is an anchor (it lies on the surface); the others are
// handles.
//
// Editing operations work in place and require a valid mesh: points that do
// not match the knots are a caller's broken contract.

#include "libs/base/function_ref.hpp"
#include "libs/base/json/fields.hpp"
#include "libs/geom/point.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace marblewick_geom::warp {

// A control point (x, y) in document coordinates; written as [x, y].
using MeshPoint = std::array<double, 2>;

// A rectangle of document space as x0, y0, x1, y1 (left, top, right, bottom).
using Bounds = std::array<double, 4>;

// Surface parameters, each 0..1 across the mesh.
struct MeshParam {
  double u = 0.0;
  double v = 0.0;

  friend constexpr bool operator==(const MeshParam&, const MeshParam&) = default;
};

// Where a parameter falls among the knots: the knot interval and the local
// position inside it (0 at its start, 1 at its end).
struct KnotSpan {
  std::size_t index = 0;
  double local = 0.0;
};

// A parameter that is not finite counts as 0; others are clamped to 0..1.
// The interval is the number of inner knots strictly below the parameter,
// so a parameter equal to an inner knot ends the interval on its left.
// Needs at least two knots.
KnotSpan locate(std::span<const double> knots, double t);

// The cubic Bernstein weights (1-s)³, 3s(1-s)², 3s²(1-s), s³.
constexpr std::array<double, 4> bernstein(double s) {
  const double r = 1.0 - s;
  return {r * r * r, 3.0 * s * r * r, 3.0 * s * s * r, s * s * s};
}

inline constexpr std::size_t max_patches = 64;

struct BezierMesh {
  std::vector<double> us;
  std::vector<double> vs;
  std::vector<MeshPoint> points;

  friend bool operator==(const BezierMesh&, const BezierMesh&) = default;

  // Control grid size implied by the knots (0 without knots).
  std::size_t columns() const { return us.empty() ? 0 : 3 * (us.size() - 1) + 1; }
  std::size_t rows() const { return vs.empty() ? 0 : 3 * (vs.size() - 1) + 1; }

  // The undistorted mesh over `bounds` with uniform knots; each count is
  // clamped to 1..64.
  static BezierMesh identity(const Bounds& bounds, std::size_t patch_columns,
                             std::size_t patch_rows);

  // 2..65 knots per direction, each list exactly 0 first and 1 last and
  // strictly increasing, as many points as the knots imply, all finite.
  bool is_valid() const;

  // The surface point at (u, v); (0, 0) without two knots per direction or
  // without enough points. Parameters are located as by `locate`.
  Point eval(double u, double v) const;

  // A mesh over the given knots (at least one each) whose patches pass
  // through f at the thirds of every knot interval. f is called patch row by
  // patch row, each patch's 16 samples row by row.
  static BezierMesh fit(std::span<const double> us, std::span<const double> vs,
                        marblewick_base::FunctionRef<Point(double, double)> f);

  // The parameters whose surface point is nearest to p: a 49 x 49 grid
  // search refined by up to 12 Newton steps.
  MeshParam param_at(Point p) const;

  // Inserts a knot at u without changing the surface; false (and nothing
  // changed) when u lies within 1 % of a patch's width of an existing knot.
  bool split_u(double u);

  // Removes inner knot k and merges its two patch columns; false for the
  // first or last knot or beyond.
  bool remove_split_u(std::size_t k);

  // Exchanges the u and v directions.
  void transpose();

  // The same knots with every control point passed through f.
  BezierMesh map_points(marblewick_base::FunctionRef<Point(Point)> f) const;

  // Drag gestures. Both start from the points as they were when the drag
  // began and take the drag's total offset, so the result depends only on
  // those, never on how many pointer moves came in between. Both do nothing
  // when `start` does not have as many points as the mesh or the offset is
  // not finite.

  // Moves control point `index` and the points that travel with it: an
  // anchor carries its eight neighbours, an edge handle its two neighbours
  // across the edge and, across an inner knot, the opposite handle the other
  // way, scaled to keep the tangent continuous. Nothing for an index beyond
  // `start`.
  void drag_point(std::span<const MeshPoint> start, std::size_t index, Point delta);

  // Deforms the surface so that its point at (u, v) (from param_at where
  // the drag began) follows the offset: nearby anchors move with a smooth
  // falloff, then handles are corrected until the grabbed point lies under
  // the pointer, keeping the surface smooth across nearby knot lines.
  void pull(std::span<const MeshPoint> start, Point delta, double u, double v);

  // JSON {"us":[..],"vs":[..],"points":[[x,y],..]}, all three keys
  // required. Reading does not check validity: callers use is_valid.

  static constexpr std::string_view json_name = "BezierMesh";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("us", &BezierMesh::us),
        json::required("vs", &BezierMesh::vs),
        json::required("points", &BezierMesh::points),
    };
  }
};

}  // namespace marblewick_geom::warp
