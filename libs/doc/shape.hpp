#pragma once
// Shape layer records of the vector module: the outline stroke of a shape
// layer with its validation limits and messages, the shape tool parameters
// that describe an outline (live shapes), and the content of a shape layer.
//
// Nothing here draws: building outlines from live shapes, stroking and
// rendering belong to the vector path rasterizer, which reads these records
// as described, clamping what they hold where noted.

#include "libs/base/json/fields.hpp"
#include "libs/doc/fill.hpp"
#include "libs/doc/vector.hpp"
#include "libs/raster/surface.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace marblewick_doc::vector {

// Where a stroke lies relative to its path. The stored byte is the index;
// the names are the JSON texts.
enum class StrokeAlign : std::uint8_t { Inside, Center, Outside };

constexpr std::array<std::string_view, 3> json_names(StrokeAlign) {
  return {"Inside", "Center", "Outside"};
}

// The ends of open subpaths and of dashes.
enum class LineCap : std::uint8_t { Butt, Round, Square };

constexpr std::array<std::string_view, 3> json_names(LineCap) { return {"Butt", "Round", "Square"}; }

enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

constexpr std::array<std::string_view, 3> json_names(LineJoin) { return {"Miter", "Round", "Bevel"}; }

// The outline stroke of a shape layer. The member defaults are the stroke a
// JSON object without keys reads as: 3 px, opaque black, centred, butt caps,
// miter joins, solid.
struct ShapeStroke {
  float width = 3.0f;  // pixels
  Fill paint{Fill::Solid{{marblewick_color::ColorMode::Rgb, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f}}};
  float opacity = 1.0f;  // 0..1 (shown as a percentage)
  StrokeAlign align = StrokeAlign::Center;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 100.0f;
  // Alternating dash and gap lengths in stroke widths, an odd-length list
  // read twice over; empty for a solid stroke.
  std::vector<float> dashes;
  float dash_offset = 0.0f;  // start of the dash pattern along the path, in stroke widths

  // Limits of validate, all inclusive. The vector commands bound their
  // parameters by the same numbers.
  static constexpr float max_width = 1000000.0f;
  static constexpr float min_miter_limit = 1.0f;
  static constexpr float max_miter_limit = 500.0f;
  static constexpr float max_dash_offset = 1000000.0f;  // magnitude
  static constexpr std::size_t max_dashes = 32;
  static constexpr float max_dash = 10000.0f;
  static constexpr float min_dash_total = 0.01f;  // the float nearest 0.01

  // Nothing when the stroke is acceptable, else the message of the first
  // rule broken, in this order: width, opacity, miter limit, dash offset,
  // dash entries, dash total. NaN breaks every rule that names it. The
  // message is a static text; callers show it as the reason the stroke (or
  // its shape) was refused. Reading a stroke does not validate it: a stroke
  // from a file or preset is checked when next used.
  std::expected<void, std::string_view> validate() const;

  // Field by field, floats by value (a NaN is never equal).
  friend bool operator==(const ShapeStroke&, const ShapeStroke&) = default;

  // Every key may be missing and takes the member default above.
  static constexpr std::string_view json_name = "ShapeStroke";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("width", &ShapeStroke::width),
        json::with_default("paint", &ShapeStroke::paint),
        json::with_default("opacity", &ShapeStroke::opacity),
        json::with_default("align", &ShapeStroke::align),
        json::with_default("cap", &ShapeStroke::cap),
        json::with_default("join", &ShapeStroke::join),
        json::with_default("miter_limit", &ShapeStroke::miter_limit),
        json::with_default("dashes", &ShapeStroke::dashes),
        json::with_default("dash_offset", &ShapeStroke::dash_offset),
    };
  }
};

// The parameters of the shape tool that drew an outline, kept so that the
// shape can be edited by them: the alternatives of LiveShape below. The path
// stays the outline that is rendered; the builders clamp the values as
// noted, so any value is a valid record. Coordinates are document pixels,
// y downwards; a box is [x, y, width, height].
//
// The alternatives live at namespace scope (and are named LiveShape::Rect
// and so on through aliases) because a variant of classes nested in the
// class that holds it cannot see their member defaults.

struct LiveRect {
  // A negative width or height reaches left of x or above y.
  std::array<double, 4> rect{};
  // Top-left, top-right, bottom-right, bottom-left. Negative radii count as
  // 0; radii that overflow a side are scaled down together to fit.
  std::array<double, 4> radii{};

