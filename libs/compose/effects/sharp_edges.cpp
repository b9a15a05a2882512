#include "libs/compose/effects/sharp_edges.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "libs/base/num_cast.hpp"
#include "libs/compose/effects/distance.hpp"
#include "libs/compose/effects/par_units.hpp"

namespace marblewick_compose::effects {

namespace {

using Point = std::array<float, 2>;

// max(v, 0) with NaN as 0.
float at_least_zero(float v) { return v > 0.0f ? v : 0.0f; }

bool has_normal(const EdgePixel& e) { return e.normal[0] != 0.0f || e.normal[1] != 0.0f; }

// The edge pixel at (x, y), or nothing.
const EdgePixel* edge_at(const SharpEdges& t, std::size_t x, std::size_t y) {
  if (x >= t.width || y >= t.height) return nullptr;
  const std::size_t i = y * t.width + x;
  if (i >= t.index.size()) return nullptr;
  const std::uint32_t slot = t.index[i];
  if (slot == 0 || slot > t.edges.size()) return nullptr;
  return &t.edges[slot - 1];
}

// The rim pixels of row y, in increasing x.
void scan_row(const Map& map, std::size_t y, std::vector<EdgePixel>& out) {
  const std::size_t w = map.width;
  const std::size_t h = map.height;
  auto m = [&](std::size_t x, std::size_t yy) { return map.data[yy * w + x]; };
  auto local = [&](std::size_t x, std::size_t yy) { return local_coverage_at(map, x, yy); };
  // L at a position clamped into the map: the border pixel repeats.
  auto local_clamped = [&](std::int64_t x, std::int64_t yy) {
    const auto cx = static_cast<std::size_t>(std::clamp<std::int64_t>(x, 0, std::int64_t(w) - 1));
    const auto cy = static_cast<std::size_t>(std::clamp<std::int64_t>(yy, 0, std::int64_t(h) - 1));
    return local(cx, cy);
  };
  // Whether some neighbour inside the map passes `test`.
  auto any_neighbour = [&](std::size_t x, auto test) {
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const std::int64_t nx = std::int64_t(x) + dx;
        const std::int64_t ny = std::int64_t(y) + dy;
        if (nx < 0 || ny < 0 || nx >= std::int64_t(w) || ny >= std::int64_t(h)) continue;
        if (test(std::size_t(nx), std::size_t(ny))) return true;
      }
    }
    return false;
  };

  for (std::size_t x = 0; x < w; ++x) {
    if (m(x, y) <= EMPTY_COVERAGE) continue;  // NaN goes on
    // NaN neighbours are not empty.
    if (!any_neighbour(x, [&](std::size_t nx, std::size_t ny) { return m(nx, ny) <= EMPTY_COVERAGE; })) {
      continue;
    }
    const float u = local(x, y);
    if (u >= FULL_COVERAGE) continue;
    if (!any_neighbour(x, [&](std::size_t nx, std::size_t ny) { return local(nx, ny) >= FULL_COVERAGE; })) {
      continue;
    }

    const auto ix = static_cast<std::int64_t>(x);
    const auto iy = static_cast<std::int64_t>(y);
    auto l = [&](std::int64_t dx, std::int64_t dy) { return local_clamped(ix + dx, iy + dy); };
    const float gx = (l(1, 1) + (l(1, -1) + 2.0f * l(1, 0))) - (l(-1, 1) + (l(-1, -1) + 2.0f * l(-1, 0)));
    const float gy = (l(1, 1) + (l(-1, 1) + 2.0f * l(0, 1))) - (l(1, -1) + (l(-1, -1) + 2.0f * l(0, -1)));
    const float mag = std::hypot(gx, gy);
    EdgePixel e;
    e.pixel = static_cast<std::uint32_t>(y * w + x);
    e.coverage = u;
    if (std::isfinite(mag) && mag > 0.000001f) e.normal = {gx / mag, gy / mag};
    // Without a direction the edge is taken as axis-aligned.
    e.offset = has_normal(e) ? edge_offset(u, std::fabs(e.normal[0]), std::fabs(e.normal[1]))
                             : edge_offset(u, 1.0f, 0.0f);
    out.push_back(e);
  }
}

