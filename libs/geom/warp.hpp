#pragma once
// Warps of layers, placed smart objects and type: one of fifteen preset
// styles driven by a bend and two distortions (percent), or a custom Bezier
// mesh. A preset is evaluated as one bicubic Bezier patch over the warp's
// bounds (StyleWarp).

#include "libs/base/json/fields.hpp"
#include "libs/geom/bezier_mesh.hpp"
#include "libs/geom/point.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace marblewick_geom::warp {

// Fixed order: it is the order of the text ids in JSON errors.
enum class WarpStyle {
  None,    // no warp
  Custom,  // the record's mesh
  Arc,
  ArcLower,
  ArcUpper,
  Arch,
  Bulge,
  ShellLower,
  ShellUpper,
  Flag,
  Wave,
  Fish,
  Rise,
  Fisheye,
  Inflate,
  Squeeze,
  Twist,
};

inline constexpr std::size_t warp_style_count = 17;

// The text ids: the JSON form and the ids of commands and the interface.
constexpr std::array<std::string_view, warp_style_count> json_names(WarpStyle) {
  return {"none",  "custom",     "arc",        "arcLower", "arcUpper", "arch",
          "bulge", "shellLower", "shellUpper", "flag",     "wave",     "fish",
          "rise",  "fisheye",    "inflate",    "squeeze",  "twist"};
}

// Names in imported descriptors ("warpArcLower"); parsing accepts them too.
constexpr std::array<std::string_view, warp_style_count> descriptor_names() {
  return {"warpNone",    "warpCustom", "warpArc",        "warpArcLower",   "warpArcUpper",
          "warpArch",    "warpBulge",  "warpShellLower", "warpShellUpper", "warpFlag",
          "warpWave",    "warpFish",   "warpRise",       "warpFisheye",    "warpInflate",
          "warpSqueeze", "warpTwist"};
}

constexpr std::string_view style_id(WarpStyle style) {
  return json_names(style)[static_cast<std::size_t>(style)];
}

// Lenient: white space (Unicode) anywhere is ignored and ASCII letters match
// in any case, against both the text id and the descriptor name. "Arc
// Lower", "ARCLOWER" and "warp Arc Lower" all give ArcLower; "arc-lower"
// gives nothing.
std::optional<WarpStyle> parse_style(std::string_view text);

// The 16 control points of one bicubic patch, row by row from the top, each
// row from the left; P(i, j) is points[4·j + i].
using PatchPoints = std::array<Point, 16>;

// The arc construction shared by Arc and the two Shell styles: rows on
// concentric circular arcs, normalised to the bounds (bend fraction -1..1,
// aspect = height / width of the working frame).
PatchPoints arc_grid(double bend, double aspect);

// A preset style evaluated over a rectangle. Cheap to build and to apply;
// callers that map many points build one and reuse it.
struct StyleWarp {
  PatchPoints points;  // normalised: 0..1 across the bounds
  Point origin;        // (x0, y0)
  Point size;          // (width, height)

  // Nothing for None and Custom, for bounds without positive size, and when
  // bend and both distortions are all zero. Percentages that are not finite
  // count as 0; others are clamped to -100..100. (`new` is a keyword.)
  static std::optional<StyleWarp> new_(WarpStyle style, bool vertical, const Bounds& bounds,
                                       double bend, double h_distort, double v_distort);

  // The patch at the point's position relative to the bounds, not clamped:
  // points outside follow the continued surface.
  Point apply(Point p) const;

  // A one-patch mesh in document coordinates with the same surface.
  BezierMesh mesh() const;
};

struct Warp {
  WarpStyle style = WarpStyle::None;
  double bend = 0.0;               // percent, meaningful -100..100
  double h_distort = 0.0;          // percent
  double v_distort = 0.0;          // percent
  bool vertical = false;           // orientation of a preset
  Bounds bounds{};                 // x0, y0, x1, y1 in document space
  std::optional<BezierMesh> mesh;  // document coordinates; used by Custom only

  friend bool operator==(const Warp&, const Warp&) = default;

  // The warped point; the point itself when the warp changes nothing. A
  // custom mesh clamps to its surface (points outside the bounds land on
  // its edge); presets continue their polynomial beyond the bounds.
  Point map(Point p) const;

  // True when the warp changes nothing. An invalid custom mesh is not the
  // identity.
  bool is_identity() const;

  // An editable mesh showing the same surface, with the given patch counts
  // (each clamped to 1..64); a custom warp's own mesh is returned as is.
  BezierMesh to_mesh(std::size_t patch_columns, std::size_t patch_rows) const;

  // JSON: all seven keys written, "mesh" null when absent. "style" and
  // "bounds" are required; the rest default to 0, false and no mesh.

  static constexpr std::string_view json_name = "Warp";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("style", &Warp::style),
        json::with_default("bend", &Warp::bend, 0.0),
        json::with_default("hDistort", &Warp::h_distort, 0.0),
        json::with_default("vDistort", &Warp::v_distort, 0.0),
        json::with_default("vertical", &Warp::vertical, false),
        json::required("bounds", &Warp::bounds),
        json::optional("mesh", &Warp::mesh),
    };
  }
};

}  // namespace marblewick_geom::warp
