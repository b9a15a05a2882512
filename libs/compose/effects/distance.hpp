#pragma once
// Distance fields of a coverage map: the one-dimensional squared distance
// transform, the exact Euclidean transform with nearest-pixel tracking, a
// chamfer transform seeded with sub-pixel coverage, the normalised ("local")
// coverage, and the inside and outside fields that strokes, glows, dilation
// and bevels read. The CPU effect preparation and the GPU compositor's field
// dispatcher both build their fields here, so the two renderers agree.
//
// Distances are in pixels between pixel centres (see map.hpp).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "libs/compose/effects/map.hpp"

namespace marblewick_compose::effects {

// The 1-D squared distance transform of the sampled function `input` (the
// lower envelope of the parabolas (p - q)^2 + f(q)), in 32-bit floats:
// output[p] = min over q of (p - q)^2 + f(q), argmin[p] the q attaining it
// (at an exact boundary the earlier parabola wins). `hull` and `argmin` must
// hold input.size() elements, `bounds` one more, `output` input.size():
// a shorter buffer panics. An empty input does nothing.
void dt1(std::span<const float> input, std::span<float> output, std::span<std::size_t> hull,
         std::span<float> bounds, std::span<std::size_t> argmin);

// The exact Euclidean distance from every pixel centre to the nearest pixel
// whose mask byte is non-zero, and that pixel's index y * width + x.
struct NearestField {
  std::vector<float> distances;
  std::vector<std::uint32_t> nearest;
};

// Without any seed every distance is about 1e10 (the square root of FAR).
// When width * height overflows, differs from mask.size() or is 2^32 or
// more, every distance is FAR and every index 0 (mask.size() of each).
NearestField edt_nearest(std::span<const std::uint8_t> mask, std::size_t width,
                         std::size_t height);

// Seed values propagated by a two-pass chamfer (weights 1, sqrt 2, sqrt 5),
// with the index of the seed each value came from (a pixel's own index when
// nothing improved it). Values whose count is not width * height come back
// unchanged.
struct ChamferField {
  std::vector<float> values;
  std::vector<std::size_t> nearest;
};
ChamferField chamfer_from(std::vector<float> values, std::size_t width, std::size_t height);

// Coverage normalised by its 3 x 3 neighbourhood maximum: a value at or below
// EMPTY_COVERAGE stays, any other becomes min(c / m, 1) with m the block's
// largest value (outside the map 0, NaN skipped, at least 0); a NaN quotient
// gives 1. A map whose data is not width * height values comes back as it is.
Map local_coverage(const Map& map);

// local_coverage of one pixel of a map whose data holds width * height values.
float local_coverage_at(const Map& map, std::size_t x, std::size_t y);

// Distance from the centres of non-empty pixels to the shape's edge, -0.5 on
// empty pixels (NaN coverage counts as non-empty). Exact (`chamfer` false):
// the Euclidean distance to the nearest empty pixel minus 0.5, ignoring
// partial coverage. Chamfer: seeded with the local coverage of rim pixels.
// One value per element of map.data.
std::vector<float> dist_inside_by(const Map& map, bool chamfer);

// Distance from the centres of empty pixels to the shape's edge, -0.5 on
// non-empty pixels (NaN coverage counts as empty). Exact: the distance to the
// nearest non-empty pixel minus 0.5, plus that pixel's uncovered fraction.
// Chamfer: seeded with 1 - coverage on non-empty pixels. One value per
// element of map.data.
std::vector<float> dist_outside_by(const Map& map, bool chamfer);

}  // namespace marblewick_compose::effects
