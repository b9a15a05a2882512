#pragma once
// Anchor and handle editing: the geometric edits of the pen, anchor,
// curvature and direct-selection tools on a path in memory. Each edit
// either completes or leaves the path untouched and returns a message; the
// commands around it record and name the undo step.
//
// The segment leaving knot k ends at knot k + 1, or at knot 0 when k is the
// last knot of a closed subpath of at least two knots (Subpath::segments).

#include "libs/doc/vector.hpp"
#include "libs/geom/point.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace marblewick_vector::edit {

using marblewick_doc::vector::Path;
using marblewick_doc::vector::Segment;
using marblewick_geom::Point;

// A knot of a path: ordered by subpath, then knot.
struct KnotRef {
  std::size_t subpath = 0;
  std::size_t knot = 0;

  friend auto operator<=>(const KnotRef&, const KnotRef&) = default;
};

enum class HandleSide : std::uint8_t {
  In,   // the in_ctrl
  Out,  // the out_ctrl
};

struct HandleRef {
  KnotRef knot;
  HandleSide side = HandleSide::In;

  friend bool operator==(const HandleRef&, const HandleRef&) = default;
};

// What hit found; distances are Euclidean, in the path's units.
struct NoHit {
  friend bool operator==(const NoHit&, const NoHit&) = default;
};
struct AnchorHit {
  KnotRef knot;
  double distance = 0.0;
  friend bool operator==(const AnchorHit&, const AnchorHit&) = default;
};
struct HandleHit {
  KnotRef knot;
  HandleSide side = HandleSide::In;
  double distance = 0.0;
  friend bool operator==(const HandleHit&, const HandleHit&) = default;
};
struct SegmentHit {
  std::size_t subpath = 0;
  std::size_t knot = 0;  // the segment's start knot
  double t = 0.0;        // parameter of the nearest point found
  double distance = 0.0;
  friend bool operator==(const SegmentHit&, const SegmentHit&) = default;
};
using PathHit = std::variant<NoHit, AnchorHit, HandleHit, SegmentHit>;

// An edit's failure: one of the messages "no subpath {}", "no knot {} in
// subpath {}", "no segment leaves knot {} of subpath {}", "`t` must be
// strictly between 0 and 1", "can't delete the path's only anchor point;
// delete the path instead".
using EditError = std::string;

// The anchor, in-control and out-control the curvature pen gives a point.
struct CurvatureKnot {
  Point anchor;
  Point in_ctrl;
  Point out_ctrl;

  friend bool operator==(const CurvatureKnot&, const CurvatureKnot&) = default;
};

// The cubic's point at t in Bernstein form.
Point eval(const Segment& segment, double t);

// A new knot at parameter t (strictly between 0 and 1) of the segment
// leaving `start`, keeping the shape: a corner on a straight segment, a
// smooth de Casteljau split of a curved one. Inserted after `start` (at the
// end of the list for a closing segment); returns its reference.
std::expected<KnotRef, EditError> add_anchor(Path& path, KnotRef start, double t);

// Anchors inside the box of the two corners (given in either order, edges
// included), in path order.
std::vector<KnotRef> anchors_in(const Path& path, Point corner0, Point corner1);

// Every knot of one subpath in order; empty for a subpath out of range.
std::vector<KnotRef> subpath_anchors(const Path& path, std::size_t subpath);

// Sets one control point. `independent` makes the knot a corner and leaves
// the other control; otherwise a smooth knot turns its other control to
// stay collinear, keeping its length.
std::expected<void, EditError> move_handle(Path& path, KnotRef knot, HandleSide side,
                                           bool independent, Point position);

// Drags the point at parameter t of the segment leaving `start` by
// `offset`: a straight segment moves whole; a curve's two controls move so
// that its point at t (NaN: 0.5; else within 0.05..0.95) moves by exactly
// the offset.
std::expected<void, EditError> bend_segment(Path& path, KnotRef start, Point offset, double t);

// Moves each listed knot once (anchor and both controls); with any
// reference missing nothing moves.
std::expected<void, EditError> move_anchors(Path& path, std::span<const KnotRef> knots,
                                            Point offset);

// With a position: a smooth knot with that out-control and the mirrored
// in-control. Without: a corner with both controls on the anchor.
std::expected<void, EditError> convert_point(Path& path, KnotRef knot,
                                             std::optional<Point> out_handle);

// Removes a knot; true when that removed its whole (single-knot) subpath.
// The path's only knot is never removed.
std::expected<bool, EditError> delete_anchor(Path& path, KnotRef knot);

// The curvature pen's handles for points with corner flags (a missing flag
// is false): smooth points get handles along the neighbours' direction at a
// third of each neighbouring distance; corners keep their controls on the
// anchor.
std::vector<CurvatureKnot> curvature_knots(std::span<const Point> points,
                                           std::span<const bool> corner_flags, bool closed);

// move_anchors, then the curvature handles of every smooth knot of each
// affected subpath recomputed.
std::expected<void, EditError> move_anchors_curvature(Path& path, std::span<const KnotRef> knots,
                                                      Point offset);

// Turns a smooth knot into a corner or a corner into a smooth knot, then
// recomputes its subpath's curvature handles.
std::expected<void, EditError> toggle_curvature_point(Path& path, KnotRef knot);

// The nearest shown handle within `tolerance` of `point`, else the nearest
// anchor, else the nearest segment point; of equally near ones the first.
PathHit hit(const Path& path, std::span<const HandleRef> shown, Point point, double tolerance);

}  // namespace marblewick_vector::edit
