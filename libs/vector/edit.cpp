#include "libs/vector/edit.hpp"

#include "libs/vector/point_ops.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace marblewick_vector::edit {
namespace {

using namespace marblewick_vector::point_ops;
using marblewick_doc::vector::Knot;
using marblewick_doc::vector::Subpath;

// Handles closer than this to their anchor are retracted; shorter
// directions have none.
constexpr double SAME_POINT = 1e-9;

EditError no_subpath(std::size_t subpath) { return fmt::format("no subpath {}", subpath); }
EditError no_knot(KnotRef ref) {
  return fmt::format("no knot {} in subpath {}", ref.knot, ref.subpath);
}
EditError no_segment(KnotRef ref) {
  return fmt::format("no segment leaves knot {} of subpath {}", ref.knot, ref.subpath);
}

Knot* find_knot(Path& path, KnotRef ref) {
  if (ref.subpath >= path.subpaths.size()) return nullptr;
  auto& knots = path.subpaths[ref.subpath].knots;
  return ref.knot < knots.size() ? &knots[ref.knot] : nullptr;
}

// The knot the segment leaving knot k ends at, if one leaves it.
std::optional<std::size_t> segment_end(const Subpath& sub, std::size_t k) {
  const std::size_t n = sub.knots.size();
  if (k >= n) return std::nullopt;
  if (k + 1 < n) return k + 1;
  if (sub.closed && n >= 2) return 0;
  return std::nullopt;
}

// The segment leaving `start`: its subpath, start and end knot indices.
std::expected<std::size_t, EditError> find_segment(const Path& path, KnotRef start) {
  if (start.subpath >= path.subpaths.size()) return std::unexpected(no_subpath(start.subpath));
  const auto end = segment_end(path.subpaths[start.subpath], start.knot);
  if (!end) return std::unexpected(no_segment(start));
  return *end;
}

bool is_straight(const Knot& start, const Knot& end) {
  return distance(start.anchor, start.out_ctrl) < SAME_POINT &&
         distance(end.anchor, end.in_ctrl) < SAME_POINT;
}

// Turns `other` to the far side of `anchor` from `moved`, keeping its
// length; only when both handles have a length.
void keep_collinear(Point anchor, Point moved, Point& other) {
  const double moved_length = distance(anchor, moved);
  const double other_length = distance(anchor, other);
  if (!(moved_length > SAME_POINT && other_length > SAME_POINT)) return;
  other = anchor - other_length * ((moved - anchor) / moved_length);
}

std::vector<KnotRef> sorted_unique(std::span<const KnotRef> knots) {
  std::vector<KnotRef> refs(knots.begin(), knots.end());
  std::ranges::sort(refs);
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  return refs;
}

// The tangent a smooth curvature point takes from its neighbours; none
// when both directions are too short.
std::optional<Point> curvature_tangent(Point a, Point p, Point b) {
  if (distance(a, b) > SAME_POINT) return (b - a) / distance(a, b);
  if (distance(p, b) > SAME_POINT) return (b - p) / distance(p, b);
  return std::nullopt;
}

}  // namespace

Point eval(const Segment& segment, double t) { return bezier_point(segment, t); }

std::expected<KnotRef, EditError> add_anchor(Path& path, KnotRef start, double t) {
  if (!(t > 0.0 && t < 1.0)) {
    return std::unexpected(EditError("`t` must be strictly between 0 and 1"));
  }
  const auto end_index = find_segment(path, start);
  if (!end_index) return std::unexpected(end_index.error());

  auto& knots = path.subpaths[start.subpath].knots;
  Knot& first = knots[start.knot];
  Knot& last = knots[*end_index];
  Knot added;
  if (is_straight(first, last)) {
    const Point m = eval({first.anchor, first.out_ctrl, last.in_ctrl, last.anchor}, t);
    added = {m, m, m, false};
  } else {
    // de Casteljau: the two halves trace the same curve.
    const Point p0 = first.anchor, p1 = first.out_ctrl, p2 = last.in_ctrl, p3 = last.anchor;
    const Point a = p0 + (p1 - p0) * t;
    const Point b = p1 + (p2 - p1) * t;
    const Point c = p2 + (p3 - p2) * t;
    const Point d = a + (b - a) * t;
    const Point e = b + (c - b) * t;
    const Point m = d + (e - d) * t;
    first.out_ctrl = a;
    last.in_ctrl = c;
    added = {m, d, e, true};
  }
  knots.insert(knots.begin() + static_cast<std::ptrdiff_t>(start.knot + 1), added);
  return KnotRef{start.subpath, start.knot + 1};
}

