// Shape limits and path flattening: one straight-segment test and one
// step-count formula, used by the estimate of validate_shape and by
// flatten_path alike.

#include "libs/vector/flatten.hpp"

#include "libs/base/num_cast.hpp"

#include <cmath>
#include <limits>

namespace marblewick_vector::flatten {

namespace {

using marblewick_doc::vector::Knot;
using marblewick_doc::vector::Subpath;

double distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The larger of two figures, a NaN ignored while the other is a number.
double max_ignoring_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}

bool within_coordinate_limit(double v) { return std::fabs(v) <= MAX_COORDINATE; }

bool knot_within_limits(const Knot& k) {
  for (const Point& p : {k.anchor, k.in_ctrl, k.out_ctrl}) {
    if (!within_coordinate_limit(p.x) || !within_coordinate_limit(p.y)) return false;
  }
  return true;
}

// Two points closer than this in both x and y are one point.
constexpr double SAME_POINT = 1e-12;

bool same_point(const Point& a, const Point& b) {
  return std::fabs(a.x - b.x) <= SAME_POINT && std::fabs(a.y - b.y) <= SAME_POINT;
}

// The cubic at t in Bernstein form, the terms added in this order.
Point bernstein(const Segment& s, double t) {
  const double u = 1.0 - t;
  const double b0 = u * u * u;
  const double b1 = 3.0 * u * u * t;
  const double b2 = 3.0 * u * t * t;
  const double b3 = t * t * t;
  return {((b0 * s[0].x + b1 * s[1].x) + b2 * s[2].x) + b3 * s[3].x,
          ((b0 * s[0].y + b1 * s[1].y) + b2 * s[2].y) + b3 * s[3].y};
}

// Appends a candidate point unless it repeats the last one; a repeated
// segment end marks the last point as a knot instead.
void push_candidate(Polyline& line, const Point& p, bool anchor) {
  if (!line.points.empty() && same_point(line.points.back(), p)) {
    if (anchor) line.anchor_flags.back() = true;
    return;
  }
  line.points.push_back(p);
  line.anchor_flags.push_back(anchor);
}

Polyline flatten_subpath(const Subpath& subpath, double tolerance, double scale) {
  Polyline line;
  line.closed = subpath.closed;
  if (subpath.knots.empty()) return line;
  push_candidate(line, subpath.knots.front().anchor, true);
  for (const Segment& segment : subpath.segments()) {
    if (is_straight(segment)) {
      push_candidate(line, segment[3], true);
      continue;
    }
    std::uint32_t n = curve_steps(segment, tolerance);
    if (scale < 1.0) {
      const auto scaled = marblewick_base::saturating_cast<std::uint32_t>(n * scale);
      n = scaled < 1 ? 1 : scaled;
    }
    for (std::uint32_t i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(n);
      push_candidate(line, bernstein(segment, t), i == n);
    }
  }
  if (line.closed && line.points.size() > 1 && same_point(line.points.front(), line.points.back())) {
    line.points.pop_back();
    line.anchor_flags.pop_back();
    line.anchor_flags.front() = true;
  }
  return line;
}

}  // namespace

bool is_straight(const Segment& s) {
  const Point& p0 = s[0];
  const Point& p3 = s[3];
  const double dx = p3.x - p0.x;
  const double dy = p3.y - p0.y;
  const double chord2 = dx * dx + dy * dy;
  if (chord2 < 1e-24) {
    return std::fabs(s[1].x - p0.x) < 1e-9 && std::fabs(s[1].y - p0.y) < 1e-9 &&
           std::fabs(s[2].x - p0.x) < 1e-9 && std::fabs(s[2].y - p0.y) < 1e-9;
  }
  const double chord = std::sqrt(chord2);
  for (const Point& c : {s[1], s[2]}) {
    const double vx = c.x - p0.x;
    const double vy = c.y - p0.y;
    const double off_chord = std::fabs(vx * dy - vy * dx) / chord;
    const double along = (vx * dx + vy * dy) / chord2;
    if (!(off_chord < 1e-9 && along >= -1e-9 && along <= 1.000000001)) return false;
  }
  return true;
}