// Straightens the normals of edge pixels whose neighbours within radius 3
// lie on a common line. Reads only the normals and edge points as they were
// before it started, so the order of the edge pixels does not matter.
void refine_edge_normals(SharpEdges& t) {
  const std::size_t count = t.edges.size();
  std::vector<Point> normals(count);
  std::vector<Point> points(count);
  for (std::size_t k = 0; k < count; ++k) {
    const EdgePixel& e = t.edges[k];
    const auto x = static_cast<float>(e.pixel % t.width);
    const auto y = static_cast<float>(e.pixel / t.width);
    normals[k] = e.normal;
    points[k] = {x - e.normal[0] * e.offset, y - e.normal[1] * e.offset};
  }

  auto refine = [&](std::vector<Point>& listed, std::size_t k, EdgePixel& e) {
    const Point o = normals[k];
    const auto x = static_cast<std::int64_t>(e.pixel % t.width);
    const auto y = static_cast<std::int64_t>(e.pixel / t.width);
    listed.clear();
    float sum_x = 0.0f;
    float sum_y = 0.0f;
    for (std::int64_t dy = -3; dy <= 3; ++dy) {
      for (std::int64_t dx = -3; dx <= 3; ++dx) {
        if (dx * dx + dy * dy > 9) continue;
        const std::int64_t nx = x + dx;
        const std::int64_t ny = y + dy;
        if (nx < 0 || ny < 0) continue;
        const EdgePixel* other = edge_at(t, std::size_t(nx), std::size_t(ny));
        if (other == nullptr) continue;
        const auto j = static_cast<std::size_t>(other - t.edges.data());
        if (!(normals[j][0] * o[0] + normals[j][1] * o[1] > 0.9f)) continue;
        listed.push_back(points[j]);
        sum_x += points[j][0];
        sum_y += points[j][1];
      }
    }
    if (listed.size() < 3) return;

    const auto n = static_cast<float>(listed.size());
    const float mean_x = sum_x / n;
    const float mean_y = sum_y / n;
    float sxx = 0.0f;
    float sxy = 0.0f;
    float syy = 0.0f;
    for (const Point& p : listed) {
      const float dx = p[0] - mean_x;
      const float dy = p[1] - mean_y;
      sxx += dx * dx;
      sxy += dx * dy;
      syy += dy * dy;
    }
    const float half = (sxx + syy) * 0.5f;
    const float root = std::sqrt(sxy * sxy + ((sxx - syy) * 0.25f) * (sxx - syy));
    const float along = (half + root) / n;
    const float across = (half - root) / n;
    // Spread more than 0.7 px along a line and less than 0.1 px across it.
    if (!(std::sqrt(at_least_zero(along)) > 0.7f) || std::sqrt(at_least_zero(across)) >= 0.1f) return;

    const float theta = std::atan2(2.0f * sxy, sxx - syy) * 0.5f;
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    // The line's normal on the side of the old one (ties take (-s, c)).
    e.normal = o[1] * c < o[0] * s ? Point{s, -c} : Point{-s, c};
    e.offset = edge_offset(e.coverage, std::fabs(s), std::fabs(c));
  };
  par_units(Work{count, REFINE_THREADS_FROM}, Units<EdgePixel>{t.edges, 1},
            [] { return std::vector<Point>{}; },
            [&](std::vector<Point>& listed, std::size_t k, std::span<EdgePixel> e) {
              refine(listed, k, e[0]);
            });
}

}  // namespace

float edge_offset(float coverage, float p, float q) {
  if (!std::isfinite(coverage)) return 0.0f;
  const float big = std::fmax(p, q);  // fmax and fmin pass over a NaN weight
  const float small = std::fmin(p, q);
  const float t = std::clamp(coverage > 0.5f ? 1.0f - coverage : coverage, 0.0f, 0.5f);
  const float r = big > 0.0f ? small / (2.0f * big) : 0.0f;
  const float m = t >= r ? big * (0.5f - t) : (big + small) * 0.5f - std::sqrt((2.0f * big * small) * t);
  return coverage > 0.5f ? m : -m;
}

