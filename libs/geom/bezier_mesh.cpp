#include "libs/geom/bezier_mesh.hpp"

#include "libs/base/json/define.hpp"
#include "libs/base/panic.hpp"
#include "libs/geom/bezier_mesh_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marblewick_geom::warp {

namespace {

std::size_t clamp_patch_count(std::size_t n) { return std::clamp<std::size_t>(n, 1, max_patches); }

bool knots_valid(const std::vector<double>& knots) {
  if (knots.size() < 2 || knots.size() > max_patches + 1) return false;
  if (knots.front() != 0.0 || knots.back() != 1.0) return false;
  for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
    if (!(knots[i] < knots[i + 1])) return false;  // also refuses NaN
  }
  return true;
}

// Knots i/n for i = 0..n, the last exactly 1.
std::vector<double> uniform_knots(std::size_t n) {
  std::vector<double> knots(n + 1);
  for (std::size_t i = 0; i < n; ++i) knots[i] = static_cast<double>(i) / static_cast<double>(n);
  knots[n] = 1.0;
  return knots;
}

// Rows of the matrix that turns samples at 0, 1/3, 2/3, 1 into the control
// points of the cubic through them (the inverse of the Bernstein weights
// at those parameters).
constexpr double interpolation[4][4] = {
    {1.0, 0.0, 0.0, 0.0},
    {-5.0 / 6.0, 3.0, -1.5, 1.0 / 3.0},
    {1.0 / 3.0, -1.5, 3.0, -5.0 / 6.0},
    {0.0, 0.0, 0.0, 1.0},
};

double clamp_unit(double t) {
  if (!std::isfinite(t)) return 0.0;
  return t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
}

}  // namespace

KnotSpan locate(std::span<const double> knots, double t) {
  if (knots.size() < 2) return {};
  t = clamp_unit(t);
  const auto inner = knots.subspan(1, knots.size() - 2);
  const auto k =
      static_cast<std::size_t>(std::lower_bound(inner.begin(), inner.end(), t) - inner.begin());
  const double span = knots[k + 1] - knots[k];
  return {k, span > 0.0 ? (t - knots[k]) / span : 0.0};
}

void detail::require_grid(const BezierMesh& mesh) {
  if (mesh.us.size() < 2 || mesh.vs.size() < 2 ||
      mesh.points.size() != mesh.columns() * mesh.rows()) {
    MW_PANIC("BezierMesh edited with points that do not match its knots; check is_valid first");
  }
}

BezierMesh BezierMesh::identity(const Bounds& bounds, std::size_t patch_columns,
                                std::size_t patch_rows) {
  const auto us = uniform_knots(clamp_patch_count(patch_columns));
  const auto vs = uniform_knots(clamp_patch_count(patch_rows));
  const auto [x0, y0, x1, y1] = bounds;
  return fit(us, vs, [&](double u, double v) {
    return Point{x0 + u * (x1 - x0), y0 + v * (y1 - y0)};
  });
}

bool BezierMesh::is_valid() const {
  if (!knots_valid(us) || !knots_valid(vs)) return false;
  if (points.size() != columns() * rows()) return false;
  return std::all_of(points.begin(), points.end(),
                     [](const MeshPoint& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); });
}

Point BezierMesh::eval(double u, double v) const {
  if (us.size() < 2 || vs.size() < 2) return {};
  const KnotSpan su = locate(us, u);
  const KnotSpan sv = locate(vs, v);
  const std::size_t cols = columns();
  const std::size_t first = 3 * sv.index * cols + 3 * su.index;
  if (first + 3 * cols + 3 >= points.size()) return {};
  const auto bu = bernstein(su.local);
  const auto bv = bernstein(sv.local);
  double x = 0.0;
  double y = 0.0;
  for (std::size_t j = 0; j < 4; ++j) {
    for (std::size_t i = 0; i < 4; ++i) {
      const MeshPoint& p = points[first + j * cols + i];
      const double w = bu[i] * bv[j];
      x += w * p[0];
      y += w * p[1];
    }
  }
  return {x, y};
}