double control_length(const Segment& s) {
  return distance(s[0], s[1]) + distance(s[1], s[2]) + distance(s[2], s[3]);
}

std::uint32_t curve_steps(const Segment& s, double tolerance) {
  double t = 0.001 * control_length(s);
  if (std::isnan(t) || t > tolerance) t = tolerance;
  // Written so that a NaN tolerance also ends at the floor.
  if (!(t >= 0.0001)) t = 0.0001;
  const double m1 = std::hypot(s[0].x - 2.0 * s[1].x + s[2].x, s[0].y - 2.0 * s[1].y + s[2].y);
  const double m2 = std::hypot(s[1].x - 2.0 * s[2].x + s[3].x, s[1].y - 2.0 * s[2].y + s[3].y);
  const double m = max_ignoring_nan(m1, m2);
  const double n = std::ceil(std::sqrt(0.75 * m / t));
  if (!std::isfinite(n)) return 1;
  if (n < 1.0) return 1;
  if (n > MAX_SEGMENT_STEPS) return MAX_SEGMENT_STEPS;
  return static_cast<std::uint32_t>(n);
}

std::expected<void, std::string_view> validate_shape(const Path& path,
                                                     const std::optional<ShapeStroke>& stroke) {
  using marblewick_base::saturating_add;

  std::uint64_t knots = 0;
  for (const Subpath& subpath : path.subpaths) {
    const auto sum = marblewick_base::checked_add<std::uint64_t>(knots, subpath.knots.size());
    if (!sum) return std::unexpected("too many path knots");
    knots = *sum;
  }
  if (knots > MAX_KNOTS || path.subpaths.size() > MAX_SUBPATHS) {
    return std::unexpected("shape path exceeds 4096 knots/subpaths");
  }

  std::uint64_t points = 0;
  double length = 0.0;
  for (const Subpath& subpath : path.subpaths) {
    for (const Knot& knot : subpath.knots) {
      if (!knot_within_limits(knot)) {
        return std::unexpected("shape coordinates must be finite and within ±1000000 px");
      }
    }
    points = saturating_add(points, 1);
    for (const Segment& segment : subpath.segments()) {
      const bool straight = is_straight(segment);
      points = saturating_add(points, straight ? 1 : curve_steps(segment, VALIDATE_TOLERANCE));
      length += control_length(segment);
    }
  }
  if (points > MAX_POINTS) return std::unexpected("shape tessellation exceeds 100000 points");

  if (!stroke) return {};
  if (auto valid = stroke->validate(); !valid) return valid;
  if (stroke->dashes.empty() || !(stroke->width > 0.0f)) return {};

  // Each repetition of the pattern cuts at most k pieces; the control
  // polygon is never shorter than the curve, and two partial repetitions
  // are allowed for.
  double pattern = 0.0;
  for (const float dash : stroke->dashes) pattern += dash;
  const auto k = static_cast<double>(stroke->dashes.size());
  const double estimate =
      static_cast<double>(points) + k * (length / (static_cast<double>(stroke->width) * pattern) + 2.0);
  if (!(estimate <= DASH_STEP_BUDGET)) {
    return std::unexpected("dash pattern is too dense for this path (100000 step budget)");
  }
  return {};
}

std::vector<Polyline> flatten_path(const Path& path, double tolerance) {
  using marblewick_base::saturating_add;

  std::uint64_t total = 0;
  for (const Subpath& subpath : path.subpaths) {
    total = saturating_add(total, 1);
    for (const Segment& segment : subpath.segments()) {
      total = saturating_add(total, is_straight(segment) ? 1 : curve_steps(segment, tolerance));
    }
  }
  const double scale = total > POINT_BUDGET
                           ? static_cast<double>(POINT_BUDGET) / static_cast<double>(total)
                           : 1.0;

  std::vector<Polyline> lines;
  lines.reserve(path.subpaths.size());
  for (const Subpath& subpath : path.subpaths) {
    lines.push_back(flatten_subpath(subpath, tolerance, scale));
  }
  return lines;
}

}  // namespace marblewick_vector::flatten
