#include "libs/vector/trace.hpp"

#include "libs/base/panic.hpp"
#include "libs/vector/point_ops.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <map>

namespace marblewick_vector::trace {
namespace {

using namespace marblewick_vector::point_ops;
using marblewick_doc::vector::Knot;
using marblewick_doc::vector::PathOp;

// Directions of this length or less have no unit vector.
constexpr double ZERO_LENGTH = 1e-12;
// Contour points closer than this in both coordinates are one point.
constexpr double SAME_POINT = 1e-9;
// Arc-length window of the corner search on traced contours, px.
constexpr double TRACE_WINDOW = 1.5;
// Reparameterisation is worth trying only this close to the tolerance.
constexpr double NEWTON_RANGE = 16.0;
constexpr int NEWTON_PASSES = 6;

// The unit vector of v, or zero when v has no length to speak of.
Point unit(Point v) {
  const double l = length(v);
  if (!(l > ZERO_LENGTH)) return {0.0, 0.0};
  return v / l;
}

// A crossing of the 0.5 level on the edge between two pixel centres: 0
// toward (x + 1, y), 1 toward (x, y + 1). Ordered by y, then x, then
// orientation.
struct EdgeKey {
  std::int64_t y = 0;
  std::int64_t x = 0;
  std::uint8_t orientation = 0;

  friend auto operator<=>(const EdgeKey&, const EdgeKey&) = default;
};

// The mask with its outside: pixel values by relative position.
class MaskReader {
 public:
  MaskReader(std::span<const float> values, std::int64_t width, std::int64_t height,
             float outside)
      : values_(values),
        width_(width),
        height_(height),
        outside_(std::isfinite(outside) ? outside : 0.0f) {}

  double value(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return outside_;
    const float v = values_[static_cast<std::size_t>(y * width_ + x)];
    return std::isfinite(v) ? v : 0.0;
  }

 private:
  std::span<const float> values_;
  std::int64_t width_;
  std::int64_t height_;
  double outside_;
};

// Where the level 0.5 crosses the edge, in document pixels.
Point edge_point(const MaskReader& mask, EdgeKey key, const Rect& rect) {
  const double u = mask.value(key.x, key.y);
  const double a = key.orientation == 0 ? mask.value(key.x + 1, key.y)
                                        : mask.value(key.x, key.y + 1);
  double f = std::abs(a - u) > 1e-9 ? (0.5 - u) / (a - u) : 0.5;
  f = std::isnan(f) ? 0.5 : std::clamp(f, 0.0, 1.0);
  const double cx = static_cast<double>(key.x) + 0.5;
  const double cy = static_cast<double>(key.y) + 0.5;
  return key.orientation == 0 ? Point{cx + f + rect.x0, cy + rect.y0}
                              : Point{cx + rect.x0, cy + f + rect.y0};
}

// The directed boundary pieces of every cell of four pixel centres,
// including the ring of cells reaching one pixel outside: inside on the
// left of each piece.
std::map<EdgeKey, EdgeKey> boundary_pieces(const MaskReader& mask, std::int64_t width,
                                           std::int64_t height) {
  std::map<EdgeKey, EdgeKey> pieces;
  for (std::int64_t i = -1; i <= height - 1; ++i) {
    for (std::int64_t j = 0; j <= width; ++j) {
      const double tl = mask.value(j - 1, i), tr = mask.value(j, i);
      const double br = mask.value(j, i + 1), bl = mask.value(j - 1, i + 1);
      const int cell = (tl >= 0.5 ? 1 : 0) | (tr >= 0.5 ? 2 : 0) | (br >= 0.5 ? 4 : 0) |
                       (bl >= 0.5 ? 8 : 0);
      if (cell == 0 || cell == 15) continue;
      const EdgeKey top{i, j - 1, 0}, bottom{i + 1, j - 1, 0};
      const EdgeKey left{i, j - 1, 1}, right{i, j, 1};
      const auto piece = [&](EdgeKey from, EdgeKey to) { pieces.emplace(from, to); };
      // Saddles join when the cell's mean is inside.
      const bool joined = (tl + tr + br + bl) / 4.0 >= 0.5;
      switch (cell) {
        case 1: piece(left, top); break;
        case 2: piece(top, right); break;
        case 3: piece(left, right); break;
        case 4: piece(right, bottom); break;
        case 5:
          if (joined) {
            piece(left, bottom);
            piece(right, top);
          } else {
            piece(left, top);
            piece(right, bottom);
          }
          break;
        case 6: piece(top, bottom); break;
        case 7: piece(left, bottom); break;
        case 8: piece(bottom, left); break;
        case 9: piece(bottom, top); break;
        case 10:
          if (joined) {
            piece(top, left);
            piece(bottom, right);
          } else {
            piece(top, right);
            piece(bottom, left);
          }
          break;
        case 11: piece(bottom, right); break;
        case 12: piece(right, left); break;
        case 13: piece(right, top); break;
        case 14: piece(top, left); break;
        default: break;
      }
    }
  }
  return pieces;
}

// The chord-length parameters of a run, 0..1.
std::vector<double> chord_parameters(std::span<const Point> points) {
  std::vector<double> u(points.size(), 0.0);
  for (std::size_t i = 1; i < points.size(); ++i) {
    u[i] = u[i - 1] + distance(points[i - 1], points[i]);
  }
  const double total = u.back();
  if (total > 0.0) {
    for (double& v : u) v /= total;
  }
  return u;
}

// First and second derivatives of the cubic at t.
Point bezier_d1(const Segment& s, double t) {
  const double u = 1.0 - t;
  return 3.0 * u * u * (s[1] - s[0]) + 6.0 * u * t * (s[2] - s[1]) + 3.0 * t * t * (s[3] - s[2]);
}
Point bezier_d2(const Segment& s, double t) {
  const double u = 1.0 - t;
  return 6.0 * u * (s[2] - 2.0 * s[1] + s[0]) + 6.0 * t * (s[3] - 2.0 * s[2] + s[1]);
}

// One Newton step per parameter toward the nearest point of the cubic.
void reparameterise(std::span<const Point> points, const Segment& s, std::vector<double>& u) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point diff = bezier_point(s, u[i]) - points[i];
    const Point d1 = bezier_d1(s, u[i]);
    const Point d2 = bezier_d2(s, u[i]);
    const double den = dot(d1, d1) + dot(diff, d2);
    if (!(std::abs(den) >= 1e-12)) continue;
    const double next = u[i] - dot(diff, d1) / den;
    if (std::isnan(next)) continue;
    u[i] = std::clamp(next, 0.0, 1.0);
  }
}

