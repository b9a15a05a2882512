// The preset styles, each built as one bicubic patch in normalised
// coordinates: the style's shape from the bend, then the two distortions
// (an edge taper and a line scaling), then the turn for the vertical
// orientation.

#include "libs/geom/warp.hpp"

#include <cmath>
#include <numbers>

namespace marblewick_geom::warp {

namespace {

// P(i, j): column i, row j.
Point& at(PatchPoints& p, int i, int j) { return p[static_cast<std::size_t>(4 * j + i)]; }

PatchPoints undistorted_patch() {
  PatchPoints p;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) at(p, i, j) = {i / 3.0, j / 3.0};
  }
  return p;
}

// Percent to a fraction in -1..1; not finite counts as 0.
double fraction(double percent) {
  if (!std::isfinite(percent)) return 0.0;
  const double f = percent / 100.0;
  return f < -1.0 ? -1.0 : f > 1.0 ? 1.0 : f;
}

constexpr double tiny_bend = 1e-9;

// Arc-handle styles: the inner columns' handles moved like those of a
// circular arc of angle |M|·π over a chord of one width.
void arc_handles(WarpStyle style, double m, double aspect, PatchPoints& p) {
  if (std::fabs(m) < tiny_bend) return;
  const double theta = std::fabs(m) * std::numbers::pi;
  const double k = 4.0 / 3.0 * std::tan(theta / 4.0);
  const double radius = 1.0 / (2.0 * std::sin(theta / 2.0));
  const double s = m > 0.0 ? 1.0 : -1.0;
  const double hx = k * radius * std::cos(theta / 2.0) - 1.0 / 3.0;
  // The patch's vertical unit is the height, so divide by the aspect.
  const double e = k * radius * std::sin(theta / 2.0) / aspect;
  for (int j = 0; j < 4; ++j) {
    const double t = j / 3.0;
    double scale = 0.0;  // of the handles' x offsets
    double dy = 0.0;     // shared by both handles of the row
    switch (style) {
      case WarpStyle::ArcLower:
        scale = t;
        dy = t * s * e;
        break;
      case WarpStyle::ArcUpper:
        scale = 1.0 - t;
        dy = -(1.0 - t) * s * e;
        break;
      case WarpStyle::Arch:
        scale = 1.0;
        dy = -s * e;
        break;
      default:  // Bulge
        scale = 1.0;
        dy = s * e * (2.0 * t - 1.0);
        break;
    }
    Point& left = at(p, 1, j);
    Point& right = at(p, 2, j);
    left.x += scale * hx;
    right.x -= scale * hx;
    left.y += dy;
    right.y += dy;
  }
}

