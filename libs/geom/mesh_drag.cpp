// The two drag gestures of the mesh: moving one control point, and pulling
// the surface at a grabbed point.

#include "libs/base/panic.hpp"
#include "libs/geom/bezier_mesh.hpp"
#include "libs/geom/bezier_mesh_grid.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace marblewick_geom::warp {

namespace {

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

double clamp01(double x) { return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x; }

// Adds factor·delta to grid points, ignoring positions outside the grid.
class Grid {
 public:
  explicit Grid(BezierMesh& mesh) : mesh_(mesh), cols_(mesh.columns()), rows_(mesh.rows()) {}

  std::size_t cols() const { return cols_; }
  std::size_t rows() const { return rows_; }

  MeshPoint& at(std::size_t row, std::size_t col) { return mesh_.points[row * cols_ + col]; }

  void add(std::ptrdiff_t row, std::ptrdiff_t col, Point delta, double factor = 1.0) {
    if (row < 0 || col < 0) return;
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    if (r >= rows_ || c >= cols_) return;
    MeshPoint& p = at(r, c);
    p[0] += factor * delta.x;
    p[1] += factor * delta.y;
  }

  // The point and its eight neighbours.
  void add_block(std::ptrdiff_t row, std::ptrdiff_t col, Point delta, double factor = 1.0) {
    for (std::ptrdiff_t dr = -1; dr <= 1; ++dr) {
      for (std::ptrdiff_t dc = -1; dc <= 1; ++dc) add(row + dr, col + dc, delta, factor);
    }
  }

 private:
  BezierMesh& mesh_;
  std::size_t cols_;
  std::size_t rows_;
};

// A handle on an anchor line: it moves with the points beside it across the
// line; at an inner knot the opposite handle goes the other way, scaled by
// the ratio of the two knot spans, so the tangent across the knot stays
// continuous. `along` is the handle's position along the line, `across` the
// line's position; add(along, across, factor) moves one point by
// factor·offset.
template <typename Add>
void drag_edge_handle(std::ptrdiff_t along, std::ptrdiff_t across, const std::vector<double>& knots,
                      Add add) {
  const auto sideways = [&](std::ptrdiff_t a, double factor) {
    for (std::ptrdiff_t d = -1; d <= 1; ++d) add(a, across + d, factor);
  };
  sideways(along, 1.0);
  const bool right_of_anchor = along % 3 == 1;
  const std::size_t knot = static_cast<std::size_t>(along / 3) + (right_of_anchor ? 0 : 1);
  if (knot < 1 || knot + 2 > knots.size()) return;  // not an inner knot
  const double left = knots[knot] - knots[knot - 1];
  const double right = knots[knot + 1] - knots[knot];
  const double ratio = right_of_anchor ? left / right : right / left;
  sideways(right_of_anchor ? along - 2 : along + 2, -ratio);
}

}  // namespace

void BezierMesh::drag_point(std::span<const MeshPoint> start, std::size_t index, Point delta) {
  if (index >= start.size() || start.size() != points.size() || !finite(delta)) return;
  detail::require_grid(*this);
  std::copy(start.begin(), start.end(), points.begin());

  Grid grid(*this);
  const auto r = static_cast<std::ptrdiff_t>(index / grid.cols());
  const auto q = static_cast<std::ptrdiff_t>(index % grid.cols());
  const bool anchor_row = r % 3 == 0;
  const bool anchor_col = q % 3 == 0;

  if (anchor_row && anchor_col) {
    grid.add_block(r, q, delta);
  } else if (anchor_row) {
    drag_edge_handle(q, r, us, [&](std::ptrdiff_t col, std::ptrdiff_t row, double f) {
      grid.add(row, col, delta, f);
    });
  } else if (anchor_col) {
    drag_edge_handle(r, q, vs, [&](std::ptrdiff_t row, std::ptrdiff_t col, double f) {
      grid.add(row, col, delta, f);
    });
  } else {
    grid.add(r, q, delta);
  }
}

