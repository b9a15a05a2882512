#include "libs/vector/shapes.hpp"

#include "libs/vector/point_ops.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_vector::shapes {
namespace {

using namespace marblewick_vector::point_ops;
using marblewick_doc::vector::Knot;
using marblewick_doc::vector::Subpath;

constexpr double PI = std::numbers::pi;
// Anchors closer than this in both coordinates are one knot.
constexpr double SAME_ANCHOR = 1e-12;
// Edges this short or shorter have no direction to round along.
constexpr double SAME_POINT = 1e-9;
// Half-angles outside [MIN_HALF_ANGLE, MAX_HALF_ANGLE] are straight corners
// or reversals: nothing to round.
constexpr double MIN_HALF_ANGLE = 1e-6;
constexpr double MAX_HALF_ANGLE = 1.5707953267948966;  // pi/2 - 1e-6

Knot corner(Point p) { return {p, p, p, false}; }

// The one closed subpath every shape here is.
Path closed_path(std::vector<Knot> knots) {
  Path path;
  path.subpaths.push_back(Subpath{std::move(knots), true});
  return path;
}

bool same_anchor(Point a, Point b) {
  return std::abs(a.x - b.x) < SAME_ANCHOR && std::abs(a.y - b.y) < SAME_ANCHOR;
}

// unit(v) with the length taken as at least 1e-12.
Point unit_floored(Point v) { return v / std::max(length(v), 1e-12); }

Point unit(Point v) { return v / length(v); }

}  // namespace

Path live_path(const LiveShape& shape) {
  return std::visit(
      [](const auto& s) -> Path {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, LiveShape::Rect>) {
          return rounded_rect(s.radii, s.rect[0], s.rect[1], s.rect[2], s.rect[3]);
        } else if constexpr (std::is_same_v<T, LiveShape::Ellipse>) {
          return ellipse(s.rect[0], s.rect[1], s.rect[2], s.rect[3]);
        } else if constexpr (std::is_same_v<T, LiveShape::Polygon>) {
          return round_corners(
              polygon(s.sides, s.rect[0], s.rect[1], s.rect[2], s.rect[3], s.star_ratio),
              s.corner_radius);
        } else {
          return line(s.from[0], s.from[1], s.to[0], s.to[1], s.weight);
        }
      },
      shape.value);
}

Path rect(double x, double y, double width, double height) {
  return closed_path({corner({x, y}), corner({x + width, y}), corner({x + width, y + height}),
                      corner({x, y + height})});
}

Path rounded_rect(const std::array<double, 4>& radii, double x, double y, double width,
                  double height) {
  if (width < 0.0) x += width;
  if (height < 0.0) y += height;
  const double w = std::abs(width);
  const double h = std::abs(height);

  // Radii top-left, top-right, bottom-right, bottom-left; NaN fails `> 0`.
  std::array<double, 4> r{};
  for (std::size_t i = 0; i < 4; ++i) r[i] = radii[i] > 0.0 ? radii[i] : 0.0;
  // One factor for all corners, so that no edge is asked for more than it has.
  double s = 1.0;
  const std::array<std::pair<double, double>, 4> edges{{
      {w, r[0] + r[1]},  // top
      {h, r[1] + r[2]},  // right
      {w, r[2] + r[3]},  // bottom
      {h, r[3] + r[0]},  // left
  }};
  for (const auto& [edge, sum] : edges) {
    if (sum > 0.0 && sum > edge) s = std::min(s, edge / sum);
  }
  for (double& radius : r) radius *= s;
  if (!std::ranges::any_of(r, [](double radius) { return radius > 0.0; })) {
    return rect(x, y, w, h);
  }

  const double k = HANDLE_FACTOR;
  const auto [tl, tr, br, bl] = r;
  std::vector<Knot> knots;
  knots.reserve(8);
  // A knot of an arc's end with its one handle along the edge; the other
  // control stays on the anchor.
  const auto arc_in = [&](Point anchor, Point in) { knots.push_back({anchor, in, anchor, false}); };
  const auto arc_out = [&](Point anchor, Point out) {
    knots.push_back({anchor, anchor, out, false});
  };
  if (tl > 0.0) {
    arc_in({x + tl, y}, {x + tl - k * tl, y});
  } else {
    knots.push_back(corner({x, y}));
  }
  if (tr > 0.0) {
    arc_out({x + w - tr, y}, {x + w - tr + k * tr, y});
    arc_in({x + w, y + tr}, {x + w, y + tr - k * tr});
  } else {
    knots.push_back(corner({x + w, y}));
  }
  if (br > 0.0) {
    arc_out({x + w, y + h - br}, {x + w, y + h - br + k * br});
    arc_in({x + w - br, y + h}, {x + w - br + k * br, y + h});
  } else {
    knots.push_back(corner({x + w, y + h}));
  }
  if (bl > 0.0) {
    arc_out({x + bl, y + h}, {x + bl - k * bl, y + h});
    arc_in({x, y + h - bl}, {x, y + h - bl + k * bl});
  } else {
    knots.push_back(corner({x, y + h}));
  }
  if (tl > 0.0) arc_out({x, y + tl}, {x, y + tl - k * tl});

  // An edge used up by its two radii leaves two knots on one spot: one knot
  // that arrives along the first arc and leaves along the second.
  std::vector<Knot> merged;
  merged.reserve(knots.size());
  for (const Knot& knot : knots) {
    if (!merged.empty() && same_anchor(merged.back().anchor, knot.anchor)) {
      merged.back().out_ctrl = knot.out_ctrl;
    } else {
      merged.push_back(knot);
    }
  }
  if (merged.size() > 1 && same_anchor(merged.back().anchor, merged.front().anchor)) {
    merged.front().in_ctrl = merged.back().in_ctrl;
    merged.pop_back();
  }
  return closed_path(std::move(merged));
}

