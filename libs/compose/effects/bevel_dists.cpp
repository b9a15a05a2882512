#include "libs/compose/effects/bevel_dists.hpp"

#include <cmath>
#include <cstdint>

#include "libs/compose/effects/distance.hpp"
#include "libs/compose/effects/par_units.hpp"
#include "libs/compose/effects/sharp_edges.hpp"

namespace marblewick_compose::effects {

namespace {

// The edge pixel at index i, or null.
const EdgePixel* edge_at(const SharpEdges& edges, std::size_t i) {
  if (i >= edges.index.size()) return nullptr;
  const std::uint32_t slot = edges.index[i];
  if (slot == 0 || slot > edges.edges.size()) return nullptr;
  return &edges.edges[slot - 1];
}

// Among the edge pixels of the 3 × 3 block around (bx, by), the one nearest
// to (x, y): rows top to bottom, columns left to right, the first on ties.
// False when the block holds none.
bool nearest_edge_around(const SharpEdges& edges, std::size_t bx, std::size_t by, std::size_t x,
                         std::size_t y, std::size_t& cx, std::size_t& cy) {
  bool found = false;
  std::int64_t best = 0;
  for (std::int64_t dy = -1; dy <= 1; ++dy) {
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      const std::int64_t px = static_cast<std::int64_t>(bx) + dx;
      const std::int64_t py = static_cast<std::int64_t>(by) + dy;
      if (px < 0 || py < 0) continue;
      const auto ux = static_cast<std::size_t>(px);
      const auto uy = static_cast<std::size_t>(py);
      if (ux >= edges.width || uy >= edges.height) continue;
      if (edge_at(edges, uy * edges.width + ux) == nullptr) continue;
      const std::int64_t ex = px - static_cast<std::int64_t>(x);
      const std::int64_t ey = py - static_cast<std::int64_t>(y);
      const std::int64_t d2 = ex * ex + ey * ey;
      if (!found || d2 < best) {
        found = true;
        best = d2;
        cx = ux;
        cy = uy;
      }
    }
  }
  return found;
}

}  // namespace

std::vector<float> bevel_dist_inside(const Map& map, const SharpEdges& edges, float limit) {
  const std::size_t w = map.width;
  const std::vector<std::uint8_t> empty = covered(map, Cover::Empty);
  const NearestField field = edt_nearest(empty, w, map.height);
  const bool has_edges = !edges.edges.empty();
  return par_fill<float>(map.data.size(), w, [&](std::size_t i) -> float {
    if (i < empty.size() && empty[i] != 0) return -0.5f;
    if (const EdgePixel* edge = edge_at(edges, i)) return edge->offset;
    const float d = i < field.distances.size() ? field.distances[i] : FAR;
    const float centre = d - 0.5f;
    if (!(d <= limit + 2.0f) || !has_edges || w == 0) return centre;
    // Near the edge: the distance to the sub-pixel edge found around the
    // nearest empty pixel, when it is shorter.
    const std::size_t x = i % w;
    const std::size_t y = i / w;
    const std::uint32_t n = field.nearest[i];
    std::size_t cx = 0;
    std::size_t cy = 0;
    if (!nearest_edge_around(edges, n % w, n / w, x, y, cx, cy)) return centre;
    const std::optional<float> dd = edge_distance(edges, x, y, cx, cy, true);
    if (!dd || std::isnan(*dd)) return centre;
    if (std::isnan(centre)) return *dd;
    return std::min(centre, *dd);
  });
}

std::vector<float> bevel_dist_outside(const Map& map, const SharpEdges& edges, float limit) {
  const std::size_t w = map.width;
  const std::vector<std::uint8_t> filled = covered(map, Cover::NonEmpty);
  const NearestField field = edt_nearest(filled, w, map.height);
  return par_fill<float>(map.data.size(), w, [&](std::size_t i) -> float {
    if (const EdgePixel* edge = edge_at(edges, i)) return -edge->offset;
    if (i < filled.size() && filled[i] != 0) return -0.5f;
    const float d = i < field.distances.size() ? field.distances[i] : FAR;
    const std::size_t n = i < field.nearest.size() ? field.nearest[i] : 0;
    const EdgePixel* edge = w == 0 ? nullptr : edge_at(edges, n);
    if (edge == nullptr) {
      // The nearest non-empty pixel is solid or a soft rim without a line:
      // correct by its uncovered share (NaN coverage counts as full).
      const float c = n < map.data.size() ? map.data[n] : 1.0f;
      const float cn = std::isnan(c) ? 1.0f : std::min(c, 1.0f);
      return d - (cn - 0.5f);
    }
    const std::size_t x = i % w;
    const std::size_t y = i / w;
    const std::size_t col = n % w;
    const std::size_t row = n / w;
    if (d <= limit + 2.0f) {
      const std::optional<float> dd = edge_distance(edges, x, y, col, row, false);
      return dd ? *dd : d - edge->offset;
    }
    // Far away: the nearest edge pixel's own line, without a window search.
    const float nx = edge->normal[0];
    const float ny = edge->normal[1];
    if (nx == 0.0f && ny == 0.0f) return d - edge->offset;
    const float ex = static_cast<float>(x) - static_cast<float>(col);
    const float ey = static_cast<float>(y) - static_cast<float>(row);
    const float sigma = (nx * ex + edge->offset) + ny * ey;
    if (!(sigma < 0.0f)) return d - edge->offset;
    return std::hypot(-sigma, std::max(std::fabs(nx * ey - ny * ex) - 0.75f, 0.0f));
  });
}

std::pair<std::vector<float>, std::vector<float>> bevel_dists(const Map& map, float limit) {
  const SharpEdges edges = sharp_edges(map);
  std::vector<float> inside = bevel_dist_inside(map, edges, limit);
  std::vector<float> outside = bevel_dist_outside(map, edges, limit);
  return {std::move(inside), std::move(outside)};
}

std::vector<float> distance_field(FieldKind kind, std::vector<float> coverage, std::size_t width,
                                  std::size_t height, float parameter) {
  Map map{std::move(coverage), width, height};
  switch (kind) {
    case FieldKind::Outside:
    case FieldKind::OutsideAlias:
      return dist_outside_by(map, false);
    case FieldKind::Inside:
      return dist_inside_by(map, false);
    case FieldKind::BevelOutside:
      return bevel_dist_outside(map, sharp_edges(map), parameter);
    case FieldKind::BevelInside:
      return bevel_dist_inside(map, sharp_edges(map), parameter);
    case FieldKind::OutsideChamfer:
      return dist_outside_by(map, true);
    case FieldKind::InvertedOutsideChamfer:
      for (float& v : map.data) v = 1.0f - v;
      return dist_outside_by(map, true);
    case FieldKind::InsideChamfer:
      return dist_inside_by(map, true);
    case FieldKind::LocalOutside:
      return dist_outside_by(local_coverage(map), false);
    case FieldKind::LocalOutsideChamfer:
      return dist_outside_by(local_coverage(map), true);
  }
  return dist_outside_by(map, false);  // a byte outside the table: the plain field
}

}  // namespace marblewick_compose::effects