  friend bool operator==(const LiveRect&, const LiveRect&) = default;

  static constexpr std::string_view json_variant = "rect";
  static constexpr std::string_view json_name = "Rect";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{json::required("rect", &LiveRect::rect),
                      json::required("radii", &LiveRect::radii)};
  }
};

// The ellipse inscribed in the box.
struct LiveEllipse {
  std::array<double, 4> rect{};

  friend bool operator==(const LiveEllipse&, const LiveEllipse&) = default;

  static constexpr std::string_view json_variant = "ellipse";
  static constexpr std::string_view json_name = "Ellipse";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{json::required("rect", &LiveEllipse::rect)};
  }
};

// Corners on the ellipse inscribed in the box, the first at its top centre.
struct LivePolygon {
  std::array<double, 4> rect{};
  std::uint32_t sides = 0;  // the builder uses 3..100
  // Strictly between 0 and 1: a star with twice the corners, the inner ones
  // at this fraction of the outer radius; anything else: a plain polygon.
  double star_ratio = 0.0;
  double corner_radius = 0.0;  // 0: sharp corners

  friend bool operator==(const LivePolygon&, const LivePolygon&) = default;

  static constexpr std::string_view json_variant = "polygon";
  static constexpr std::string_view json_name = "Polygon";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("rect", &LivePolygon::rect),
        json::required("sides", &LivePolygon::sides),
        json::required("star_ratio", &LivePolygon::star_ratio),
        json::with_default("corner_radius", &LivePolygon::corner_radius, 0.0),
    };
  }
};

// A bar of full thickness `weight` centred on the segment from `from` to
// `to` (the ends may coincide); a negative weight counts as 0.
struct LiveLine {
  std::array<double, 2> from{};
  std::array<double, 2> to{};
  double weight = 0.0;

  friend bool operator==(const LiveLine&, const LiveLine&) = default;

  static constexpr std::string_view json_variant = "line";
  static constexpr std::string_view json_name = "Line";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("from", &LiveLine::from),
        json::required("to", &LiveLine::to),
        json::required("weight", &LiveLine::weight),
    };
  }
};

// JSON: one object holding "kind" ("rect", "ellipse", "polygon", "line") and
// that kind's fields flattened beside it, "kind" written first; or an array
// [kind, fields...].
struct LiveShape {
  using Rect = LiveRect;
  using Ellipse = LiveEllipse;
  using Polygon = LivePolygon;
  using Line = LiveLine;

  // In this order: the index is the stored kind and the order of the names
  // in an unknown-kind error.
  std::variant<Rect, Ellipse, Polygon, Line> value;

  friend bool operator==(const LiveShape&, const LiveShape&) = default;

  // Written and read as the tagged variant alone.
  static constexpr bool json_transparent = true;
};

constexpr marblewick_base::json::Tagged json_tagged(
    std::type_identity<std::variant<LiveRect, LiveEllipse, LivePolygon, LiveLine>>) {
  return {.name = "LiveShape", .tag = "kind"};
}

// The content of a shape layer: a vector outline filled with an optional
// paint and outlined with an optional stroke. Built field by field by the
// vector shape commands, the PSD import and the manifest reader; the member
// defaults are those of an outline with neither paint nor stroke.
//
// No JSON form of its own: the native manifest stores the fields by name,
// the path, fill, stroke and live shape in their JSON forms (null for none).
struct ShapeLayer {
  // The outline that is rendered; on a shape layer it also serves as the
  // layer's vector mask.
  Path path;
  std::optional<Fill> fill;           // none: unfilled
  std::optional<ShapeStroke> stroke;  // none: no stroke
  std::optional<LiveShape> live;      // none: no shape tool describes the outline
  // 0..1, the outline's density as a vector mask: below 1 the fill shows
  // beyond the path at 1 - density, over the whole canvas.
  float density = 1.0f;
  float feather = 0.0f;  // pixels by which the edge is softened
  // The last rendering, which the layer's pixels are taken from; none until
  // rendered. Copies share its tiles.
  std::optional<marblewick_raster::Surface> cache;
  // The PSD vector-mask block the shape was read from; PSD export writes it
  // back while it still decodes to `path`. Never changed in place, so
  // copies share it.
  SharedBytes psd_raw;

  // Field by field: floats by value, the cache by its pixels, psd_raw by
  // content (none equals only none).
  friend bool operator==(const ShapeLayer& a, const ShapeLayer& b);
};

}  // namespace marblewick_doc::vector