BezierMesh BezierMesh::fit(std::span<const double> us, std::span<const double> vs,
                           marblewick_base::FunctionRef<Point(double, double)> f) {
  if (us.empty() || vs.empty())
    MW_PANIC("BezierMesh::fit needs at least one knot in each direction");
  BezierMesh mesh{{us.begin(), us.end()}, {vs.begin(), vs.end()}, {}};
  const std::size_t cols = mesh.columns();
  mesh.points.assign(cols * mesh.rows(), MeshPoint{0.0, 0.0});
  if (us.size() < 2 || vs.size() < 2) return mesh;

  for (std::size_t r = 0; r + 1 < vs.size(); ++r) {
    for (std::size_t c = 0; c + 1 < us.size(); ++c) {
      const double du = us[c + 1] - us[c];
      const double dv = vs[r + 1] - vs[r];
      double sx[4][4];
      double sy[4][4];
      for (std::size_t l = 0; l < 4; ++l) {
        for (std::size_t m = 0; m < 4; ++m) {
          const Point p = f(us[c] + du * static_cast<double>(m) / 3.0,
                            vs[r] + dv * static_cast<double>(l) / 3.0);
          sx[l][m] = p.x;
          sy[l][m] = p.y;
        }
      }
      // A·S first (down the rows), then ·Aᵀ (across the columns).
      double tx[4][4];
      double ty[4][4];
      for (std::size_t j = 0; j < 4; ++j) {
        for (std::size_t m = 0; m < 4; ++m) {
          double ax = 0.0;
          double ay = 0.0;
          for (std::size_t l = 0; l < 4; ++l) {
            ax += interpolation[j][l] * sx[l][m];
            ay += interpolation[j][l] * sy[l][m];
          }
          tx[j][m] = ax;
          ty[j][m] = ay;
        }
      }
      for (std::size_t j = 0; j < 4; ++j) {
        for (std::size_t i = 0; i < 4; ++i) {
          double px = 0.0;
          double py = 0.0;
          for (std::size_t m = 0; m < 4; ++m) {
            px += tx[j][m] * interpolation[i][m];
            py += ty[j][m] * interpolation[i][m];
          }
          // Shared edges are written by both neighbours; the later one stays.
          mesh.points[(3 * r + j) * cols + 3 * c + i] = {px, py};
        }
      }
    }
  }
  return mesh;
}

MeshParam BezierMesh::param_at(Point p) const {
  constexpr int steps = 48;
  MeshParam best{0.5, 0.5};
  double best_distance = std::numeric_limits<double>::max();
  for (int b = 0; b <= steps; ++b) {
    const double v = static_cast<double>(b) / steps;
    for (int g = 0; g <= steps; ++g) {
      const double u = static_cast<double>(g) / steps;
      const Point q = eval(u, v);
      const double dx = q.x - p.x;
      const double dy = q.y - p.y;
      const double distance = dx * dx + dy * dy;
      if (distance < best_distance) {  // the first of equal candidates stays
        best_distance = distance;
        best = {u, v};
      }
    }
  }

  constexpr double h = 1e-5;
  double u = best.u;
  double v = best.v;
  for (int step = 0; step < 12; ++step) {
    const Point at = eval(u, v);
    const Point at_u = eval(u + h, v);
    const Point at_v = eval(u, v + h);
    const Point pu{(at_u.x - at.x) / h, (at_u.y - at.y) / h};
    const Point pv{(at_v.x - at.x) / h, (at_v.y - at.y) / h};
    const double det = pu.x * pv.y - pv.x * pu.y;
    if (!(std::fabs(det) >= 1e-12)) break;
    const double dx = p.x - at.x;
    const double dy = p.y - at.y;
    u = clamp_unit(u + (pv.y * dx - pv.x * dy) / det);
    v = clamp_unit(v + (pu.x * dy - pu.y * dx) / det);
  }
  return {u, v};
}