// Distance from p to the segment a-b (the projection clamped to it).
double distance_to_segment(Point p, Point a, Point b) {
  const Point d = b - a;
  const double dd = dot(d, d);
  if (dd <= 1e-18) return distance(p, a);
  const double s = std::clamp(dot(p - a, d) / dd, 0.0, 1.0);
  return distance(p, a + d * s);
}

bool all_finite(std::span<const Point> points) {
  return std::ranges::all_of(points, [](Point p) { return is_finite(p); });
}

// One knot per segment of a closed chain: anchor at the segment's start,
// in-control from the segment before (cyclically).
Subpath closed_knots(const std::vector<Segment>& segments, const std::vector<bool>& starts_run) {
  Subpath sub;
  sub.closed = true;
  const std::size_t n = segments.size();
  sub.knots.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Segment& previous = segments[(i + n - 1) % n];
    sub.knots.push_back({segments[i][0], previous[2], segments[i][1], !starts_run[i]});
  }
  return sub;
}

// The points thinned for fitting: every k-th point and the last, unusable
// ones dropped, none closer than `spacing` to the one kept before it.
std::vector<Point> thin(std::span<const Point> points, double spacing) {
  std::vector<Point> kept;
  const std::size_t n = points.size();
  const std::size_t step = (n + MAX_TRACE_POINTS - 1) / MAX_TRACE_POINTS;
  const auto usable = [](Point p) {
    return is_finite(p) && std::abs(p.x) < 1e9 && std::abs(p.y) < 1e9;
  };
  const auto take = [&](std::size_t i) {
    const Point p = points[i];
    if (!usable(p)) return;
    if (!kept.empty() && distance(kept.back(), p) < spacing) {
      // The stroke must still end where the pointer left it.
      if (i == n - 1 && kept.size() > 1) kept.back() = p;
      return;
    }
    kept.push_back(p);
  };
  for (std::size_t i = 0; i < n; i += step) take(i);
  if ((n - 1) % step != 0) take(n - 1);
  return kept;
}

}  // namespace

