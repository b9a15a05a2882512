#pragma once
// Primitive and live shapes: the outlines of the parametric shape tools
// (rectangles with per-corner radii, ellipses, regular polygons and stars,
// lines of a given weight) and the rounding of polygon corners.
//
// Every outline built here is one closed subpath (Combine) in a NonZero,
// non-inverted path. Shapes of positive size wind clockwise on screen
// (y down), starting at the top. All functions are pure.

#include "libs/doc/shape.hpp"
#include "libs/doc/vector.hpp"
#include "libs/geom/point.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace marblewick_vector::shapes {

using marblewick_doc::vector::LiveShape;
using marblewick_doc::vector::Path;
using marblewick_geom::Point;

// Control points lie this many radii from a quarter arc's ends along its
// tangents: the usual cubic approximation of a quarter circle.
inline constexpr double HANDLE_FACTOR = 0.5522847498307935;

// The corner counts a polygon is built with (fewer give MIN_SIDES, more
// MAX_SIDES); a star has twice as many points.
inline constexpr std::uint32_t MIN_SIDES = 3;
inline constexpr std::uint32_t MAX_SIDES = 100;

// The geometry of one rounded corner q between the edges toward p (the
// previous point) and toward r (the next).
struct Fillet {
  Point center;
  Point start;     // tangent point on the edge toward p
  Point end;       // tangent point on the edge toward r
  Point bisector;  // unit vector from q toward `center`
  double radius = 0.0;      // the radius used, at most the one asked for
  double half_angle = 0.0;  // half the angle between the edges, radians

  friend bool operator==(const Fillet&, const Fillet&) = default;
};

// The outline of a live shape: a Rect through rounded_rect, an Ellipse, a
// Polygon through polygon then round_corners with its corner radius, a Line.
Path live_path(const LiveShape& shape);

// Four corner knots from the top-left corner (x, y); a negative width or
// height is kept as it is (the outline then winds the other way).
Path rect(double x, double y, double width, double height);

// A rectangle with radii top-left, top-right, bottom-right, bottom-left.
// Negative sizes are normalised; negative and NaN radii count as 0; radii
// that overflow an edge are all scaled down by one factor. Edges used up by
// their two radii leave no knot of their own (100 x 50 with radii 40 is a
// six-knot stadium); all radii 0 give rect.
Path rounded_rect(const std::array<double, 4>& radii, double x, double y, double width,
                  double height);

// The ellipse inscribed in the box: four smooth knots, top, right, bottom,
// left.
Path ellipse(double x, double y, double width, double height);

// A regular polygon of `sides` corners (clamped to MIN_SIDES..MAX_SIDES) on
// the ellipse inscribed in the box, the first at its top centre; with
// 0 < star_ratio < 1 a star of twice as many corners, every odd one at
// star_ratio times the radii. All knots are corners.
Path polygon(std::uint32_t sides, double x, double y, double width, double height,
             double star_ratio);

// A bar of full thickness `weight` (negative counts as 0) around the segment
// (x1, y1)-(x2, y2) with flat ends; coinciding ends give a vertical stretch
// of length `weight` through the point.
Path line(double x1, double y1, double x2, double y2, double weight);

// Every closed subpath of more than two knots with each corner that allows
// it replaced by a circular arc of at most `radius` (two corner knots with
// arc handles); handles of the input are dropped. Other subpaths, and the
// whole path when radius <= 0, are returned unchanged.
Path round_corners(const Path& path, double radius);

// The rounded corner at `corner` of at most `radius`, limited so that the
// tangent points never pass the middle of the shorter edge; none for
// radius <= 0, an edge of 1e-9 px or less, a straight corner or a reversal.
// A radius of 1e12 asks for the largest that fits.
std::optional<Fillet> fillet(Point previous, Point corner, Point next, double radius);

}  // namespace marblewick_vector::shapes
