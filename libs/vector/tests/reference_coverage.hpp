#pragma once
// An exact coverage reference, independent of the rasterizer's cells: each
// pixel is cut into horizontal slabs at every edge end, every crossing of
// two edges and every crossing of an edge with the pixel's left and right
// sides, so that within a slab the edges keep their left-to-right order and
// each covered span's width inside the pixel is linear in y; the slab's
// area is then the trapezoid of its two end widths.

#include "libs/doc/vector.hpp"
#include "libs/geom/point.hpp"
#include "libs/geom/rect.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace marblewick_vector::testing {

using marblewick_doc::vector::FillRule;
using marblewick_doc::vector::PathOp;
using marblewick_geom::Point;
using marblewick_geom::Rect;

struct RefComponent {
  std::vector<std::vector<Point>> polygons;
  FillRule fill_rule = FillRule::NonZero;
  PathOp op = PathOp::Combine;
};

struct RefShape {
  std::vector<RefComponent> components;
  bool inverted = false;
};

namespace detail {

struct Side {
  Point a, b;  // a above b
  int winding;
  std::size_t component;
  double x_at(double y) const { return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y); }
};

inline std::vector<Side> sides(const RefShape& shape) {
  std::vector<Side> out;
  const auto clamp = [](double v) { return std::clamp(v, -1e15, 1e15); };
  for (std::size_t c = 0; c < shape.components.size(); ++c) {
    for (const auto& poly : shape.components[c].polygons) {
      if (poly.size() < 2) continue;
      for (std::size_t i = 0; i < poly.size(); ++i) {
        Point p = poly[i];
        Point q = poly[(i + 1) % poly.size()];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) {
          continue;
        }
        p = {clamp(p.x), clamp(p.y)};
        q = {clamp(q.x), clamp(q.y)};
        if (p.y == q.y) continue;
        if (p.y < q.y) out.push_back({p, q, 1, c});
        else out.push_back({q, p, -1, c});
      }
    }
  }
  return out;
}

inline bool covered(const RefShape& shape, const std::vector<int>& windings) {
  const auto inside = [&](std::size_t c) {
    return shape.components[c].fill_rule == FillRule::EvenOdd ? (windings[c] & 1) != 0
                                                                : windings[c] != 0;
  };
  bool bits = !shape.components.empty() && inside(0);
  for (std::size_t c = 1; c < shape.components.size(); ++c) {
    const bool in = inside(c);
    switch (shape.components[c].op) {
      case PathOp::Combine:
      case PathOp::Join: bits = bits || in; break;
      case PathOp::Subtract: bits = bits && !in; break;
      case PathOp::Intersect: bits = bits && in; break;
      case PathOp::Exclude: bits = bits != in; break;
    }
  }
  return bits != shape.inverted;
}

// Width of [xl, xr] inside [a, a + 1].
inline double clipped(double xl, double xr, double a) {
  return std::max(0.0, std::min(xr, a + 1.0) - std::max(xl, a));
}

inline double pixel_area(const RefShape& shape, const std::vector<Side>& all, double px, double py) {
  std::vector<Side> near;
  for (const Side& s : all) {
    if (s.a.y < py + 1.0 && s.b.y > py) near.push_back(s);
  }
  std::vector<double> ys{py, py + 1.0};
  const auto add_y = [&](double y) {
    if (y > py && y < py + 1.0) ys.push_back(y);
  };
  for (const Side& s : near) {
    add_y(s.a.y);
    add_y(s.b.y);
    for (const double x : {px, px + 1.0}) {
      const double dx = s.b.x - s.a.x;
      if (dx != 0.0) add_y(s.a.y + (x - s.a.x) * (s.b.y - s.a.y) / dx);
    }
  }
  for (std::size_t i = 0; i < near.size(); ++i) {
    for (std::size_t j = i + 1; j < near.size(); ++j) {
      const Side& s = near[i];
      const Side& t = near[j];
      // Solve x_s(y) = x_t(y) on the lines.
      const double ks = (s.b.x - s.a.x) / (s.b.y - s.a.y);
      const double kt = (t.b.x - t.a.x) / (t.b.y - t.a.y);
      if (ks == kt) continue;
      add_y((t.a.x - t.a.y * kt - (s.a.x - s.a.y * ks)) / (ks - kt));
    }
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  double area = 0.0;
  std::vector<int> windings(std::max<std::size_t>(1, shape.components.size()));
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const double ya = ys[k];
    const double yb = ys[k + 1];
    const double mid = (ya + yb) / 2.0;
    std::vector<const Side*> spanning;
    for (const Side& s : near) {
      if (s.a.y <= mid && mid <= s.b.y) spanning.push_back(&s);
    }
    std::sort(spanning.begin(), spanning.end(),
              [&](const Side* l, const Side* r) { return l->x_at(mid) < r->x_at(mid); });
    std::fill(windings.begin(), windings.end(), 0);
    const double inf = std::numeric_limits<double>::infinity();
    double la = -inf;
    double lb = -inf;
    bool state = shape.components.empty() ? shape.inverted : covered(shape, windings);
    for (std::size_t e = 0; e <= spanning.size(); ++e) {
      const double ra = e < spanning.size() ? spanning[e]->x_at(ya) : inf;
      const double rb = e < spanning.size() ? spanning[e]->x_at(yb) : inf;
      if (state) area += (clipped(la, ra, px) + clipped(lb, rb, px)) / 2.0 * (yb - ya);
      if (e == spanning.size()) break;
      windings[spanning[e]->component] += spanning[e]->winding;
      state = shape.components.empty() ? shape.inverted : covered(shape, windings);
      la = ra;
      lb = rb;
    }
  }
  return area;
}

}  // namespace detail

// Exact coverage over `rect`, row by row, with the rasterizer's output rule
// (below 1e-6 written as 0, above 1 as 1).
inline std::vector<float> reference_coverage(const RefShape& shape, const Rect& rect) {
  const std::vector<detail::Side> all = detail::sides(shape);
  std::vector<float> out;
  for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
    for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
      double a = detail::pixel_area(shape, all, x, y);
      if (a < 1e-6) a = 0.0;
      if (a > 1.0) a = 1.0;
      out.push_back(static_cast<float>(a));
    }
  }
  return out;
}

}  // namespace marblewick_vector::testing