std::vector<std::vector<Point>> contours(std::span<const float> values, const Rect& rect,
                                         float outside) {
  std::vector<std::vector<Point>> out;
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return out;
  const std::int64_t width = std::int64_t{rect.x1} - rect.x0;
  const std::int64_t height = std::int64_t{rect.y1} - rect.y0;
  if (values.size() < static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)) {
    return out;
  }
  const MaskReader mask(values, width, height, outside);
  std::map<EdgeKey, EdgeKey> pieces = boundary_pieces(mask, width, height);

  // The smallest key left starts the next contour: keys in sorted order,
  // skipping those already followed.
  while (!pieces.empty()) {
    const EdgeKey start = pieces.begin()->first;
    std::vector<Point> contour;
    EdgeKey current = start;
    for (;;) {
      const auto it = pieces.find(current);
      if (it == pieces.end()) break;
      const EdgeKey next = it->second;
      pieces.erase(it);
      const Point p = edge_point(mask, current, rect);
      if (contour.empty() || std::abs(p.x - contour.back().x) >= SAME_POINT ||
          std::abs(p.y - contour.back().y) >= SAME_POINT) {
        contour.push_back(p);
      }
      current = next;
      if (current == start) break;
    }
    if (contour.size() >= 3) out.push_back(std::move(contour));
  }
  return out;
}

Path trace_mask(std::span<const float> values, const Rect& rect, float outside,
                double tolerance) {
  // Half the tolerance, at least 0.05 px (a NaN tolerance takes the floor).
  const double t = tolerance / 2.0 > 0.05 ? tolerance / 2.0 : 0.05;
  Path path;
  for (const auto& contour : contours(values, rect, outside)) {
    Subpath sub = fit_closed(contour, t, TRACE_WINDOW);
    sub.op = path.subpaths.empty() ? PathOp::Combine : PathOp::Exclude;
    path.subpaths.push_back(std::move(sub));
  }
  return path;
}

Point walk(std::span<const Point> points, std::size_t start, Direction direction, bool closed,
           double distance_to_go) {
  const std::size_t n = points.size();
  if (n == 0) return {};
  start = std::min(start, n - 1);
  if (!std::isfinite(distance_to_go) || !(distance_to_go > 0.0)) return points[start];
  const bool forward = direction == Direction::Forward;
  const std::size_t steps = std::min(n, MAX_WALK_STEPS);
  std::size_t current = start;
  double covered = 0.0;
  for (std::size_t step = 0; step < steps; ++step) {
    std::size_t next;
    if (forward) {
      if (current + 1 < n) {
        next = current + 1;
      } else if (closed) {
        next = 0;
      } else {
        break;
      }
    } else {
      if (current > 0) {
        next = current - 1;
      } else if (closed) {
        next = n - 1;
      } else {
        break;
      }
    }
    const double len = distance(points[current], points[next]);
    if (!std::isfinite(len)) break;
    if (covered + len >= distance_to_go) {
      const double f = (distance_to_go - covered) / std::max(len, ZERO_LENGTH);
      return points[current] + (points[next] - points[current]) * f;
    }
    covered += len;
    current = next;
  }
  return points[current];
}

std::vector<std::size_t> corners(std::span<const Point> points, bool closed, double window) {
  std::vector<std::size_t> out;
  const std::size_t n = points.size();
  if (n < 3 || !std::isfinite(window) || !all_finite(points)) return out;

  // Sharpness: 1 straight, 0 a right angle, -1 a reversal.
  std::vector<double> sharpness(n, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i == n - 1)) continue;
    const Point back = walk(points, i, Direction::Backward, closed, window);
    const Point ahead = walk(points, i, Direction::Forward, closed, window);
    sharpness[i] = dot(unit(points[i] - back), unit(ahead - points[i]));
  }

  const std::size_t steps_per_scan = std::min(n, MAX_WALK_STEPS);
  std::size_t budget = std::max<std::size_t>(1024, 64 * n);
  bool budget_spent = false;
  // Whether the scan from candidate i finds a point that beats it (strictly
  // sharper ahead, as sharp or sharper behind). A scan stopped by the budget
  // rejects nothing.
  const auto beaten = [&](std::size_t i, bool forward) {
    std::size_t current = i;
    double covered = 0.0;
    for (std::size_t step = 0; step < steps_per_scan; ++step) {
      if (budget == 0) {
        budget_spent = true;
        return false;
      }
      --budget;
      std::size_t next;
      if (forward) {
        if (current + 1 < n) {
          next = current + 1;
        } else if (closed) {
          next = 0;
        } else {
          return false;
        }
      } else {
        if (current > 0) {
          next = current - 1;
        } else if (closed) {
          next = n - 1;
        } else {
          return false;
        }
      }
      const double len = distance(points[current], points[next]);
      if (!std::isfinite(len) || next == i) return false;
      if (forward ? sharpness[next] < sharpness[i] : sharpness[next] <= sharpness[i]) return true;
      covered += len;
      if (covered >= window) return false;
      current = next;
    }
    return false;
  };

  for (std::size_t i = 0; i < n && !budget_spent; ++i) {
    if (!(sharpness[i] < 0.5000000000000001)) continue;
    if (beaten(i, true)) continue;
    if (!budget_spent && beaten(i, false)) continue;
    out.push_back(i);
  }
  return out;
}

