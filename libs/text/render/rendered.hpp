#pragma once
// The result of rendering a type layer: the rectangle its ink can touch, in
// document pixels, and a surface holding the text's pixels at document
// coordinates (transparent zero everywhere else).

#include "libs/geom/rect.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_text::render {

struct Rendered {
  marblewick_geom::Rect rect;  // all zero for an empty rendering
  marblewick_raster::Surface surface;
};

}  // namespace marblewick_text::render
