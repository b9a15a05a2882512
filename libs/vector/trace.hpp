#pragma once
// Mask tracing and curve fitting: the outlines of a coverage mask traced by
// marching squares into closed fitted subpaths, and freehand pointer
// strokes fitted into one smooth subpath. Both split at corners found over
// an arc-length window and fit runs by least squares with Newton
// reparameterisation and recursive splitting. Pure, on the calling thread.

#include "libs/doc/vector.hpp"
#include "libs/geom/point.hpp"
#include "libs/geom/rect.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace marblewick_vector::trace {

using marblewick_doc::vector::Path;
using marblewick_doc::vector::Segment;
using marblewick_doc::vector::Subpath;
using marblewick_geom::Point;
using marblewick_geom::Rect;

// Fitting recursion stops splitting at this depth.
inline constexpr unsigned MAX_FIT_DEPTH = 41;
// Arc-length walks and corner scans take at most this many steps each.
inline constexpr std::size_t MAX_WALK_STEPS = 256;
// Freehand input is thinned to at most this many points (plus the last).
inline constexpr std::size_t MAX_TRACE_POINTS = 4096;

enum class Direction : bool { Backward, Forward };

// The worst-fitting inner point of a run and its squared distance.
struct FitError {
  std::size_t index = 0;
  double squared_distance = 0.0;

  friend bool operator==(const FitError&, const FitError&) = default;
};

// The outlines of the mask `values` (row by row over `rect`; inside from
// 0.5, non-finite values 0; `outside` beyond the rectangle, 0 when not
// finite) as closed subpaths fitted within about tolerance / 2 (at least
// 0.05) px: the first Combine, the others Exclude, so holes cut out and
// islands in holes fill again. No outline gives a path without subpaths.
Path trace_mask(std::span<const float> values, const Rect& rect, float outside,
                double tolerance);

// The closed boundary polylines of the mask by marching squares, in the
// order of their first edge: outer boundaries counterclockwise on screen,
// holes clockwise, the inside always to the left. Points lie where the
// values cross 0.5 between pixel centres. Nothing for an empty rectangle or
// fewer values than it holds.
std::vector<std::vector<Point>> contours(std::span<const float> values, const Rect& rect,
                                         float outside);

// The point `distance` along the polyline from points[start], around the
// end when closed; stops at an open polyline's end, after
// min(n, MAX_WALK_STEPS) segments or at a non-finite length.
Point walk(std::span<const Point> points, std::size_t start, Direction direction, bool closed,
           double distance);

// Indices, ascending, of the points that turn by at least 60 degrees over an
// arc-length window and are the sharpest of their neighbourhood.
std::vector<std::size_t> corners(std::span<const Point> points, bool closed, double window);

// Appends to `out` the cubics that fit `points` within the squared
// tolerance, starting along `start_tangent` and arriving against
// `end_tangent` (which points backward from the last point).
void fit_cubic(std::span<const Point> points, std::vector<Segment>& out, unsigned depth,
               Point start_tangent, Point end_tangent, double squared_tolerance);

// The least-squares cubic through the run's ends along the tangents, for the
// given parameters (one per point).
Segment generate(std::span<const Point> points, std::span<const double> parameters,
                 Point start_tangent, Point end_tangent);

// The inner point farthest from the cubic at its parameter (ties: the later
// one); index n / 2 and 0 for fewer than three points.
FitError max_error(std::span<const Point> points, const Segment& segment,
                   std::span<const double> parameters);

// A closed polyline fitted into a closed subpath: corner knots at its
// corners, smooth knots elsewhere. Empty for fewer than three points or a
// non-finite one.
Subpath fit_closed(std::span<const Point> points, double tolerance, double window);

// A freehand stroke fitted into one subpath, open or closed; nothing when
// too few usable points remain. The tolerance (px) is 2 when not finite,
// else within 0.1..100.
std::optional<Subpath> fit_trace(std::span<const Point> points, bool closed, double tolerance);

}  // namespace marblewick_vector::trace