Segment generate(std::span<const Point> points, std::span<const double> parameters,
                 Point start_tangent, Point end_tangent) {
  if (points.empty() || parameters.size() < points.size()) {
    MW_PANIC("trace::generate needs at least one point and one parameter per point");
  }
  const Point p0 = points.front();
  const Point pn = points.back();
  double c11 = 0.0, c12 = 0.0, c22 = 0.0, x1 = 0.0, x2 = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double u = parameters[i];
    const double v = 1.0 - u;
    const double b0 = v * v * v, b1 = 3.0 * u * v * v, b2 = 3.0 * u * u * v, b3 = u * u * u;
    const Point a1 = start_tangent * b1;
    const Point a2 = end_tangent * b2;
    const Point r = points[i] - (p0 * (b0 + b1) + pn * (b2 + b3));
    c11 += dot(a1, a1);
    c12 += dot(a1, a2);
    c22 += dot(a2, a2);
    x1 += dot(a1, r);
    x2 += dot(a2, r);
  }
  const double det = c11 * c22 - c12 * c12;
  double alpha_l = 0.0, alpha_r = 0.0;
  if (std::abs(det) > 1e-12) {
    alpha_l = (x1 * c22 - x2 * c12) / det;
    alpha_r = (c11 * x2 - c12 * x1) / det;
  }
  // Handles too short (or pointing backwards) fall back to a third of the
  // chord.
  const double chord = distance(p0, pn);
  if (alpha_l < 1e-6 * chord || alpha_r < 1e-6 * chord) {
    alpha_l = chord / 3.0;
    alpha_r = chord / 3.0;
  }
  return {p0, p0 + start_tangent * alpha_l, pn + end_tangent * alpha_r, pn};
}

FitError max_error(std::span<const Point> points, const Segment& segment,
                   std::span<const double> parameters) {
  const std::size_t n = points.size();
  FitError worst{n / 2, 0.0};
  if (n < 3) return worst;
  if (parameters.size() < n) MW_PANIC("trace::max_error needs one parameter per point");
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Point d = bezier_point(segment, parameters[i]) - points[i];
    const double e = dot(d, d);
    if (e >= worst.squared_distance) worst = {i, e};
  }
  return worst;
}

void fit_cubic(std::span<const Point> points, std::vector<Segment>& out, unsigned depth,
               Point start_tangent, Point end_tangent, double squared_tolerance) {
  const std::size_t n = points.size();
  if (n < 2) return;
  const Point p0 = points.front();
  const Point pn = points.back();
  if (n == 2 || depth >= MAX_FIT_DEPTH) {
    const double d = distance(p0, pn);
    out.push_back({p0, p0 + start_tangent * d / 3.0, pn + end_tangent * d / 3.0, pn});
    return;
  }

  std::vector<double> u = chord_parameters(points);
  Segment segment = generate(points, u, start_tangent, end_tangent);
  FitError error = max_error(points, segment, u);
  if (error.squared_distance < squared_tolerance) {
    out.push_back(segment);
    return;
  }
  if (error.squared_distance < NEWTON_RANGE * squared_tolerance) {
    for (int pass = 0; pass < NEWTON_PASSES; ++pass) {
      reparameterise(points, segment, u);
      segment = generate(points, u, start_tangent, end_tangent);
      error = max_error(points, segment, u);
      if (error.squared_distance < squared_tolerance) {
        out.push_back(segment);
        return;
      }
    }
  }

  // Split at the worst point, both halves meeting along one tangent.
  const std::size_t k = std::clamp<std::size_t>(error.index, 1, n - 2);
  Point centre = unit(points[k - 1] - points[k + 1]);
  if (centre == Point{0.0, 0.0}) centre = unit(points[k - 1] - points[k]);
  fit_cubic(points.first(k + 1), out, depth + 1, start_tangent, centre, squared_tolerance);
  fit_cubic(points.subspan(k), out, depth + 1, -centre, end_tangent, squared_tolerance);
}

