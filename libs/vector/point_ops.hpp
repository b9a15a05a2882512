#pragma once
// Plain 2-D arithmetic on points for the vector modules' .cpp files: sums,
// scaling, dot products, lengths and cubic evaluation in Bernstein form.
// Bring the operators in with `using namespace marblewick_vector::point_ops;`.

#include "libs/doc/vector.hpp"
#include "libs/geom/point.hpp"

#include <cmath>

namespace marblewick_vector::point_ops {

using marblewick_doc::vector::Segment;
using marblewick_geom::Point;

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator-(Point a) { return {-a.x, -a.y}; }
inline Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
inline Point operator*(double k, Point a) { return {k * a.x, k * a.y}; }
inline Point operator/(Point a, double k) { return {a.x / k, a.y / k}; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double length(Point a) { return std::hypot(a.x, a.y); }
inline double distance(Point a, Point b) { return length(b - a); }
inline bool is_finite(Point a) { return std::isfinite(a.x) && std::isfinite(a.y); }

// The cubic's point at t: (1-t)^3 p0 + 3(1-t)^2 t c1 + 3(1-t) t^2 c2 + t^3 p3,
// summed in that order.
inline Point bezier_point(const Segment& s, double t) {
  const double u = 1.0 - t;
  const double b0 = u * u * u;
  const double b1 = 3.0 * u * u * t;
  const double b2 = 3.0 * u * t * t;
  const double b3 = t * t * t;
  return {b0 * s[0].x + b1 * s[1].x + b2 * s[2].x + b3 * s[3].x,
          b0 * s[0].y + b1 * s[1].y + b2 * s[2].y + b3 * s[3].y};
}

}  // namespace marblewick_vector::point_ops
