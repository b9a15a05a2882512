#pragma once
// Bevel height fields: how far each pixel lies inside and outside the layer's
// shape, measured to the anti-aliased edge with sub-pixel accuracy near it
// (the chisel bevels ramp their heights on these), and `distance_field`, the
// one entry through which the GPU compositor asks for any effect field by
// kind, so both renderers read identical numbers.

#include <utility>
#include <vector>

#include "libs/compose/effects/map.hpp"

namespace marblewick_compose::effects {

// Inside field: positive inside the shape, −0.5 on empty pixels; within
// limit + 2 pixels of an edge it keeps the smaller of the distance to the
// nearest empty pixel centre (less 0.5) and the distance to the sub-pixel
// edge. `edges` is `sharp_edges` of the same map.
std::vector<float> bevel_dist_inside(const Map& map, const SharpEdges& edges, float limit);

// Outside field: positive outside the shape, −0.5 on non-empty pixels and
// minus the edge offset on edge pixels; beside an edge pixel it takes the
// distance to the sub-pixel edge whenever one exists.
std::vector<float> bevel_dist_outside(const Map& map, const SharpEdges& edges, float limit);

// (inside, outside), from one `sharp_edges` analysis. Effect preparation
// passes limit = max(bevel size, 1).
std::pair<std::vector<float>, std::vector<float>> bevel_dists(const Map& map, float limit);

// The field of `kind` over the coverage values (consumed) of a width ×
// height map; `parameter` is the limit of the two bevel kinds and unused
// otherwise. Holds no state; called concurrently by the GPU compositor.
std::vector<float> distance_field(FieldKind kind, std::vector<float> coverage, std::size_t width,
                                  std::size_t height, float parameter);

}  // namespace marblewick_compose::effects
