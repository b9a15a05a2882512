#pragma once
// Sub-pixel edges: where the edge of a shape runs inside its one-pixel
// anti-aliased rim. The chisel bevels measure distances to this estimated
// edge rather than between pixel centres.
//
// `sharp_edges` finds the partly covered pixels that touch both an empty and
// a full pixel (normalised coverage, so a layer at partial opacity finds the
// same rim), gives each a Sobel normal and the edge's offset from its centre,
// and straightens the normals where neighbouring rim pixels lie on a common
// line. `edge_distance` then measures a point's distance to that edge; it
// only reads the table and may be called from many threads at once.

#include <cstddef>
#include <optional>

#include "libs/compose/effects/map.hpp"

namespace marblewick_compose::effects {

// The signed distance from a pixel centre to a straight edge that leaves the
// fraction `coverage` of the unit pixel covered, the edge's unit normal
// having the absolute components p and q (either order): positive when the
// centre is covered (coverage above 0.5). 0 for a non-finite coverage; an
// axis-aligned edge gives coverage - 0.5.
float edge_offset(float coverage, float p, float q);

// The rim of `map`. A map with zero width or height, whose data is not
// width * height values, or with 4,294,967,295 or more values gives an empty
// `index` and `edges` (with the map's width and height).
SharpEdges sharp_edges(const Map& map);

// The distance from pixel (px, py) to the edge estimated around the edge
// pixel (col, row), on the covered side (`inside`) or the empty side: the
// nearest of the 1.5 px long stretches of edge line centred on the edge
// pixels within two pixels of the foot point on (col, row)'s edge line, each
// counted only when (px, py) lies strictly on the asked side of it. Nothing
// when (col, row) is outside the map, not an edge pixel, has no normal, or
// (px, py) does not lie on the asked side of its edge line.
std::optional<float> edge_distance(const SharpEdges& edges, std::size_t px, std::size_t py,
                                   std::size_t col, std::size_t row, bool inside);

}  // namespace marblewick_compose::effects