SharpEdges sharp_edges(const Map& map) {
  SharpEdges out;
  out.width = map.width;
  out.height = map.height;
  const auto area = marblewick_base::checked_mul(std::uint64_t{map.width}, std::uint64_t{map.height});
  if (map.width == 0 || map.height == 0 || !area || *area != map.data.size() ||
      *area >= 4294967295u) {
    return out;
  }
  const std::size_t n = map.data.size();

  // One list per row, joined in row order: `edges` is in pixel order for
  // any number of workers.
  std::vector<std::vector<EdgePixel>> rows(map.height);
  par_units(Work{n}, Units<std::vector<EdgePixel>>{rows, 1}, no_scratch,
            [&](NoScratch&, std::size_t y, std::span<std::vector<EdgePixel>> row) {
              scan_row(map, y, row[0]);
            });
  std::size_t total = 0;
  for (const auto& row : rows) total += row.size();
  out.edges.reserve(total);
  for (const auto& row : rows) out.edges.insert(out.edges.end(), row.begin(), row.end());

  out.index.assign(n, 0);
  for (std::size_t k = 0; k < out.edges.size(); ++k) {
    out.index[out.edges[k].pixel] = static_cast<std::uint32_t>(k + 1);
  }
  refine_edge_normals(out);
  return out;
}

std::optional<float> edge_distance(const SharpEdges& edges, std::size_t px, std::size_t py,
                                   std::size_t col, std::size_t row, bool inside) {
  const EdgePixel* own = edge_at(edges, col, row);
  if (own == nullptr || !has_normal(*own)) return std::nullopt;
  const auto fpx = static_cast<float>(px);
  const auto fpy = static_cast<float>(py);
  // Signed distance of p from e's edge line, positive on the covered side.
  auto signed_distance = [&](const EdgePixel& e, std::size_t ex, std::size_t ey) {
    const float dx = fpx - static_cast<float>(ex);
    const float dy = fpy - static_cast<float>(ey);
    return (e.normal[0] * dx + e.normal[1] * dy) + e.offset;
  };
  // Distance to the 1.5 px stretch of e's edge line centred on e, when p
  // lies strictly on the asked side of it.
  auto segment = [&](const EdgePixel& e, std::size_t ex, std::size_t ey) -> std::optional<float> {
    const float v = signed_distance(e, ex, ey);
    const float side = inside ? v : -v;
    if (!(side > 0.0f)) return std::nullopt;
    const float dx = fpx - static_cast<float>(ex);
    const float dy = fpy - static_cast<float>(ey);
    const float along = std::fabs(e.normal[0] * dy - dx * e.normal[1]);
    return std::hypot(side, at_least_zero(along - 0.75f));
  };

  std::optional<float> first = segment(*own, col, row);
  if (!first) return std::nullopt;
  float best = *first;

  // The window around the foot of p on the own edge line.
  const float v = signed_distance(*own, col, row);
  const auto rx = marblewick_base::saturating_round<std::int64_t>(fpx - own->normal[0] * v);
  const auto ry = marblewick_base::saturating_round<std::int64_t>(fpy - own->normal[1] * v);
  const auto w = static_cast<std::int64_t>(edges.width);
  const auto h = static_cast<std::int64_t>(edges.height);
  const std::int64_t x0 = std::max<std::int64_t>(rx - 2, 0);
  const std::int64_t y0 = std::max<std::int64_t>(ry - 2, 0);
  const std::int64_t x1 = std::min<std::int64_t>(rx + 2, w - 1);
  const std::int64_t y1 = std::min<std::int64_t>(ry + 2, h - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      const EdgePixel* e = edge_at(edges, std::size_t(x), std::size_t(y));
      if (e == nullptr || !has_normal(*e)) continue;
      const std::optional<float> d = segment(*e, std::size_t(x), std::size_t(y));
      if (d && !std::isnan(*d) && (std::isnan(best) || *d < best)) best = *d;
    }
  }
  return best;
}

}  // namespace marblewick_compose::effects
