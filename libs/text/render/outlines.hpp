#pragma once
// A laid-out text's glyph outlines as curves in document pixels, for turning
// type into paths: each glyph placed as the renderers place it (slant,
// scale, shift, orientation, path, style warp), curves kept as curves.
// Synthetic bold and decorations are not outlines.

#include "libs/geom/affine.hpp"
#include "libs/text/layout/text_layout.hpp"
#include "libs/text/raster/xform.hpp"
#include "libs/text/warp.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace marblewick_text::render {

struct PathEl {
  enum class Kind : std::uint8_t { MoveTo, LineTo, QuadTo, CurveTo, Close } kind = Kind::MoveTo;
  // The control points, then the end point; unused ones are zero.
  std::array<marblewick_geom::Point, 3> points{};

  friend bool operator==(const PathEl&, const PathEl&) = default;
};

// The outline pen that records one glyph: points through the glyph matrix,
// the style warp if any, then the layer transform.
class Recorder {
 public:
  Recorder(const raster::Xform& glyph, const raster::Xform& layer, const warp::Warp* style_warp)
      : glyph_(glyph), layer_(layer), warp_(style_warp) {}

  marblewick_geom::Point map(float x, float y) const;
  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void close();

  std::vector<PathEl>& elements() { return elements_; }

 private:
  raster::Xform glyph_;
  raster::Xform layer_;
  const warp::Warp* warp_;
  std::vector<PathEl> elements_;
};

// One element list per glyph that drew something, in glyph order.
std::vector<std::vector<PathEl>> outlines(const layout::TextLayout& layout,
                                          const marblewick_geom::Affine& transform,
                                          const warp::Warp* deformation);

}  // namespace marblewick_text::render
