// Paths to rasterizers, the compiled fill's coverage, and the banded writer.

#include "libs/vector/coverage.hpp"

#include "libs/base/parallel.hpp"
#include "libs/vector/flatten.hpp"

#include <algorithm>
#include <cstddef>

namespace marblewick_vector {

using marblewick_doc::vector::PathOp;
using raster::Polygon;

Rasterizer fill_rasterizer(const Path& path, double tolerance) {
  Rasterizer rasterizer(path.inverted);
  std::vector<flatten::Polyline> lines = flatten::flatten_path(path, tolerance);
  // A Join subpath (other than the first) glues onto the group before it;
  // every other subpath starts a group, pushed as one component.
  std::size_t start = 0;
  const std::size_t n = path.subpaths.size();
  while (start < n) {
    std::size_t end = start + 1;
    while (end < n && path.subpaths[end].op == PathOp::Join) ++end;
    std::vector<Polygon> polygons;
    polygons.reserve(end - start);
    for (std::size_t i = start; i < end; ++i) polygons.push_back(std::move(lines[i].points));
    const PathOp op = start == 0 ? PathOp::Combine : path.subpaths[start].op;
    rasterizer.push_component(polygons, op, path.fill_rule);
    start = end;
  }
  rasterizer.sort_edges();
  return rasterizer;
}

double stroke_flatten_tolerance(double width, double tolerance) {
  return std::max(std::min(4.0 * tolerance, std::max(width, 0.01) * 0.1), 0.001);
}

Rasterizer stroke_rasterizer(const Path& path, const stroke::StrokeGeometry& geometry,
                             double tolerance) {
  const std::vector<flatten::Polyline> lines =
      flatten::flatten_path(path, stroke_flatten_tolerance(geometry.width, tolerance));
  const std::vector<Polygon> outline = stroke::stroke_polygons(lines, geometry, tolerance);
  Rasterizer rasterizer(false);
  rasterizer.push_component(outline, PathOp::Combine, marblewick_doc::vector::FillRule::NonZero);
  rasterizer.sort_edges();
  return rasterizer;
}

std::vector<float> path_coverage(const Path& path, const Rect& rect) {
  return fill_rasterizer(path, FILL_TOLERANCE).render(rect);
}

namespace {

struct RenderCoverage {
  const Rect& rect;

  std::vector<float> operator()(const FillCoverage::Plain& plain) const {
    return plain.rasterizer.render(rect);
  }

  std::vector<float> operator()(const FillCoverage::Dense& dense) const {
    std::vector<float> values = dense.rasterizer.render(rect);
    for (float& c : values) c = apply_density(c, dense.density);
    return values;
  }

  std::vector<float> operator()(const FillCoverage::Feathered& feathered) const {
    std::vector<float> values(rect.area(), feathered.outside);
    if (values.empty()) return values;
    const Rect& stored = feathered.rect;
    const Rect overlap = rect.intersect(stored);
    if (overlap.is_empty()) return values;
    const std::int64_t width = rect.width();
    const std::int64_t stored_width = std::max<std::int64_t>(stored.width(), 0);
    const auto stored_count = static_cast<std::int64_t>(feathered.values.size());
    for (std::int64_t y = overlap.y0; y < overlap.y1; ++y) {
      for (std::int64_t x = overlap.x0; x < overlap.x1; ++x) {
        const std::int64_t index = (y - stored.y0) * stored_width + (x - stored.x0);
        if (index >= stored_count) continue;
        values[static_cast<std::size_t>((y - rect.y0) * width + (x - rect.x0))] =
            feathered.values[static_cast<std::size_t>(index)];
      }
    }
    return values;
  }
};

}  // namespace

std::vector<float> FillCoverage::render(const Rect& rect) const {
  return std::visit(RenderCoverage{rect}, value);
}

void render_bands(marblewick_raster::Surface& surface, const Rect& rect,
                  marblewick_base::FunctionRef<BandResult(const Rect& band)> band) {
  if (rect.is_empty()) return;
  // Bands follow the tile stripes: stripe k holds rows 256k .. 256k + 255.
  const std::int64_t first_stripe = (std::int64_t{rect.y0} >> marblewick_geom::TILE_SHIFT)
                                    << marblewick_geom::TILE_SHIFT;
  const std::int64_t count = (std::int64_t{rect.y1} - 1 - first_stripe) / BAND_ROWS + 1;
  const auto band_rect = [&](std::int64_t k) {
    const std::int64_t top = first_stripe + k * BAND_ROWS;
    return Rect{rect.x0, static_cast<std::int32_t>(std::max<std::int64_t>(top, rect.y0)), rect.x1,
                static_cast<std::int32_t>(std::min<std::int64_t>(top + BAND_ROWS, rect.y1))};
  };

  // At most this many bands are rendered and held before they are written.
  const auto batch = static_cast<std::int64_t>(2 * std::max<std::size_t>(1, marblewick_base::pool_threads()));
  std::vector<BandResult> results;
  for (std::int64_t first = 0; first < count; first += batch) {
    const std::int64_t n = std::min(batch, count - first);
    results.assign(static_cast<std::size_t>(n), {});
    marblewick_base::parallel_for_each(n, [&](std::int64_t i) {
      results[static_cast<std::size_t>(i)] = band(band_rect(first + i));
    });
    for (const BandResult& result : results) {
      for (const BandPiece& piece : result) surface.write_region(piece.rect, piece.samples);
    }
  }
}

}  // namespace marblewick_vector