std::vector<KnotRef> anchors_in(const Path& path, Point corner0, Point corner1) {
  const double x0 = std::min(corner0.x, corner1.x), x1 = std::max(corner0.x, corner1.x);
  const double y0 = std::min(corner0.y, corner1.y), y1 = std::max(corner0.y, corner1.y);
  std::vector<KnotRef> refs;
  for (std::size_t s = 0; s < path.subpaths.size(); ++s) {
    const auto& knots = path.subpaths[s].knots;
    for (std::size_t k = 0; k < knots.size(); ++k) {
      const Point a = knots[k].anchor;
      if (a.x >= x0 && a.x <= x1 && a.y >= y0 && a.y <= y1) refs.push_back({s, k});
    }
  }
  return refs;
}

std::vector<KnotRef> subpath_anchors(const Path& path, std::size_t subpath) {
  std::vector<KnotRef> refs;
  if (subpath >= path.subpaths.size()) return refs;
  const std::size_t n = path.subpaths[subpath].knots.size();
  refs.reserve(n);
  for (std::size_t k = 0; k < n; ++k) refs.push_back({subpath, k});
  return refs;
}

std::expected<void, EditError> move_handle(Path& path, KnotRef ref, HandleSide side,
                                           bool independent, Point position) {
  Knot* knot = find_knot(path, ref);
  if (!knot) return std::unexpected(no_knot(ref));
  Point& moved = side == HandleSide::In ? knot->in_ctrl : knot->out_ctrl;
  Point& other = side == HandleSide::In ? knot->out_ctrl : knot->in_ctrl;
  moved = position;
  if (independent) {
    knot->smooth = false;
  } else if (knot->smooth) {
    keep_collinear(knot->anchor, moved, other);
  }
  return {};
}

std::expected<void, EditError> bend_segment(Path& path, KnotRef start, Point offset, double t) {
  const auto end_index = find_segment(path, start);
  if (!end_index) return std::unexpected(end_index.error());
  auto& knots = path.subpaths[start.subpath].knots;
  if (is_straight(knots[start.knot], knots[*end_index])) {
    const KnotRef both[] = {start, {start.subpath, *end_index}};
    return move_anchors(path, both, offset);
  }
  t = std::isfinite(t) ? std::clamp(t, 0.05, 0.95) : 0.5;
  const double u = 1.0 - t;
  // The weights that move the curve's point at t by exactly the offset.
  const double w = 1.0 / (3.0 * t * u * (t * t + u * u));
  Knot& first = knots[start.knot];
  Knot& last = knots[*end_index];
  first.out_ctrl = first.out_ctrl + (u * w) * offset;
  last.in_ctrl = last.in_ctrl + (t * w) * offset;
  if (first.smooth) keep_collinear(first.anchor, first.out_ctrl, first.in_ctrl);
  if (last.smooth) keep_collinear(last.anchor, last.in_ctrl, last.out_ctrl);
  return {};
}

