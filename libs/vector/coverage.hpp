#pragma once
// Paths to ready rasterizers, coverage over rectangles, the coverage source
// of a compiled fill, and the banded writer that renders a large rectangle
// into a Surface holding only a bounded number of bands at a time.

#include "libs/base/function_ref.hpp"
#include "libs/doc/vector.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/surface.hpp"
#include "libs/vector/raster.hpp"
#include "libs/vector/stroke.hpp"

#include <variant>
#include <vector>

namespace marblewick_vector {

using marblewick_doc::vector::Path;
using marblewick_geom::Rect;
using raster::Rasterizer;

// Fills are flattened at this tolerance unless a caller chooses otherwise.
inline constexpr double FILL_TOLERANCE = 0.01;  // px

// The sorted rasterizer of a path's fill, flattened at `tolerance` px: one
// component per run of subpaths glued by Join, the first combined as a
// union whatever its op, the others by the op of their first subpath; the
// path's fill rule and inversion. Never fails.
Rasterizer fill_rasterizer(const Path& path, double tolerance);

// The sorted rasterizer of the stroke outline of `geometry` along the path:
// the path flattened at a tolerance tied to the stroke width (a tenth of it,
// at most 4 x `tolerance`, at least 0.001 px), outlined with `tolerance` for
// round pieces, and filled as one non-zero union. Never fails.
Rasterizer stroke_rasterizer(const Path& path, const stroke::StrokeGeometry& geometry,
                             double tolerance);

// The flattening tolerance stroke_rasterizer uses for a stroke `width` px
// wide: max(min(4 x tolerance, max(width, 0.01) x 0.1), 0.001).
double stroke_flatten_tolerance(double width, double tolerance);

// fill_rasterizer at FILL_TOLERANCE, rendered over `rect` (Rasterizer::render).
std::vector<float> path_coverage(const Path& path, const Rect& rect);

// Coverage c after a density d below 1: 1 - (1 - c) * d, in 32-bit floats.
inline float apply_density(float coverage, float density) {
  return 1.0f - (1.0f - coverage) * density;
}

// The coverage source of a compiled fill, built by the shape compiler.
struct FillCoverage {
  // The rasterizer's coverage unchanged.
  struct Plain {
    Rasterizer rasterizer;
  };
  // Coverage c becomes 1 - (1 - c) * density: outside the shape the fill
  // shows at 1 - density.
  struct Dense {
    Rasterizer rasterizer;
    float density = 1.0f;  // 0..1
  };
  // Feathered coverage computed once: `values` row by row over `rect`,
  // `outside` everywhere else (and for any position beyond the values).
  struct Feathered {
    std::vector<float> values;
    Rect rect;
    float outside = 0.0f;
  };

  std::variant<Plain, Dense, Feathered> value;

  // width x height values over `rect`, row by row; none for an empty one.
  std::vector<float> render(const Rect& rect) const;
};

// One piece of a band's result: samples laid out as Surface::write_region
// takes them (the surface's samples per pixel, row by row), exactly
// samples x width x height of them.
struct BandPiece {
  Rect rect;
  std::vector<float> samples;
};
using BandResult = std::vector<BandPiece>;

// Rows per band: one tile stripe.
inline constexpr std::int32_t BAND_ROWS = marblewick_geom::TILE_SIZE;

// Renders `rect` into `surface` band by band. A band has the rectangle's
// full width and the rows of one 256-row tile stripe (the first and last may
// be shorter). `band` maps a band to its pieces; it is called for up to
// 2 x pool_threads() bands at once on the shared pool and must not touch the
// surface. Each batch's pieces are written on the calling thread, band by
// band and piece by piece in order, before the next batch starts. Nothing
// happens for an empty rectangle.
void render_bands(marblewick_raster::Surface& surface, const Rect& rect,
                  marblewick_base::FunctionRef<BandResult(const Rect& band)> band);

}  // namespace marblewick_vector
