#pragma once
// The entrance of all vector rendering: the fixed shape limits that outside
// input is checked against, and the flattening of a path's cubic segments
// into polylines.
//
// Both share one straight-segment test and one step-count formula, so the
// point count validate_shape estimates at 0.01 px bounds what flatten_path
// produces at that tolerance.

#include "libs/doc/shape.hpp"
#include "libs/doc/vector.hpp"
#include "libs/geom/point.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

namespace marblewick_vector::flatten {

using marblewick_doc::vector::Path;
using marblewick_doc::vector::Segment;
using marblewick_doc::vector::ShapeStroke;
using marblewick_geom::Point;

// Fixed limits, not settings.
inline constexpr std::size_t MAX_KNOTS = 4096;          // over all subpaths
inline constexpr std::size_t MAX_SUBPATHS = 4096;
inline constexpr double MAX_COORDINATE = 1000000.0;     // |x|, |y| of every knot point, px
inline constexpr std::uint64_t MAX_POINTS = 100000;     // estimated at VALIDATE_TOLERANCE
inline constexpr double VALIDATE_TOLERANCE = 0.01;      // px
inline constexpr std::uint32_t MAX_SEGMENT_STEPS = 65536;
inline constexpr std::uint64_t POINT_BUDGET = 1048576;  // soft budget of flatten_path (2^20)
inline constexpr double DASH_STEP_BUDGET = 100000.0;    // points plus dash pieces

// One flattened subpath.
struct Polyline {
  std::vector<Point> points;  // in path order
  // One per point: true at the subpath's first anchor and at segment ends
  // (knots), false at samples inside a curved segment. The stroke outliner
  // draws joins at knots only.
  std::vector<bool> anchor_flags;
  bool closed = false;  // copied from the subpath; the closing point is not repeated

  friend bool operator==(const Polyline&, const Polyline&) = default;
};

// Whether the cubic p0, c1, c2, p3 is a straight line: both handles lie
// within 1e-9 px of the chord and project onto it (parameter in
// [-1e-9, 1.000000001]); for a chord shorter than 1e-12 px both handles lie
// within 1e-9 of the start in x and y. A straight segment flattens to its
// end anchor alone.
bool is_straight(const Segment& segment);

// The step count of a curved segment at `tolerance` px: 1..MAX_SEGMENT_STEPS
// (1 when the estimate is not finite). The effective tolerance shrinks to
// 0.1% of the control polygon's length for short curves, never below
// 0.0001 px.
std::uint32_t curve_steps(const Segment& segment, double tolerance);

// The length of the control polygon |c1 - p0| + |c2 - c1| + |p3 - c2|, each
// term without overflow (hypot): an upper bound of the curve's length.
double control_length(const Segment& segment);

// Nothing when the path (and the stroke, when given) lies within the limits,
// else the fixed message of the first check that fails, in this order: knot
// and subpath counts, coordinates, estimated points, the stroke's own rules
// (ShapeStroke::validate), then the dash step budget. No side effects.
std::expected<void, std::string_view> validate_shape(const Path& path,
                                                     const std::optional<ShapeStroke>& stroke);

// One polyline per subpath, in subpath order, within `tolerance` px of the
// curves (fills use 0.01). Never fails: non-finite coordinates are carried
// through, and a path beyond POINT_BUDGET points is flattened coarser (every
// curved segment's steps scaled down alike, at least one each).
std::vector<Polyline> flatten_path(const Path& path, double tolerance);

}  // namespace marblewick_vector::flatten
