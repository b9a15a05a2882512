#include "libs/vector/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <utility>

namespace marblewick_vector::stroke {

namespace {

using flatten::Polyline;

constexpr double PI = std::numbers::pi;
constexpr double TAU = 2.0 * std::numbers::pi;
// Lengths at or below this count as zero.
constexpr double ZERO_LENGTH = 1e-12;
// Points closer than this are one point.
constexpr double SAME_POINT = 1e-9;
// Along a flattened curve the band runs on through turns up to 25 degrees.
constexpr double CURVE_CONTINUE_COS = 0.9063077870366499;
// At an anchor it runs on only when the line is straight to this cosine.
constexpr double ANCHOR_CONTINUE_COS = 0.999999999999;

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(double k, Point a) { return {k * a.x, k * a.y}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double length(Point a) { return std::hypot(a.x, a.y); }

// The unit vector of v; the zero vector when v has no length.
Point unit(Point v) {
  const double l = length(v);
  if (!(l > 0.0)) return {0.0, 0.0};
  return {v.x / l, v.y / l};
}

// The right-hand normal (d.y, -d.x) scaled to `h`: the offset of the left side.
Point offset_of(Point d, double h) {
  const double l = length(d);
  if (!(l > 0.0)) return {0.0, 0.0};
  return {h * d.y / l, -h * d.x / l};
}

std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > UNLIMITED - b ? UNLIMITED : a + b;
}
std::size_t saturating_mul(std::size_t a, std::size_t b) {
  if (a == 0 || b == 0) return 0;
  return a > UNLIMITED / b ? UNLIMITED : a * b;
}

// The angle between neighbouring points of a circle of radius r drawn
// within tolerance t.
double angle_step(double r, double t) {
  if (t >= r) return PI / 2.0;
  const double step = 2.0 * std::acos(std::clamp(1.0 - t / r, -1.0, 1.0));
  if (std::isnan(step)) return PI / 2.0;  // a NaN tolerance draws coarse
  return std::clamp(step, 0.01, PI / 2.0);
}

// ceil(x) as a count; x is finite and not negative here.
std::size_t ceil_count(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 1e18) return UNLIMITED;
  return static_cast<std::size_t>(std::ceil(x));
}

// One line to stroke: a polyline of the path, or a piece cut by dashes.
struct Line {
  std::span<const Point> points;
  const std::vector<bool>* flags = nullptr;  // a point beyond them is an anchor
  bool closed = false;

  bool anchor(std::size_t i) const { return i >= flags->size() || (*flags)[i]; }
};

// A dash piece being built.
struct Piece {
  std::vector<Point> points;
  std::vector<bool> flags;
  bool closed = false;

