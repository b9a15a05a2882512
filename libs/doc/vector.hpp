#pragma once
// Vector outlines of the document model: the path record (subpaths of knots
// joined by cubic Bezier segments) with its control bounds, affine transform
// and segment list, and the small records that wrap a path where the
// document keeps outlines outside shape layers: a layer's vector mask, a
// saved path and the clipping path chosen for PSD export.
//
// Coordinates are document pixels in 64-bit floating point, x to the right,
// y downwards. Nothing here checks ranges or finiteness: the commands bound
// what they set, and the native manifest refuses non-finite numbers through
// the number walk of the JSON entry points.

#include "libs/base/json/fields.hpp"
#include "libs/geom/affine.hpp"
#include "libs/geom/point.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_doc::vector {

using marblewick_geom::Affine;
using marblewick_geom::Point;

// How a subpath combines with what lies before it. The stored byte is the
// index; the names are the JSON texts.
//
// The rasterizer groups subpaths into components: a `Join` subpath joins the
// component of the subpath before it (filled as one outline under the fill
// rule), every other subpath starts a new one. Components are combined left
// to right from empty, each by the op of its first subpath; the first
// component is always united, so the first subpath's op is never used (a
// leading `Join` still starts the first component).
enum class PathOp : std::uint8_t {
  Combine,    // united with what lies before
  Subtract,   // removed from what lies before
  Intersect,  // only the overlap with what lies before remains
  Exclude,    // inside where exactly one of the two covers
  Join,       // same component as the subpath before
};

constexpr std::array<std::string_view, 5> json_names(PathOp) {
  return {"Combine", "Subtract", "Intersect", "Exclude", "Join"};
}

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

constexpr std::array<std::string_view, 2> json_names(FillRule) { return {"NonZero", "EvenOdd"}; }

// One point of an outline with the handles of its two segments. A corner
// without handles has both control points equal to its anchor.
struct Knot {
  Point anchor;    // the point the outline passes through
  Point in_ctrl;   // handle of the segment arriving here
  Point out_ctrl;  // handle of the segment leaving here
  bool smooth = false;  // the editing tools keep both handles collinear

  // Coordinates compare as floats: a NaN coordinate is never equal.
  friend bool operator==(const Knot&, const Knot&) = default;

  static constexpr std::string_view json_name = "Knot";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("anchor", &Knot::anchor),
        json::required("in_ctrl", &Knot::in_ctrl),
        json::required("out_ctrl", &Knot::out_ctrl),
        json::with_default("smooth", &Knot::smooth, false),
    };
  }
};

// A cubic Bezier piece: start anchor, start handle, end handle, end anchor.
using Segment = std::array<Point, 4>;

struct Subpath {
  std::vector<Knot> knots;  // in order along the outline; may be empty
  bool closed = false;      // a last segment runs from the last knot back to the first
  PathOp op = PathOp::Combine;

  // The cubic pieces in outline order: none below two knots (closed or
  // not), n - 1 for an open subpath of n knots, n for a closed one, the last
  // running from knot n - 1 back to knot 0. One allocation of exactly that
  // size.
  std::vector<Segment> segments() const;

  friend bool operator==(const Subpath&, const Subpath&) = default;

  // The JSON form lists "closed" before "knots": that is the order of its
  // keys, of its array form and of missing-field reports.
  static constexpr std::string_view json_name = "Subpath";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("closed", &Subpath::closed),
        json::required("knots", &Subpath::knots),
        json::with_default("op", &Subpath::op, PathOp::Combine),
    };
  }
};

// The box x0, y0, x1, y1 of a path's control polygon.
using ControlBounds = std::array<double, 4>;

// The one vector outline record: shape outlines, vector masks, saved paths
// and the work path. A plain value; copies copy every subpath and knot.
struct Path {
  std::vector<Subpath> subpaths;  // in drawing order; may be empty
  FillRule fill_rule = FillRule::NonZero;
  bool inverted = false;  // coverage taken inverted: outside the outline is inside

  // The smallest box holding the anchor and both handles of every knot
  // (the control polygon, so handles beyond the curve widen it); none when
  // no subpath holds a knot. A NaN coordinate is skipped as long as some
  // coordinate on its axis is a number. Allocates nothing.
  std::optional<ControlBounds> control_bounds() const;

  // A copy with the three points of every knot mapped through `affine`;
  // everything else is kept. Results are not checked for finiteness.
  Path transform(const Affine& affine) const;

  friend bool operator==(const Path&, const Path&) = default;

  static constexpr std::string_view json_name = "Path";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("subpaths", &Path::subpaths),
        json::with_default("fill_rule", &Path::fill_rule, FillRule::NonZero),
        json::with_default("inverted", &Path::inverted, false),
    };
  }
};

// A layer's vector mask: the area inside `path` (after its own `inverted`
// flag) is shown, the rest hidden. A path without any knot shows the whole
// layer, or hides all of it when inverted. The defaults are those of a
// freshly added mask.
struct VectorMask {
  Path path;
  bool enabled = true;  // a disabled mask is kept but has no effect
  bool linked = true;   // moving the layer moves the outline with it
  // 0..1: the hidden area keeps 1 - density of the layer (the commands take
  // a percentage).
  float density = 1.0f;
  float feather = 0.0f;  // softening radius in pixels (the commands take 0..1000)

  friend bool operator==(const VectorMask&, const VectorMask&) = default;

  static constexpr std::string_view json_name = "VectorMask";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("path", &VectorMask::path),
        json::required("enabled", &VectorMask::enabled),
        json::required("linked", &VectorMask::linked),
        json::required("density", &VectorMask::density),
        json::required("feather", &VectorMask::feather),
    };
  }
};

// Immutable bytes shared by every copy of the record that holds them.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// One saved path of the document (an entry of the Paths panel). It has no
// JSON form of its own: the native manifest stores its three fields.
struct NamedPath {
  std::string name;  // shown in the Paths panel; a clipping path refers to it
  Path path;
  // The PSD path resource this path was read from; none for paths made in
  // the editor. PSD export writes these bytes back while they still decode
  // to `path`, and encodes `path` afresh otherwise. Never changed in place.
  SharedBytes psd_raw;

  // name, path, and psd_raw by content (a shared buffer equals itself
  // without comparing; none equals only none).
  friend bool operator==(const NamedPath& a, const NamedPath& b);
};

// The saved path written as the clipping path of a PSD export. The commands
// only set names of existing saved paths.
struct ClippingPath {
  std::string name;
  float flatness = 0.0f;  // device pixels (the command takes 0..100)

  friend bool operator==(const ClippingPath&, const ClippingPath&) = default;

  static constexpr std::string_view json_name = "ClippingPath";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("name", &ClippingPath::name),
        json::required("flatness", &ClippingPath::flatness),
    };
  }
};

// JSON: the records above, PathOp and FillRule read and write through the
// entry points of libs/base/json/entry.hpp. A layer without a vector mask, a
// document without a work path or clipping path writes null in its place:
// holders nest the records as std::optional fields. The number walk names
// paths such as "subpaths[1].knots[2].out_ctrl.y".

}  // namespace marblewick_doc::vector