void apply_shape(WarpStyle style, double m, double aspect, PatchPoints& p) {
  switch (style) {
    case WarpStyle::Arc:
      p = arc_grid(m, aspect);
      break;
    case WarpStyle::ArcLower:
    case WarpStyle::ArcUpper:
    case WarpStyle::Arch:
    case WarpStyle::Bulge:
      arc_handles(style, m, aspect, p);
      break;
    case WarpStyle::ShellLower: {
      const PatchPoints grid = arc_grid(-m, aspect);
      for (int i = 0; i < 4; ++i) at(p, i, 3) = grid[static_cast<std::size_t>(12 + i)];
      at(p, 0, 2) = grid[8];
      at(p, 3, 2) = grid[11];
      break;
    }
    case WarpStyle::ShellUpper: {
      const PatchPoints grid = arc_grid(m, aspect);
      for (int i = 0; i < 4; ++i) at(p, i, 0) = grid[static_cast<std::size_t>(i)];
      at(p, 0, 1) = grid[4];
      at(p, 3, 1) = grid[7];
      break;
    }
    case WarpStyle::Flag:
      for (int j = 0; j < 4; ++j) {
        at(p, 1, j).y -= 2.0 * m;
        at(p, 2, j).y += 2.0 * m;
      }
      break;
    case WarpStyle::Wave:
      for (int j = 1; j <= 2; ++j) {
        at(p, 1, j).y += 4.0 * m / 3.0;
        at(p, 2, j).y -= 4.0 * m / 3.0;
      }
      break;
    case WarpStyle::Fish:
      for (int j = 0; j < 4; ++j) {
        const double dy = 2.0 * m * (2.0 * j / 3.0 - 1.0);
        at(p, 1, j).y += dy;
        at(p, 2, j).y -= dy;
      }
      break;
    case WarpStyle::Rise:
      for (int j = 0; j < 4; ++j) {
        at(p, 0, j).y += 2.0 * m;
        at(p, 1, j).y += 2.0 * m;
      }
      break;
    case WarpStyle::Fisheye: {
      const double d = 2.0 * m / 3.0;
      at(p, 1, 1) = {at(p, 1, 1).x - d, at(p, 1, 1).y - d};
      at(p, 2, 1) = {at(p, 2, 1).x + d, at(p, 2, 1).y - d};
      at(p, 1, 2) = {at(p, 1, 2).x - d, at(p, 1, 2).y + d};
      at(p, 2, 2) = {at(p, 2, 2).x + d, at(p, 2, 2).y + d};
      break;
    }
    case WarpStyle::Inflate:
    case WarpStyle::Squeeze: {
      const double sigma = style == WarpStyle::Inflate ? 1.0 : -1.0;
      at(p, 1, 0).y -= m / 3.0;
      at(p, 2, 0).y -= m / 3.0;
      at(p, 1, 3).y += m / 3.0;
      at(p, 2, 3).y += m / 3.0;
      at(p, 0, 1).x -= sigma * m / 3.0;
      at(p, 0, 2).x -= sigma * m / 3.0;
      at(p, 3, 1).x += sigma * m / 3.0;
      at(p, 3, 2).x += sigma * m / 3.0;
      const double dx = sigma * m / 9.0;
      const double dy = m / 9.0;
      at(p, 1, 1) = {at(p, 1, 1).x - dx, at(p, 1, 1).y - dy};
      at(p, 2, 1) = {at(p, 2, 1).x + dx, at(p, 2, 1).y - dy};
      at(p, 1, 2) = {at(p, 1, 2).x - dx, at(p, 1, 2).y + dy};
      at(p, 2, 2) = {at(p, 2, 2).x + dx, at(p, 2, 2).y + dy};
      break;
    }
    case WarpStyle::Twist: {
      // Each inner point moves toward the next one, clockwise for a
      // positive bend and counter-clockwise for a negative one.
      const double a = std::fabs(m);
      if (m >= 0.0) {
        at(p, 1, 1).x += a;
        at(p, 2, 1).y += a;
        at(p, 2, 2).x -= a;
        at(p, 1, 2).y -= a;
      } else {
        at(p, 1, 1).y += a;
        at(p, 2, 1).x -= a;
        at(p, 2, 2).y -= a;
        at(p, 1, 2).x += a;
      }
      break;
    }
    case WarpStyle::None:
    case WarpStyle::Custom:
      break;
  }
}

Point scaled_about(Point q, Point centre, double factor) {
  return {centre.x + (q.x - centre.x) * factor, centre.y + (q.y - centre.y) * factor};
}

Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

// The top row scaled by 1 - f and the bottom row by 1 + f about their end
// points' midpoints; the rows between move by the blend of their column's
// top and bottom moves.
void edge_taper(double f, PatchPoints& p) {
  const Point top_mid = midpoint(at(p, 0, 0), at(p, 3, 0));
  const Point bottom_mid = midpoint(at(p, 0, 3), at(p, 3, 3));
  for (int i = 0; i < 4; ++i) {
    const Point top = at(p, i, 0);
    const Point bottom = at(p, i, 3);
    const Point new_top = scaled_about(top, top_mid, 1.0 - f);
    const Point new_bottom = scaled_about(bottom, bottom_mid, 1.0 + f);
    const Point move_top{new_top.x - top.x, new_top.y - top.y};
    const Point move_bottom{new_bottom.x - bottom.x, new_bottom.y - bottom.y};
    for (int j = 1; j <= 2; ++j) {
      const double t = j / 3.0;
      at(p, i, j).x += move_top.x + t * (move_bottom.x - move_top.x);
      at(p, i, j).y += move_top.y + t * (move_bottom.y - move_top.y);
    }
    at(p, i, 0) = new_top;
    at(p, i, 3) = new_bottom;
  }
}

// Column i scaled about the midpoint of its end points by 1 + g·(2i/3 - 1).
void line_scaling(double g, PatchPoints& p) {
  for (int i = 0; i < 4; ++i) {
    const Point mid = midpoint(at(p, i, 0), at(p, i, 3));
    const double factor = 1.0 + g * (2.0 * i / 3.0 - 1.0);
    for (int j = 0; j < 4; ++j) at(p, i, j) = scaled_about(at(p, i, j), mid, factor);
  }
}

