#pragma once
// Private to the mesh's own .cpp files.

#include "libs/geom/bezier_mesh.hpp"

namespace marblewick_geom::warp::detail {

// Panics unless the mesh has two knots per direction and exactly the points
// its knots imply: the edits index the grid from the knots alone.
void require_grid(const BezierMesh& mesh);

}  // namespace marblewick_geom::warp::detail