Subpath fit_closed(std::span<const Point> points, double tolerance, double window) {
  const std::size_t n = points.size();
  if (n < 3 || !all_finite(points)) return Subpath{{}, true};
  const double squared_tolerance = tolerance * tolerance;
  const std::vector<std::size_t> found = corners(points, true, window);

  std::vector<Segment> segments;
  std::vector<bool> starts_run;
  if (found.empty()) {
    std::vector<Point> loop(points.begin(), points.end());
    loop.push_back(points[0]);
    const Point t1 = unit(points[1] - points[n - 1]);
    fit_cubic(loop, segments, 0, t1, -t1, squared_tolerance);
    starts_run.assign(segments.size(), false);
  } else {
    std::vector<Point> run;
    for (std::size_t c = 0; c < found.size(); ++c) {
      const std::size_t from = found[c];
      const std::size_t to = found[(c + 1) % found.size()];
      // From one corner to the next, both included, around the end; a
      // single corner runs all the way round to itself.
      run.clear();
      std::size_t i = from;
      do {
        run.push_back(points[i]);
        i = (i + 1) % n;
      } while (i != to);
      run.push_back(points[to]);
      const std::size_t m = run.size();
      const std::size_t before = segments.size();
      fit_cubic(run, segments, 0, unit(run[1] - run[0]), unit(run[m - 2] - run[m - 1]),
                squared_tolerance);
      starts_run.resize(segments.size(), false);
      if (segments.size() > before) starts_run[before] = true;
    }
  }
  return closed_knots(segments, starts_run);
}

std::optional<Subpath> fit_trace(std::span<const Point> points, bool closed, double tolerance) {
  const double t = std::isfinite(tolerance) ? std::clamp(tolerance, 0.1, 100.0) : 2.0;
  const double window = std::max(2.0 * t, 1.5);
  const double spacing = std::min(0.25 * t, 0.5);
  if (points.empty()) return std::nullopt;
  std::vector<Point> kept = thin(points, spacing);

  if (closed) {
    if (kept.size() < 3) return std::nullopt;
    while (kept.size() > 3 && distance(kept.back(), kept.front()) < spacing) kept.pop_back();
    return fit_closed(kept, t, window);
  }

  if (kept.size() < 2) return std::nullopt;
  std::vector<std::size_t> bounds{0};
  for (std::size_t c : corners(kept, false, window)) {
    if (c != bounds.back()) bounds.push_back(c);
  }
  if (kept.size() - 1 != bounds.back()) bounds.push_back(kept.size() - 1);

  const double squared_tolerance = t * t;
  std::vector<Segment> segments;
  std::vector<bool> starts_run;
  for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
    const std::span<const Point> run =
        std::span<const Point>(kept).subspan(bounds[b], bounds[b + 1] - bounds[b] + 1);
    if (run.size() < 2) continue;
    const Point a = run.front();
    const Point z = run.back();
    const Point d = z - a;
    const std::size_t before = segments.size();
    const bool straight = std::ranges::all_of(
        run, [&](Point p) { return distance_to_segment(p, a, z) <= t; });
    if (straight) {
      segments.push_back({a, a + d / 3.0, z - d / 3.0, z});
    } else {
      const double g = std::clamp(length(d) / 3.0, window, 2.0 * window);
      const Point t1 = unit(walk(run, 0, Direction::Forward, false, g) - a);
      const Point t2 = unit(walk(run, run.size() - 1, Direction::Backward, false, g) - z);
      fit_cubic(run, segments, 0, t1, t2, squared_tolerance);
    }
    starts_run.resize(segments.size(), false);
    if (segments.size() > before) starts_run[before] = true;
  }
  if (segments.empty()) return std::nullopt;

  Subpath sub;
  sub.closed = false;
  sub.knots.reserve(segments.size() + 1);
  sub.knots.push_back({segments[0][0], segments[0][0], segments[0][1], false});
  for (std::size_t i = 1; i < segments.size(); ++i) {
    sub.knots.push_back({segments[i][0], segments[i - 1][2], segments[i][1], !starts_run[i]});
  }
  const Segment& last = segments.back();
  sub.knots.push_back({last[3], last[2], last[3], false});
  return sub;
}

}  // namespace marblewick_vector::trace