  void push(Point p, bool flag) {
    points.push_back(p);
    flags.push_back(flag);
  }
};

bool all_finite(const Polyline& line) {
  return std::all_of(line.points.begin(), line.points.end(),
                     [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Cuts polylines into dash pieces. Holds the step budget of one call.
class Dasher {
 public:
  explicit Dasher(std::vector<double> pattern) : pattern_(std::move(pattern)) {
    if (pattern_.size() % 2 == 1) {
      const std::size_t n = pattern_.size();
      for (std::size_t i = 0; i < n; ++i) pattern_.push_back(pattern_[i]);
    }
    for (double d : pattern_) total_ += d;
  }

  void cut(const Polyline& line, double offset, std::vector<Piece>& out) {
    if (!std::isfinite(total_) || !(total_ > 1e-9) || line.points.size() < 2) return;
    // The walk: the points, and the first again for a closed line.
    const std::size_t n = line.points.size();
    const std::size_t walk = line.closed ? n + 1 : n;
    const auto point = [&](std::size_t i) { return line.points[i % n]; };
    const auto flag = [&](std::size_t i) {
      const std::size_t j = i % n;
      return j >= line.anchor_flags.size() || line.anchor_flags[j];
    };

    const std::size_t first_stored = out.size();
    std::optional<Piece> open;
    const auto store = [&] {
      if (open && open->points.size() >= 2) out.push_back(std::move(*open));
      open.reset();
    };

    // Phase: where the first point lies in the pattern.
    std::size_t index = 0;
    double remaining = pattern_[0];
    double r = std::fmod(offset, total_);
    if (r < 0.0) r += total_;
    while (r > 0.0) {
      if (r >= remaining) {
        r -= remaining;
        index = (index + 1) % pattern_.size();
        remaining = pattern_[index];
      } else {
        remaining -= r;
        break;
      }
    }
    if (index % 2 == 0) {
      open.emplace();
      open->push(point(0), true);
    }

    Point current = point(0);
    // Gives every point from `next` on to the open piece (or a new one
    // starting at the current position) and ends the polyline's dashing.
    const auto finish_solid = [&](std::size_t next) {
      if (!open) {
        open.emplace();
        open->push(current, true);
      }
      for (std::size_t i = next; i < walk; ++i) open->push(point(i), flag(i));
    };

    bool solid = false;
    for (std::size_t j = 0; j + 1 < walk && !solid; ++j) {
      const Point p = point(j);
      const Point q = point(j + 1);
      const double len = length(q - p);
      if (!(len > ZERO_LENGTH)) continue;
      double t = 0.0;
      while (true) {
        const double step = std::min(remaining, len - t);
        const double tn = t + step;
        if (steps_ >= DASH_STEP_BUDGET || (step > 0.0 && tn == t)) {
          finish_solid(j + 1);
          solid = true;
          break;
        }
        ++steps_;
        const bool at_end = len - tn <= ZERO_LENGTH;
        const Point end = at_end ? q : p + (tn / len) * (q - p);
        if (open) open->push(end, at_end ? flag(j + 1) : true);
        current = end;
        remaining -= step;
        t = tn;
        if (remaining <= ZERO_LENGTH) {
          index = (index + 1) % pattern_.size();
          remaining = pattern_[index];
          if (index % 2 == 1) {
            if (open) out.push_back(std::move(*open));
            open.reset();
          } else {
            open.emplace();
            open->push(end, true);
          }
        }
        if (at_end) break;
      }
    }
    store();

    // A closed line whose dashes meet at its first point closes again.
    if (!line.closed || out.size() <= first_stored) return;
    Piece& first = out[first_stored];
    const Piece& last = out.back();
    const Point start = line.points.front();
    if (!(first.points.front() == start) || !(last.points.back() == start)) return;
    if (out.size() - first_stored == 1) {
      first.closed = true;
      return;
    }
    Piece merged = std::move(out.back());
    out.pop_back();
    Piece& head = out[first_stored];
    merged.points.insert(merged.points.end(), head.points.begin() + 1, head.points.end());
    merged.flags.insert(merged.flags.end(), head.flags.begin() + 1, head.flags.end());
    head = std::move(merged);
  }

 private:
  std::vector<double> pattern_;
  double total_ = 0.0;
  std::size_t steps_ = 0;
};

bool usable_pattern(const StrokeGeometry& stroke) {
  if (stroke.dashes.size() > 32 || !std::isfinite(stroke.dash_offset)) return false;
  return std::all_of(stroke.dashes.begin(), stroke.dashes.end(),
                     [](double d) { return std::isfinite(d) && !(d < 0.0); });
}

// Strokes the prepared lines into `out`.
class Outliner {
 public:
  Outliner(const StrokeGeometry& stroke, double tolerance, double miter_limit, std::size_t limit,
           std::vector<Polygon>& out)
      : stroke_(stroke),
        h_(stroke.width / 2.0),
        tolerance_(tolerance),
        miter_limit_(miter_limit),
        limit_(limit),
        step_(angle_step(stroke.width / 2.0, tolerance)),
        out_(out) {}

  void line(const Line& line) {
    // Clean-up: points within SAME_POINT of the last kept one go.
    points_.clear();
    anchors_.clear();
    for (std::size_t i = 0; i < line.points.size(); ++i) {
      const Point p = line.points[i];
      if (!points_.empty() && length(p - points_.back()) < SAME_POINT) continue;
      points_.push_back(p);
      anchors_.push_back(line.anchor(i));
    }
    if (line.closed && points_.size() >= 2 &&
        length(points_.back() - points_.front()) < SAME_POINT) {
      points_.pop_back();
      anchors_.pop_back();
    }
    const bool closed = line.closed && points_.size() >= 3;
    if (points_.empty()) return;
    if (points_.size() == 1) {
      draw_dot(points_[0]);
      return;
    }
    band(closed);
    if (!closed) {
      const std::size_t n = points_.size();
      cap_piece(stroke_.cap, limit_, out_, points_[0], unit(points_[0] - points_[1]), h_,
                tolerance_);
      cap_piece(stroke_.cap, limit_, out_, points_[n - 1], unit(points_[n - 1] - points_[n - 2]),
                h_, tolerance_);
    }
  }

 private:
  void draw_dot(Point p) {
    switch (stroke_.cap) {
      case LineCap::Butt:
        return;
      case LineCap::Round:
        emit(out_, circle(limit_, p.x, p.y, h_, tolerance_));
        return;
      case LineCap::Square:
        emit(out_, {{p.x - h_, p.y - h_},
                    {p.x + h_, p.y - h_},
                    {p.x + h_, p.y + h_},
                    {p.x - h_, p.y + h_}});
        return;
    }
  }

  void band(bool closed) {
    const std::size_t n = points_.size();
    const std::size_t segments = closed ? n : n - 1;
    const auto from = [&](std::size_t s) { return points_[s]; };  // segment s, from 0
    const auto to = [&](std::size_t s) { return points_[(s + 1) % n]; };
    std::vector<Point> left;
    std::vector<Point> right;
    for (std::size_t s = 0; s < segments; ++s) {
      const Point d = to(s) - from(s);
      const Point o1 = offset_of(d, h_);
      if (left.empty()) {
        left.push_back(from(s) + o1);
        right.push_back(from(s) - o1);
      }
      const std::size_t vi = (s + 1) % n;
      const Point v = points_[vi];
      const bool last = s + 1 == segments;
      if (!last) {
        const Point e = to(s + 1) - from(s + 1);
        const double c = dot(unit(d), unit(e));
        bool go_on;
        if (anchors_[vi]) {
          go_on = c > ANCHOR_CONTINUE_COS;
        } else {
          const double shorter = std::min(length(d), length(e));
          go_on = c >= CURVE_CONTINUE_COS &&
                  shorter / 2.0 > h_ * std::sqrt(std::max((1.0 - c) / (1.0 + c), 0.0));
        }
        if (go_on) {
          const Point o2 = offset_of(e, h_);
          const Point m = (h_ / std::sqrt(std::max((1.0 + c) / 2.0, 1e-9))) * unit(o1 + o2);
          left.push_back(v + m);
          right.push_back(v - m);
          continue;
        }
      }
      left.push_back(v + o1);
      right.push_back(v - o1);
      Polygon polygon = std::move(left);
      polygon.insert(polygon.end(), right.rbegin(), right.rend());
      emit(out_, std::move(polygon));
      left.clear();
      right.clear();
      if (!last || closed) {
        const Point e = to((s + 1) % segments) - from((s + 1) % segments);
        join(v, unit(d), unit(e), anchors_[vi]);
      }
    }
  }

  void join(Point v, Point a, Point b, bool anchor) {
    const double cr = cross(a, b);
    const double dt = dot(a, b);
    if (dt > 0.0 && std::abs(cr) < 1e-12) return;
    const double s = cr > 0.0 ? h_ : -h_;
    const Point a1 = v + s * Point{a.y, -a.x};
    const Point a2 = v + s * Point{b.y, -b.x};
    LineJoin kind = LineJoin::Miter;
    if (stroke_.join == LineJoin::Round) {
      kind = LineJoin::Round;
    } else if (anchor) {
      kind = stroke_.join;
    }
    switch (kind) {
      case LineJoin::Bevel:
        emit(out_, {v, a1, a2});
        return;
      case LineJoin::Round:
        round_join(v, a1, a2, s, std::abs(cr) < 1e-12);
        return;
      case LineJoin::Miter: {
        const double q = std::sqrt(std::max((1.0 + dt) / 2.0, 0.0));
        if (q < 1e-9 || (anchor && 1.0 / q > miter_limit_)) {
          emit(out_, {v, a1, a2});
          return;
        }
        const Point tip = v + (h_ / q) * unit((a1 - v) + (a2 - v));
        emit(out_, {v, a1, tip, a2});
        return;
      }
    }
  }

  void round_join(Point v, Point a1, Point a2, double s, bool reversal) {
    const double t1 = std::atan2(a1.y - v.y, a1.x - v.x);
    const double t2 = std::atan2(a2.y - v.y, a2.x - v.x);
    double sweep = t2 - t1;
    while (sweep > PI) sweep -= TAU;
    while (sweep < -PI) sweep += TAU;
    if (reversal) sweep = s > 0.0 ? PI : -PI;
    std::size_t k = ceil_count(std::abs(sweep) / step_);
    if (limit_ != UNLIMITED) {
      k = std::min(k, ceil_count(std::abs(sweep) * static_cast<double>(limit_) / TAU));
    }
    k = std::max<std::size_t>(k, 1);
    const double delta = std::abs(sweep) / static_cast<double>(k);
    const double radius = delta < 1e-9 ? h_ : h_ * std::sqrt(delta / std::sin(delta));
    Polygon piece;
    piece.reserve(k + 2);
    piece.push_back(v);
    piece.push_back(a1);
    for (std::size_t j = 1; j < k; ++j) {
      const double angle = t1 + static_cast<double>(j) * sweep / static_cast<double>(k);
      piece.push_back({v.x + radius * std::cos(angle), v.y + radius * std::sin(angle)});
    }
    piece.push_back(a2);
    emit(out_, std::move(piece));
  }

  const StrokeGeometry& stroke_;
  double h_;
  double tolerance_;
  double miter_limit_;
  std::size_t limit_;
  double step_;
  std::vector<Polygon>& out_;
  std::vector<Point> points_;
  std::vector<bool> anchors_;
};

// The round-piece limit: unlimited unless round caps, joins and dots would
// take the outline beyond ROUND_POINT_BUDGET points.
std::size_t round_limit(std::span<const Line> lines, const StrokeGeometry& stroke,
                        double tolerance) {
  const bool round_cap = stroke.cap == LineCap::Round;
  const bool round_join = stroke.join == LineJoin::Round;
  if (!round_cap && !round_join) return UNLIMITED;
  const std::size_t s =
      std::max<std::size_t>(8, ceil_count(TAU / angle_step(stroke.width / 2.0, tolerance)));
  std::size_t base = 0;
  std::size_t caps = 0;
  std::size_t joins = 0;
  for (const Line& line : lines) {
    const std::size_t n = line.points.size();
    if (n >= 1) {
      base = saturating_add(base, saturating_add(saturating_mul(6, n), 8));
      if (round_cap && (!line.closed || n < 3)) caps = saturating_add(caps, n == 1 ? 1 : 2);
    }
    if (round_join) joins = saturating_add(joins, n);
  }
  const std::size_t total = saturating_add(saturating_add(base, saturating_mul(caps, s)),
                                           saturating_mul(joins, saturating_add(s / 2, 3)));
  if (total <= ROUND_POINT_BUDGET) return UNLIMITED;
  const double available = std::max(
      0.0, static_cast<double>(ROUND_POINT_BUDGET) -
               std::min(static_cast<double>(base), static_cast<double>(ROUND_POINT_BUDGET)) -
               3.0 * static_cast<double>(joins));
  const double per = std::floor(
      available / std::max(0.5 * static_cast<double>(joins) + static_cast<double>(caps), 1.0));
  if (per < 4.0) return 4;
  return std::min(static_cast<std::size_t>(per), s);
}

}  // namespace

void emit(std::vector<Polygon>& polygons, Polygon piece) {
  double twice = 0.0;
  const std::size_t n = piece.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = piece[i];
    const Point b = piece[(i + 1) % n];
    twice += a.x * b.y - b.x * a.y;
  }
  const double area = twice / 2.0;
  if (!(std::abs(area) >= 1e-12)) return;
  if (area < 0.0) std::reverse(piece.begin(), piece.end());
  polygons.push_back(std::move(piece));
}

Polygon circle(std::size_t max_segments, double cx, double cy, double radius, double tolerance) {
  const std::size_t wanted =
      std::max<std::size_t>(8, ceil_count(TAU / angle_step(radius, tolerance)));
  const std::size_t count = std::max<std::size_t>(4, std::min(max_segments, wanted));
  const double alpha = TAU / static_cast<double>(count);
  const double r = alpha < 1e-9 ? radius : radius * std::sqrt(alpha / std::sin(alpha));
  Polygon points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double angle = TAU * static_cast<double>(i) / static_cast<double>(count);
    points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  return points;
}

void cap_piece(LineCap cap, std::size_t max_segments, std::vector<Polygon>& polygons, Point end,
               Point direction, double half_width, double tolerance) {
  switch (cap) {
    case LineCap::Butt:
      return;
    case LineCap::Round:
      emit(polygons, circle(max_segments, end.x, end.y, half_width, tolerance));
      return;
    case LineCap::Square: {
      const Point p = half_width * Point{direction.y, -direction.x};
      const Point ahead = half_width * direction;
      emit(polygons, {end + p, end + p + ahead, end - p + ahead, end - p});
      return;
    }
  }
}

std::vector<Polygon> stroke_polygons(std::span<const Polyline> polylines,
                                     const StrokeGeometry& stroke, double tolerance) {
  std::vector<Polygon> out;
  if (!std::isfinite(stroke.width) || !(stroke.width > 0.0)) return out;
  if (!std::isfinite(stroke.miter_limit) || !(stroke.miter_limit >= 1.0)) return out;
  const double miter_limit = std::min(stroke.miter_limit, MAX_MITER_LIMIT);

  // Prepared lines: the finite polylines as they are, or their dash pieces.
  std::vector<Piece> pieces;
  std::vector<Line> lines;
  if (stroke.dashes.empty()) {
    for (const Polyline& p : polylines) {
      if (all_finite(p)) lines.push_back({p.points, &p.anchor_flags, p.closed});
    }
  } else {
    if (!usable_pattern(stroke)) return out;
    Dasher dasher(stroke.dashes);
    for (const Polyline& p : polylines) {
      if (all_finite(p)) dasher.cut(p, stroke.dash_offset, pieces);
    }
    for (const Piece& p : pieces) lines.push_back({p.points, &p.flags, p.closed});
  }

  const std::size_t limit = round_limit(lines, stroke, tolerance);
  Outliner outliner(stroke, tolerance, miter_limit, limit, out);
  for (const Line& line : lines) outliner.line(line);
  return out;
}

}  // namespace marblewick_vector::stroke