namespace {

struct Weighted {
  std::size_t row;
  std::size_t col;
  double weight;
};

// Three points across a knot line: a handle, the anchor, the other handle,
// with the knot spans on either side.
struct Triple {
  std::size_t left;
  std::size_t anchor;
  std::size_t right;
  double span_left;
  double span_right;
};

// Handles across every knot line within two patches of the grabbed patch
// (c, r): first along u (vertical knot lines), then along v.
std::vector<Triple> smoothing_list(const BezierMesh& mesh, std::size_t c, std::size_t r) {
  const std::size_t cols = mesh.columns();
  const std::size_t rows = mesh.rows();
  const std::size_t row_lo = 3 * r >= 3 ? 3 * r - 3 : 0;
  const std::size_t row_hi = std::min(3 * r + 7, rows);
  const std::size_t col_lo = 3 * c >= 3 ? 3 * c - 3 : 0;
  const std::size_t col_hi = std::min(3 * c + 7, cols);
  std::vector<Triple> list;
  for (std::size_t a = 1; a + 1 < mesh.us.size(); ++a) {
    if (3 * a < col_lo || 3 * a >= col_hi) continue;
    const double sl = mesh.us[a] - mesh.us[a - 1];
    const double sr = mesh.us[a + 1] - mesh.us[a];
    for (std::size_t row = row_lo; row < row_hi; ++row) {
      const std::size_t i = row * cols + 3 * a;
      list.push_back({i - 1, i, i + 1, sl, sr});
    }
  }
  for (std::size_t b = 1; b + 1 < mesh.vs.size(); ++b) {
    if (3 * b < row_lo || 3 * b >= row_hi) continue;
    const double sl = mesh.vs[b] - mesh.vs[b - 1];
    const double sr = mesh.vs[b + 1] - mesh.vs[b];
    for (std::size_t col = col_lo; col < col_hi; ++col) {
      const std::size_t i = 3 * b * cols + col;
      list.push_back({i - cols, i, i + cols, sl, sr});
    }
  }
  return list;
}

// Makes each triple's handles collinear with the anchor, with lengths in
// proportion to the knot spans (C1 across the knot line).
void smooth(std::vector<MeshPoint>& points, const std::vector<Triple>& list) {
  for (const Triple& t : list) {
    MeshPoint& l = points[t.left];
    const MeshPoint& a = points[t.anchor];
    MeshPoint& rt = points[t.right];
    for (int k = 0; k < 2; ++k) {
      const double tangent = ((a[k] - l[k]) / t.span_left + (rt[k] - a[k]) / t.span_right) / 2.0;
      l[k] = a[k] - t.span_left * tangent;
      rt[k] = a[k] + t.span_right * tangent;
    }
  }
}

}  // namespace