Path ellipse(double x, double y, double width, double height) {
  const double cx = x + width / 2.0;
  const double cy = y + height / 2.0;
  const double rx = width / 2.0;
  const double ry = height / 2.0;
  const double k = HANDLE_FACTOR;
  return closed_path({
      {{cx, cy - ry}, {cx - k * rx, cy - ry}, {cx + k * rx, cy - ry}, true},
      {{cx + rx, cy}, {cx + rx, cy - k * ry}, {cx + rx, cy + k * ry}, true},
      {{cx, cy + ry}, {cx + k * rx, cy + ry}, {cx - k * rx, cy + ry}, true},
      {{cx - rx, cy}, {cx - rx, cy + k * ry}, {cx - rx, cy - k * ry}, true},
  });
}

Path polygon(std::uint32_t sides, double x, double y, double width, double height,
             double star_ratio) {
  const std::uint32_t n = std::clamp(sides, MIN_SIDES, MAX_SIDES);
  const bool star = star_ratio > 0.0 && star_ratio < 1.0;
  const std::uint32_t m = star ? 2 * n : n;
  const double cx = x + width / 2.0;
  const double cy = y + height / 2.0;
  const double rx = width / 2.0;
  const double ry = height / 2.0;
  std::vector<Knot> knots;
  knots.reserve(m);
  for (std::uint32_t i = 0; i < m; ++i) {
    const double a = 2.0 * PI * i / m - PI / 2.0;
    const double v = star && i % 2 == 1 ? star_ratio : 1.0;
    knots.push_back(corner({cx + v * rx * std::cos(a), cy + v * ry * std::sin(a)}));
  }
  return closed_path(std::move(knots));
}

Path line(double x1, double y1, double x2, double y2, double weight) {
  const double l = std::hypot(x2 - x1, y2 - y1);
  const double w = (weight > 0.0 ? weight : 0.0) / 2.0;
  const Point n = l > 1e-12 ? Point{w * -(y2 - y1) / l, w * (x2 - x1) / l} : Point{0.0, w};
  const Point a{x1, y1};
  const Point b{x2, y2};
  return closed_path({corner(a + n), corner(b + n), corner(b - n), corner(a - n)});
}

std::optional<Fillet> fillet(Point previous, Point corner, Point next, double radius) {
  if (!(radius > 0.0)) return std::nullopt;
  const double lp = distance(corner, previous);
  const double ln = distance(corner, next);
  if (!(lp > SAME_POINT) || !(ln > SAME_POINT)) return std::nullopt;
  const Point u1 = unit(previous - corner);
  const Point u2 = unit(next - corner);
  const double a = std::acos(std::clamp(dot(u1, u2), -1.0, 1.0)) / 2.0;
  if (!(a >= MIN_HALF_ANGLE && a <= MAX_HALF_ANGLE)) return std::nullopt;
  const Point sum = u1 + u2;
  if (length(sum) < 1e-9) return std::nullopt;

  const double tan_a = std::tan(a);
  // The tangent points stop at the middle of the shorter edge, so that
  // neighbouring corners never overlap.
  const double bound = 0.5 * std::min(lp, ln) * tan_a;
  const double rho = std::isnan(bound) ? radius : std::min(radius, bound);
  const double d = rho / tan_a;
  const Point bisector = unit(sum);
  return Fillet{
      .center = corner + bisector * (rho / std::sin(a)),
      .start = corner + u1 * d,
      .end = corner + u2 * d,
      .bisector = bisector,
      .radius = rho,
      .half_angle = a,
  };
}

Path round_corners(const Path& path, double radius) {
  if (!(radius > 0.0)) return path;
  Path out = path;
  for (Subpath& sub : out.subpaths) {
    if (!sub.closed || sub.knots.size() <= 2) continue;
    const std::size_t n = sub.knots.size();
    std::vector<Knot> knots;
    knots.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      const Point p = sub.knots[(i + n - 1) % n].anchor;
      const Point c = sub.knots[i].anchor;
      const Point q = sub.knots[(i + 1) % n].anchor;
      const std::optional<Fillet> f = fillet(p, c, q, radius);
      if (!f) {
        knots.push_back(corner(c));
        continue;
      }
      // The arc's handle length for a turn of pi - 2a.
      const double turn = PI - 2.0 * f->half_angle;
      const double handle = f->radius * (4.0 / 3.0) * std::tan(turn / 4.0);
      knots.push_back({f->start, f->start, f->start + handle * unit_floored(c - f->start), false});
      knots.push_back({f->end, f->end + handle * unit_floored(c - f->end), f->end, false});
    }
    sub.knots = std::move(knots);
  }
  return out;
}

}  // namespace marblewick_vector::shapes