std::expected<void, EditError> move_anchors(Path& path, std::span<const KnotRef> knots,
                                            Point offset) {
  if (knots.empty()) return {};
  const std::vector<KnotRef> refs = sorted_unique(knots);
  for (const KnotRef& ref : refs) {
    if (!find_knot(path, ref)) return std::unexpected(no_knot(ref));
  }
  for (const KnotRef& ref : refs) {
    Knot& knot = *find_knot(path, ref);
    knot.anchor = knot.anchor + offset;
    knot.in_ctrl = knot.in_ctrl + offset;
    knot.out_ctrl = knot.out_ctrl + offset;
  }
  return {};
}

std::expected<void, EditError> convert_point(Path& path, KnotRef ref,
                                             std::optional<Point> out_handle) {
  Knot* knot = find_knot(path, ref);
  if (!knot) return std::unexpected(no_knot(ref));
  if (out_handle) {
    knot->out_ctrl = *out_handle;
    knot->in_ctrl = 2.0 * knot->anchor - *out_handle;
    knot->smooth = true;
  } else {
    knot->in_ctrl = knot->anchor;
    knot->out_ctrl = knot->anchor;
    knot->smooth = false;
  }
  return {};
}

std::expected<bool, EditError> delete_anchor(Path& path, KnotRef ref) {
  if (!find_knot(path, ref)) return std::unexpected(no_knot(ref));
  std::size_t total = 0;
  for (const Subpath& sub : path.subpaths) total += sub.knots.size();
  if (total <= 1) {
    return std::unexpected(
        EditError("can't delete the path's only anchor point; delete the path instead"));
  }
  auto& knots = path.subpaths[ref.subpath].knots;
  if (knots.size() > 1) {
    knots.erase(knots.begin() + static_cast<std::ptrdiff_t>(ref.knot));
    return false;
  }
  path.subpaths.erase(path.subpaths.begin() + static_cast<std::ptrdiff_t>(ref.subpath));
  return true;
}

std::vector<CurvatureKnot> curvature_knots(std::span<const Point> points,
                                           std::span<const bool> corner_flags, bool closed) {
  const std::size_t n = points.size();
  std::vector<CurvatureKnot> out;
  out.reserve(n);
  for (const Point& p : points) out.push_back({p, p, p});
  if (n < 3) return out;

  const auto smooth = [&](std::size_t i) { return i >= corner_flags.size() || !corner_flags[i]; };
  for (std::size_t i = 0; i < n; ++i) {
    if (!smooth(i)) continue;
    if (!closed && (i == 0 || i == n - 1)) continue;
    const Point a = points[(i + n - 1) % n];
    const Point p = points[i];
    const Point b = points[(i + 1) % n];
    const auto tangent = curvature_tangent(a, p, b);
    if (!tangent) continue;
    out[i].in_ctrl = p - *tangent * (distance(p, a) / 3.0);
    out[i].out_ctrl = p + *tangent * (distance(b, p) / 3.0);
  }
  if (!closed) {
    // The open ends aim at the handle of their neighbour.
    if (smooth(0)) {
      const Point d = out[1].in_ctrl - points[0];
      if (length(d) > SAME_POINT) {
        out[0].out_ctrl = points[0] + (d / length(d)) * (distance(points[1], points[0]) / 3.0);
      }
    }
    if (smooth(n - 1)) {
      const Point d = out[n - 2].out_ctrl - points[n - 1];
      if (length(d) > SAME_POINT) {
        out[n - 1].in_ctrl =
            points[n - 1] + (d / length(d)) * (distance(points[n - 2], points[n - 1]) / 3.0);
      }
    }
  }
  return out;
}