void BezierMesh::pull(std::span<const MeshPoint> start, Point delta, double u, double v) {
  if (start.size() != points.size() || !finite(delta)) return;
  detail::require_grid(*this);
  std::copy(start.begin(), start.end(), points.begin());

  Grid grid(*this);
  const std::size_t nu = us.size();
  const std::size_t nv = vs.size();
  const KnotSpan su = locate(us, u);
  const KnotSpan sv = locate(vs, v);
  const std::size_t c = su.index;
  const std::size_t r = sv.index;
  const Point grabbed = eval(u, v);
  const Point target{grabbed.x + delta.x, grabbed.y + delta.y};

  const auto anchor_start = [&](std::size_t a, std::size_t b) -> const MeshPoint& {
    return start[3 * b * grid.cols() + 3 * a];
  };

  // Radius of influence from the grabbed patch's corners, at least 1.8.
  double x_lo = anchor_start(c, r)[0], x_hi = x_lo;
  double y_lo = anchor_start(c, r)[1], y_hi = y_lo;
  for (const auto& [a, b] : {std::pair{c + 1, r}, std::pair{c, r + 1}, std::pair{c + 1, r + 1}}) {
    const MeshPoint& p = anchor_start(a, b);
    x_lo = std::min(x_lo, p[0]);
    x_hi = std::max(x_hi, p[0]);
    y_lo = std::min(y_lo, p[1]);
    y_hi = std::max(y_hi, p[1]);
  }
  const double radius = 1.8 * std::max({x_hi - x_lo, 1.0, y_hi - y_lo});

  // How far the mesh border follows: fully for a grab on the border, not at
  // all from 0.12 inward. A parameter that is not finite is located at 0,
  // and is taken as 0 here too.
  const double ru = std::isfinite(u) ? u : 0.0;
  const double rv = std::isfinite(v) ? v : 0.0;
  const double border_weight = clamp01(1.0 - std::min({ru, 1.0 - ru, rv, 1.0 - rv}) / 0.12);

  // Mesh corners never move; other border anchors follow by border_weight.
  const auto anchor_class = [&](std::size_t a, std::size_t b) {
    const bool edge_u = a == 0 || a == nu - 1;
    const bool edge_v = b == 0 || b == nv - 1;
    if (edge_u && edge_v) return 0.0;
    if (edge_u || edge_v) return border_weight;
    return 1.0;
  };

  const auto bu = bernstein(su.local);
  const auto bv = bernstein(sv.local);
  struct Corner {
    std::size_t a, b;
    double weight;
  };
  const double left = bu[0] + bu[1], right = bu[2] + bu[3];
  const double top = bv[0] + bv[1], bottom = bv[2] + bv[3];
  const Corner corners[4] = {
      {c, r, left * top * anchor_class(c, r)},
      {c + 1, r, right * top * anchor_class(c + 1, r)},
      {c, r + 1, left * bottom * anchor_class(c, r + 1)},
      {c + 1, r + 1, right * bottom * anchor_class(c + 1, r + 1)},
  };

  // Falloff of every anchor with its distance from the grabbed point.
  std::vector<double> falloff(nu * nv);
  for (std::size_t b = 0; b < nv; ++b) {
    for (std::size_t a = 0; a < nu; ++a) {
      const MeshPoint& p = anchor_start(a, b);
      const double d = clamp01(std::hypot(p[0] - grabbed.x, p[1] - grabbed.y) / radius);
      falloff[b * nu + a] = (std::cos(d * std::numbers::pi) + 1.0) / 2.0 * anchor_class(a, b);
    }
  }
  // Near a patch corner the corner anchors carry the grab themselves.
  const double centredness = (bu[1] + bu[2]) * (bv[1] + bv[2]);
  const double a0 = clamp01(centredness / 0.5625);
  for (const Corner& k : corners) {
    double& f = falloff[k.b * nu + k.a];
    f = std::max(f, (1.0 - a0) * k.weight);
  }

  // Every control point follows its nearest anchor.
  for (std::size_t p = 0; p < grid.rows(); ++p) {
    const std::size_t b = std::min(nv - 1, (p + 1) / 3);
    for (std::size_t q = 0; q < grid.cols(); ++q) {
      const std::size_t a = std::min(nu - 1, (q + 1) / 3);
      grid.add(static_cast<std::ptrdiff_t>(p), static_cast<std::ptrdiff_t>(q), delta,
               falloff[b * nu + a]);
    }
  }

  // The correction shares the residual between the patch's inner handles,
  // its handles on the mesh border and its corner anchors.
  const Weighted inner[4] = {
      {3 * r + 1, 3 * c + 1, bu[1] * bv[1]},
      {3 * r + 1, 3 * c + 2, bu[2] * bv[1]},
      {3 * r + 2, 3 * c + 1, bu[1] * bv[2]},
      {3 * r + 2, 3 * c + 2, bu[2] * bv[2]},
  };
  double bs = 0.0;
  for (const Weighted& h : inner) bs += h.weight * h.weight;

  std::vector<Weighted> border;
  if (c == 0) {
    border.push_back({3 * r + 1, 0, bu[0] * bv[1]});
    border.push_back({3 * r + 2, 0, bu[0] * bv[2]});
  }
  if (c == nu - 2) {
    border.push_back({3 * r + 1, 3 * c + 3, bu[3] * bv[1]});
    border.push_back({3 * r + 2, 3 * c + 3, bu[3] * bv[2]});
  }
  if (r == 0) {
    border.push_back({0, 3 * c + 1, bu[1] * bv[0]});
    border.push_back({0, 3 * c + 2, bu[2] * bv[0]});
  }
  if (r == nv - 2) {
    border.push_back({3 * r + 3, 3 * c + 1, bu[1] * bv[3]});
    border.push_back({3 * r + 3, 3 * c + 2, bu[2] * bv[3]});
  }
  double ai = 0.0;
  for (const Weighted& h : border) ai += h.weight * h.weight;
  double bi = 0.0;
  for (const Corner& k : corners) bi += k.weight * k.weight;

  const double border_share = ai > 1e-12 ? border_weight : 0.0;
  const double j = bi > 1e-12 && centredness / 0.15 < 1.0 ? centredness / 0.15 : 1.0;
  const double inner_share = j * (1.0 - border_share);
  const double corner_share = (1.0 - j) * (1.0 - border_share);

  const std::vector<Triple> smoothing = smoothing_list(*this, c, r);
  for (int round = 0; round < 60; ++round) {
    const Point at = eval(u, v);
    const Point residual{target.x - at.x, target.y - at.y};
    if (std::hypot(residual.x, residual.y) < 1e-9) break;
    if (bs > 0.0 && inner_share > 0.0) {
      for (const Weighted& h : inner) {
        grid.add(static_cast<std::ptrdiff_t>(h.row), static_cast<std::ptrdiff_t>(h.col), residual,
                 h.weight / bs * inner_share);
      }
    }
    if (border_share > 0.0) {
      for (const Weighted& h : border) {
        grid.add(static_cast<std::ptrdiff_t>(h.row), static_cast<std::ptrdiff_t>(h.col), residual,
                 h.weight / ai * border_share);
      }
    }
    if (corner_share > 0.0 && bi > 0.0) {
      for (const Corner& k : corners) {
        grid.add_block(static_cast<std::ptrdiff_t>(3 * k.b), static_cast<std::ptrdiff_t>(3 * k.a),
                       residual, k.weight / bi * corner_share);
      }
    }
    for (int pass = 0; pass < 3; ++pass) smooth(points, smoothing);
  }
}

}  // namespace marblewick_geom::warp