bool BezierMesh::split_u(double u) {
  if (us.size() < 2) return false;
  detail::require_grid(*this);
  const KnotSpan span = locate(us, u);
  const double s = span.local;
  if (!(s >= 0.01) || !(s <= 0.99)) return false;

  const std::size_t cols = columns();
  const std::size_t rows_n = rows();
  const std::size_t c = span.index;
  std::vector<MeshPoint> out;
  out.reserve((cols + 3) * rows_n);
  const auto lerp = [s](const MeshPoint& a, const MeshPoint& b) {
    return MeshPoint{a[0] + (b[0] - a[0]) * s, a[1] + (b[1] - a[1]) * s};
  };
  for (std::size_t row = 0; row < rows_n; ++row) {
    const MeshPoint* line = points.data() + row * cols;
    out.insert(out.end(), line, line + 3 * c);
    const MeshPoint &p0 = line[3 * c], &p1 = line[3 * c + 1], &p2 = line[3 * c + 2],
                    &p3 = line[3 * c + 3];
    const MeshPoint p01 = lerp(p0, p1);
    const MeshPoint p12 = lerp(p1, p2);
    const MeshPoint p23 = lerp(p2, p3);
    const MeshPoint p012 = lerp(p01, p12);
    const MeshPoint p123 = lerp(p12, p23);
    const MeshPoint p0123 = lerp(p012, p123);
    out.insert(out.end(), {p0, p01, p012, p0123, p123, p23});
    out.insert(out.end(), line + 3 * c + 3, line + cols);
  }
  points = std::move(out);
  us.insert(us.begin() + static_cast<std::ptrdiff_t>(c) + 1, clamp_unit(u));
  return true;
}

bool BezierMesh::remove_split_u(std::size_t k) {
  if (k == 0 || k + 1 >= us.size()) return false;
  detail::require_grid(*this);
  const double a = us[k - 1];
  const double m = us[k];
  const double b = us[k + 1];
  const double d = (m - a) / (b - a);
  const double e = 1.0 - d;

  const std::size_t cols = columns();
  const std::size_t rows_n = rows();
  std::vector<MeshPoint> out;
  out.reserve((cols - 3) * rows_n);
  for (std::size_t row = 0; row < rows_n; ++row) {
    const MeshPoint* line = points.data() + row * cols;
    const MeshPoint& q0 = line[3 * k - 3];
    const MeshPoint& q3 = line[3 * k + 3];
    const MeshPoint& l1 = line[3 * k - 2];
    const MeshPoint& r2 = line[3 * k + 2];
    out.insert(out.end(), line, line + 3 * k - 2);  // up to and including Q0
    out.push_back({(l1[0] - e * q0[0]) / d, (l1[1] - e * q0[1]) / d});
    out.push_back({(r2[0] - d * q3[0]) / e, (r2[1] - d * q3[1]) / e});
    out.insert(out.end(), line + 3 * k + 3, line + cols);  // from Q3 on
  }
  points = std::move(out);
  us.erase(us.begin() + static_cast<std::ptrdiff_t>(k));
  return true;
}

void BezierMesh::transpose() {
  detail::require_grid(*this);
  const std::size_t cols = columns();
  const std::size_t rows_n = rows();
  std::vector<MeshPoint> out(points.size());
  for (std::size_t r = 0; r < rows_n; ++r) {
    for (std::size_t q = 0; q < cols; ++q) out[q * rows_n + r] = points[r * cols + q];
  }
  points = std::move(out);
  std::swap(us, vs);
}

BezierMesh BezierMesh::map_points(marblewick_base::FunctionRef<Point(Point)> f) const {
  BezierMesh out{us, vs, {}};
  out.points.reserve(points.size());
  for (const MeshPoint& p : points) {
    const Point q = f(Point{p[0], p[1]});
    out.points.push_back({q.x, q.y});
  }
  return out;
}

}  // namespace marblewick_geom::warp

MW_JSON_ENTRY_POINTS(marblewick_geom::warp::BezierMesh);
