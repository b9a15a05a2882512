#pragma once
// The outline pen: the font reader draws a glyph outline into it (move,
// line, quadratic, cubic, close) and it hands straight segments, mapped
// through its transform into the sink's space, to its sink. Curves are cut
// into a fixed number of pieces worked out once per curve from the second
// differences of the mapped control points. One pen per glyph; contours the
// outline leaves open are closed by the next move.

#include "libs/base/num_cast.hpp"
#include "libs/text/raster/line_sink.hpp"
#include "libs/text/raster/xform.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace marblewick_text::raster {

struct PenPoint {
  double x = 0.0;
  double y = 0.0;
};

// Pieces for a curve whose control polygon has a second difference of
// length `len`: ceil(sqrt(0.75·len / tolerance)), saturated, within 1..100.
inline std::uint32_t curve_pieces(double len, double tolerance) {
  const auto n = marblewick_base::saturating_cast<std::uint32_t>(
      std::ceil(std::sqrt(0.75 * len / tolerance)));
  return std::clamp<std::uint32_t>(n, 1, 100);
}

template <LineSink Sink>
class Pen {
 public:
  Pen(Sink& sink, const Xform& transform, double tolerance)
      : sink_(sink), xf_(transform), tolerance_(tolerance) {}

  void move_to(float x, float y) {
    if (differs(current_, start_)) send(current_, start_);
    start_ = current_ = map(x, y);
  }

  void line_to(float x, float y) {
    const PenPoint p = map(x, y);
    send(current_, p);
    current_ = p;
  }

  void quad_to(float cx, float cy, float x, float y) {
    const PenPoint p0 = current_, p1 = map(cx, cy), p2 = map(x, y);
    const std::uint32_t n = curve_pieces(second_difference(p0, p1, p2), tolerance_);
    for (std::uint32_t i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1.0 - t;
      const PenPoint p{u * u * p0.x + 2.0 * u * t * p1.x + t * t * p2.x,
                       u * u * p0.y + 2.0 * u * t * p1.y + t * t * p2.y};
      send(current_, p);
      current_ = p;
    }
  }

  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    const PenPoint p0 = current_, p1 = map(c1x, c1y), p2 = map(c2x, c2y), p3 = map(x, y);
    const std::uint32_t n = std::max(curve_pieces(second_difference(p0, p1, p2), tolerance_),
                                     curve_pieces(second_difference(p1, p2, p3), tolerance_));
    for (std::uint32_t i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1.0 - t;
      const double w0 = u * u * u, w1 = 3.0 * u * u * t, w2 = 3.0 * u * t * t, w3 = t * t * t;
      const PenPoint p{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                       w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
      send(current_, p);
      current_ = p;
    }
  }

  void close() {
    if (differs(current_, start_)) {
      send(current_, start_);
      current_ = start_;
    }
  }

  PenPoint start() const { return start_; }
  PenPoint current() const { return current_; }

 private:
  // A NaN coordinate always differs.
  static bool differs(PenPoint p, PenPoint q) { return !(p.x == q.x) || !(p.y == q.y); }

  static double second_difference(PenPoint p0, PenPoint p1, PenPoint p2) {
    return std::hypot(p0.x - 2.0 * p1.x + p2.x, p0.y - 2.0 * p1.y + p2.y);
  }

  PenPoint map(float x, float y) const {
    const double dx = x, dy = y;
    return {xf_.map_x(dx, dy), xf_.map_y(dx, dy)};
  }

  void send(PenPoint p, PenPoint q) { sink_.line(p.x, p.y, q.x, q.y); }

  Sink& sink_;
  Xform xf_;
  PenPoint start_;
  PenPoint current_;
  double tolerance_;
};

// The tolerance every drawing pass flattens with, in the sink's units.
inline constexpr double kPenTolerance = 0.03;

}  // namespace marblewick_text::raster
