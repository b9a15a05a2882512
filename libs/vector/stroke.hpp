#pragma once
// Stroke outlines: the flattened polylines of a path turned into polygons
// whose union (non-zero) is the area a stroke of a given width covers, with
// its joins, caps and dash pattern.
//
// The outline is a union of pieces, never one offset curve: a band polygon
// per run of segments, a piece per join, a piece per cap or dot. Every
// piece is wound the same way (positive signed area with y down, clockwise
// on screen), so overlapping pieces never cancel under non-zero.

#include "libs/doc/shape.hpp"
#include "libs/geom/point.hpp"
#include "libs/vector/flatten.hpp"
#include "libs/vector/raster.hpp"

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace marblewick_vector::stroke {

using marblewick_doc::vector::LineCap;
using marblewick_doc::vector::LineJoin;
using marblewick_geom::Point;
using raster::Polygon;

// The stroke in pixels, as the shape compiler builds it from a ShapeStroke
// (whose dash lengths and offset are in stroke widths).
struct StrokeGeometry {
  // Alternately drawn and skipped lengths in px, starting with a drawn one;
  // empty for a solid stroke. An odd count is used twice over.
  std::vector<double> dashes;
  double width = 0.0;        // full width in px; half lies on each side of the path
  double miter_limit = 1.0;  // largest miter length / half-width still mitred (500 at most)
  double dash_offset = 0.0;  // px into the pattern at each polyline's first point
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;

  friend bool operator==(const StrokeGeometry&, const StrokeGeometry&) = default;
};

// The largest miter limit that takes effect.
inline constexpr double MAX_MITER_LIMIT = 500.0;
// Steps one call may spend cutting dashes, over all its polylines.
inline constexpr std::size_t DASH_STEP_BUDGET = 100000;
// Round joins, caps and dots are coarsened to keep the outline near this
// many points.
inline constexpr std::size_t ROUND_POINT_BUDGET = 1048576;
// No limit on the points of a round piece.
inline constexpr std::size_t UNLIMITED = std::numeric_limits<std::size_t>::max();

// The polygons of the whole stroke; empty when nothing is drawn (a width
// that is not a finite number above 0, a miter limit that is not a finite
// number of at least 1, an unusable dash pattern). `tolerance` is the
// largest distance in px between a round piece and its true circle. Never
// fails; the order of the polygons carries no meaning.
std::vector<Polygon> stroke_polygons(std::span<const flatten::Polyline> polylines,
                                     const StrokeGeometry& stroke, double tolerance);

// Appends `piece` to `polygons` unless its absolute area is below 1e-12,
// reversed first when its signed area is negative.
void emit(std::vector<Polygon>& polygons, Polygon piece);

// A polygon standing for the circle around (cx, cy): at least 8 points
// within `tolerance` px of the circle, or `max_segments` points (never
// fewer than 4) when that is lower, on a radius chosen so that the polygon
// has the circle's area.
Polygon circle(std::size_t max_segments, double cx, double cy, double radius, double tolerance);

// Emits the cap of an open end at `end`; `direction` is the unit vector
// pointing away from the line. Butt emits nothing.
void cap_piece(LineCap cap, std::size_t max_segments, std::vector<Polygon>& polygons, Point end,
               Point direction, double half_width, double tolerance);

}  // namespace marblewick_vector::stroke