std::expected<void, EditError> move_anchors_curvature(Path& path, std::span<const KnotRef> knots,
                                                      Point offset) {
  if (auto moved = move_anchors(path, knots, offset); !moved) return moved;
  std::vector<std::size_t> subpaths;
  for (const KnotRef& ref : knots) subpaths.push_back(ref.subpath);
  std::ranges::sort(subpaths);
  subpaths.erase(std::unique(subpaths.begin(), subpaths.end()), subpaths.end());
  for (std::size_t s : subpaths) {
    if (s >= path.subpaths.size()) return std::unexpected(no_subpath(s));
  }
  for (std::size_t s : subpaths) {
    Subpath& sub = path.subpaths[s];
    const std::size_t n = sub.knots.size();
    std::vector<Point> anchors(n);
    // A knot's corner flag is "not smooth" (std::vector<bool> is no span).
    const auto corner_flags = std::make_unique<bool[]>(n);
    for (std::size_t k = 0; k < n; ++k) {
      anchors[k] = sub.knots[k].anchor;
      corner_flags[k] = !sub.knots[k].smooth;
    }
    const auto triples = curvature_knots(
        anchors, std::span<const bool>(corner_flags.get(), n), sub.closed);
    for (std::size_t k = 0; k < sub.knots.size(); ++k) {
      if (!sub.knots[k].smooth) continue;
      sub.knots[k].in_ctrl = triples[k].in_ctrl;
      sub.knots[k].out_ctrl = triples[k].out_ctrl;
    }
  }
  return {};
}

std::expected<void, EditError> toggle_curvature_point(Path& path, KnotRef ref) {
  Knot* knot = find_knot(path, ref);
  if (!knot) return std::unexpected(no_knot(ref));
  if (knot->smooth) {
    knot->smooth = false;
    knot->in_ctrl = knot->anchor;
    knot->out_ctrl = knot->anchor;
  } else {
    knot->smooth = true;
  }
  const KnotRef one[] = {ref};
  return move_anchors_curvature(path, one, Point{0.0, 0.0});
}

PathHit hit(const Path& path, std::span<const HandleRef> shown, Point point, double tolerance) {
  // Candidates count within the tolerance; the strictly nearer replaces, so
  // of equally near ones the first stays.
  double best = std::numeric_limits<double>::infinity();
  const auto wins = [&](double d) { return d <= tolerance && d < best; };

  PathHit result = NoHit{};
  for (const HandleRef& handle : shown) {
    const auto& subs = path.subpaths;
    if (handle.knot.subpath >= subs.size() ||
        handle.knot.knot >= subs[handle.knot.subpath].knots.size()) {
      continue;
    }
    const Knot& knot = subs[handle.knot.subpath].knots[handle.knot.knot];
    const double d =
        distance(point, handle.side == HandleSide::In ? knot.in_ctrl : knot.out_ctrl);
    if (wins(d)) {
      best = d;
      result = HandleHit{handle.knot, handle.side, d};
    }
  }
  if (!std::holds_alternative<NoHit>(result)) return result;

  for (std::size_t s = 0; s < path.subpaths.size(); ++s) {
    const auto& knots = path.subpaths[s].knots;
    for (std::size_t k = 0; k < knots.size(); ++k) {
      const double d = distance(point, knots[k].anchor);
      if (wins(d)) {
        best = d;
        result = AnchorHit{{s, k}, d};
      }
    }
  }
  if (!std::holds_alternative<NoHit>(result)) return result;

  for (std::size_t s = 0; s < path.subpaths.size(); ++s) {
    const auto segments = path.subpaths[s].segments();
    for (std::size_t k = 0; k < segments.size(); ++k) {
      const Segment& seg = segments[k];
      // Coarse samples, then a fine look around the best of them.
      double seg_t = 0.0;
      double seg_d = distance(point, eval(seg, 0.0));
      const auto consider = [&](double t) {
        const double d = distance(point, eval(seg, t));
        if (d < seg_d) {
          seg_d = d;
          seg_t = t;
        }
      };
      for (int i = 1; i <= 63; ++i) consider(i / 64.0);
      consider(1.0);
      const double coarse = seg_t;
      for (int j = 0; j <= 16; ++j) consider(std::clamp(coarse - 1.0 / 64.0 + j / 512.0, 0.0, 1.0));
      if (wins(seg_d)) {
        best = seg_d;
        result = SegmentHit{s, k, seg_t, seg_d};
      }
    }
  }
  return result;
}

}  // namespace marblewick_vector::edit