// P(i, j) becomes P(j, i) with x and y exchanged.
void turn(PatchPoints& p) {
  const PatchPoints before = p;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const Point q = before[static_cast<std::size_t>(4 * i + j)];
      at(p, i, j) = {q.y, q.x};
    }
  }
}

}  // namespace

PatchPoints arc_grid(double bend, double aspect) {
  if (std::fabs(bend) < tiny_bend) return undistorted_patch();
  const double theta = std::fabs(bend) * std::numbers::pi;
  const double radius = 1.0 / (2.0 * std::sin(theta / 2.0));
  const double k = 4.0 / 3.0 * std::tan(theta / 4.0);
  const bool up = bend > 0.0;
  // Built in units of the width on both axes, so the arcs are circular on
  // the document; y is divided by the aspect at the end.
  const double centre_y =
      up ? aspect + radius * std::cos(theta / 2.0) : -radius * std::cos(theta / 2.0);
  const double sign = up ? -1.0 : 1.0;  // y of a point: centre_y + sign·r·cos φ
  PatchPoints p;
  for (int j = 0; j < 4; ++j) {
    const double r = up ? radius + aspect * (1.0 - j / 3.0) : radius + aspect * j / 3.0;
    const auto point_at = [&](double phi) {
      return Point{0.5 + r * std::sin(phi), centre_y + sign * r * std::cos(phi)};
    };
    const auto tangent_at = [&](double phi) { return Point{std::cos(phi), -sign * std::sin(phi)}; };
    const double half = theta / 2.0;
    const Point a = point_at(-half);
    const Point b = point_at(half);
    const Point ta = tangent_at(-half);
    const Point tb = tangent_at(half);
    const double handle = k * r;
    at(p, 0, j) = a;
    at(p, 1, j) = {a.x + handle * ta.x, a.y + handle * ta.y};
    at(p, 2, j) = {b.x - handle * tb.x, b.y - handle * tb.y};
    at(p, 3, j) = b;
  }
  for (Point& q : p) q.y /= aspect;
  return p;
}

std::optional<StyleWarp> StyleWarp::new_(WarpStyle style, bool vertical, const Bounds& bounds,
                                         double bend, double h_distort, double v_distort) {
  if (style == WarpStyle::None || style == WarpStyle::Custom) return std::nullopt;
  const auto [x0, y0, x1, y1] = bounds;
  if (!((x1 - x0) / 2.0 > 0.0) || !((y1 - y0) / 2.0 > 0.0)) return std::nullopt;  // NaN too
  const double m = fraction(bend);
  const double h = fraction(h_distort);
  const double v = fraction(v_distort);
  if (m == 0.0 && h == 0.0 && v == 0.0) return std::nullopt;

  const double width = x1 - x0;
  const double height = y1 - y0;
  // The vertical orientation is built in a frame turned by 90 degrees.
  const double aspect = vertical ? width / height : height / width;
  const double taper = vertical ? h : v;
  const double scaling = vertical ? v : h;

  PatchPoints p = undistorted_patch();
  apply_shape(style, m, aspect, p);
  if (taper != 0.0) edge_taper(taper, p);
  if (scaling != 0.0) line_scaling(scaling, p);
  if (vertical) turn(p);
  return StyleWarp{p, {x0, y0}, {width, height}};
}

Point StyleWarp::apply(Point q) const {
  const auto bu = bernstein((q.x - origin.x) / size.x);
  const auto bv = bernstein((q.y - origin.y) / size.y);
  double x = 0.0;
  double y = 0.0;
  for (std::size_t j = 0; j < 4; ++j) {
    for (std::size_t i = 0; i < 4; ++i) {
      const double w = bu[i] * bv[j];
      x += w * points[4 * j + i].x;
      y += w * points[4 * j + i].y;
    }
  }
  return {origin.x + size.x * x, origin.y + size.y * y};
}

BezierMesh StyleWarp::mesh() const {
  BezierMesh out{{0.0, 1.0}, {0.0, 1.0}, {}};
  out.points.reserve(16);
  for (const Point& q : points)
    out.points.push_back({origin.x + size.x * q.x, origin.y + size.y * q.y});
  return out;
}

}  // namespace marblewick_geom::warp
