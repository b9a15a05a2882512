#pragma once
// The coverage rasterizer: closed polygons, grouped into components that
// combine by their subpath operations, turned into the exact fraction of
// each pixel's area inside the combined shape (one float per pixel, 0..1).
//
// A Rasterizer is built once (push_component calls, then sort_edges) and then
// only read: any number of threads may render any rectangles from it at
// once. Coverage values run row by row over a rectangle from the top, value
// (x, y) at (y - y0) * width + (x - x0).

#include "libs/doc/vector.hpp"
#include "libs/geom/point.hpp"
#include "libs/geom/rect.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace marblewick_vector::raster {

using marblewick_doc::vector::FillRule;
using marblewick_doc::vector::PathOp;
using marblewick_geom::Point;
using marblewick_geom::Rect;

// A closed polygon: the last point joins the first.
using Polygon = std::vector<Point>;

// One non-horizontal polygon side. x at height y is
// x_top + (y - y_top) * dx_dy.
struct Edge {
  double x_top = 0.0;     // x at the upper end (smaller y)
  double y_top = 0.0;     // y_top < y_bottom always
  double y_bottom = 0.0;
  double dx_dy = 0.0;     // always finite
  std::int32_t winding = 0;     // +1 when the side runs downwards in polygon order, else -1
  std::uint32_t component = 0;  // index into components()

  friend bool operator==(const Edge&, const Edge&) = default;
};

struct Component {
  FillRule fill_rule = FillRule::NonZero;
  PathOp op = PathOp::Combine;  // how it combines with the components before it

  friend bool operator==(const Component&, const Component&) = default;
};

// The box of the accepted edges' end points, in px.
struct Bounds {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Coordinates are clamped to this magnitude before they become edges.
inline constexpr double COORDINATE_CLAMP = 1e15;
// Below this a coverage value is written as 0.
inline constexpr float MIN_COVERAGE = 1e-6f;

class Rasterizer {
 public:
  // Empty: no components, no edges, no bounds. `inverted` covers the
  // outside of the shape (an empty inverted rasterizer covers everything).
  explicit Rasterizer(bool inverted = false) : inverted_(inverted) {}

  // Appends one component and the edges of its polygons. Polygons of fewer
  // than two points add nothing; a side with a non-finite coordinate is
  // dropped; coordinates are clamped to +-COORDINATE_CLAMP and widen the
  // bounds; horizontal sides are dropped.
  void push_component(std::span<const Polygon> polygons, PathOp op, FillRule fill_rule);

  // Sorts the edges by y_top, stably. Run once after the last
  // push_component and before rendering.
  void sort_edges();

  // The coverage over `rect`: width x height values (an empty rectangle
  // gives none). Tall, large rectangles are rendered in 32-row chunks on
  // the shared pool; the values do not depend on the split.
  std::vector<float> render(const Rect& rect) const;

  // The coverage over `rect` into out[0 .. width x height), on the calling
  // thread. A shorter slice panics.
  void render_into(const Rect& rect, std::span<float> out) const;

  const std::optional<Bounds>& bounds() const { return bounds_; }
  const std::vector<Edge>& edges() const { return edges_; }
  const std::vector<Component>& components() const { return components_; }
  bool inverted() const { return inverted_; }
  // True while every component after the first combines by Combine: the
  // sweep then only counts how many components cover a point.
  bool union_only() const { return union_only_; }

 private:
  std::optional<Bounds> bounds_;
  std::vector<Edge> edges_;
  std::vector<Component> components_;
  bool inverted_ = false;
  bool union_only_ = true;
};

}  // namespace marblewick_vector::raster
