#include "libs/compose/effects/distance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"
#include "libs/compose/effects/par_units.hpp"

namespace marblewick_compose::effects {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// width * height when the data holds exactly that many values.
bool is_whole(const Map& map) {
  const auto n = marblewick_base::checked_mul(std::uint64_t{map.width}, std::uint64_t{map.height});
  return n && *n == map.data.size();
}

// q * q formed as an integer, then converted: exact up to 2^24, and 64-bit
// so that lines longer than 65,535 do not wrap.
float square(std::size_t q) { return static_cast<float>(std::uint64_t{q} * std::uint64_t{q}); }

// The column stride of the exact transform's column-major intermediates.
// The row pass reads one value per column; with a stride of a multiple of
// 1 KiB those reads fall on a few cache sets and evict each other, so such
// columns get 16 values of padding.
std::size_t column_stride(std::size_t height) {
  return height >= 256 && height % 256 == 0 ? height + 16 : height;
}

// The transform of one line of `n` values already in `scratch.input`.
void dt1_line(Dt1Scratch& scratch, std::size_t n) {
  dt1(std::span(scratch.input).first(n), std::span(scratch.output).first(n),
      std::span(scratch.hull).first(n), std::span(scratch.bounds).first(n + 1),
      std::span(scratch.argmin).first(n));
}

}  // namespace

void dt1(std::span<const float> input, std::span<float> output, std::span<std::size_t> hull,
         std::span<float> bounds, std::span<std::size_t> argmin) {
  const std::size_t n = input.size();
  if (n == 0) return;
  if (output.size() < n || hull.size() < n || bounds.size() < n + 1 || argmin.size() < n) {
    MW_PANIC("distance transform buffers are shorter than the line; size them with Dt1Scratch::new_");
  }

  // The lower envelope: hull[0..k] are its parabolas, bounds[j] where
  // parabola j takes over from j - 1.
  std::size_t k = 0;
  hull[0] = 0;
  bounds[0] = -INF;
  bounds[1] = INF;
  for (std::size_t q = 1; q < n; ++q) {
    float s = 0.0f;
    for (;;) {
      const std::size_t v = hull[k];
      s = ((square(q) + input[q]) - (square(v) + input[v])) /
          (2.0f * static_cast<float>(q) - 2.0f * static_cast<float>(v));
      // An intersection equal to the top's boundary replaces the top.
      if (k > 0 && bounds[k] >= s) {
        --k;
        continue;
      }
      break;
    }
    if (k == 0 && bounds[0] >= s) {
      hull[0] = q;
      bounds[0] = -INF;
      bounds[1] = INF;
    } else {
      ++k;
      hull[k] = q;
      bounds[k] = s;
      bounds[k + 1] = INF;
    }
  }

  k = 0;
  for (std::size_t q = 0; q < n; ++q) {
    const float p = static_cast<float>(q);
    while (bounds[k + 1] < p) ++k;  // strictly: at a boundary the earlier parabola wins
    const std::size_t v = hull[k];
    const float d = p - static_cast<float>(v);
    output[q] = d * d + input[v];
    argmin[q] = v;
  }
}

NearestField edt_nearest(std::span<const std::uint8_t> mask, std::size_t width,
                         std::size_t height) {
  const auto area = marblewick_base::checked_mul(std::uint64_t{width}, std::uint64_t{height});
  if (!area || *area != mask.size() || *area >= (std::uint64_t{1} << 32)) {
    return {std::vector<float>(mask.size(), FAR), std::vector<std::uint32_t>(mask.size(), 0)};
  }
  const std::size_t n = mask.size();
  const std::size_t line = std::max(width, height);
  auto make_scratch = [line] { return Dt1Scratch::new_(line); };

  // Pass 1, a column per unit, stored column-major (column x at x * stride)
  // so that each unit writes one contiguous slice.
  const std::size_t stride = column_stride(height);
  std::vector<float> col_sq(width * stride);
  std::vector<std::uint32_t> col_row(width * stride);
  par_units(Work{n}, Units<float>{col_sq, stride}, Units<std::uint32_t>{col_row, stride},
            make_scratch,
            [&](Dt1Scratch& s, std::size_t x, std::span<float> sq, std::span<std::uint32_t> rows) {
              for (std::size_t y = 0; y < height; ++y) {
                s.input[y] = mask[y * width + x] != 0 ? 0.0f : FAR;
              }
              dt1_line(s, height);
              for (std::size_t y = 0; y < height; ++y) {
                sq[y] = s.output[y];
                rows[y] = static_cast<std::uint32_t>(s.argmin[y]);
              }
            });

  // Pass 2, a row per unit, over the column results.
  NearestField out{std::vector<float>(n), std::vector<std::uint32_t>(n)};
  const auto w32 = static_cast<std::uint32_t>(width);
  par_units(Work{n}, Units<float>{out.distances, width}, Units<std::uint32_t>{out.nearest, width},
            make_scratch,
            [&](Dt1Scratch& s, std::size_t y, std::span<float> dist, std::span<std::uint32_t> near) {
              for (std::size_t x = 0; x < width; ++x) s.input[x] = col_sq[x * stride + y];
              dt1_line(s, width);
              for (std::size_t x = 0; x < width; ++x) {
                const std::size_t v = s.argmin[x];
                dist[x] = std::sqrt(s.output[x]);
                // Below 2^32: width * height is.
                near[x] = w32 * col_row[v * stride + y] + static_cast<std::uint32_t>(v);
              }
            });
  return out;
}

ChamferField chamfer_from(std::vector<float> values, std::size_t width, std::size_t height) {
  ChamferField out{std::move(values), {}};
  out.nearest.resize(out.values.size());
  for (std::size_t i = 0; i < out.nearest.size(); ++i) out.nearest[i] = i;
  const auto area = marblewick_base::checked_mul(std::uint64_t{width}, std::uint64_t{height});
  if (!area || *area != out.values.size()) return out;

  struct Step {
    int dx;
    int dy;
    float weight;
  };
  constexpr float SQRT2 = 1.4142135f;
  constexpr float SQRT5 = 2.236068f;
  // Tried in this order; the first of equal candidates wins.
  constexpr Step STEPS[] = {{-1, 0, 1.0f},   {-1, -1, SQRT2}, {0, -1, 1.0f},  {1, -1, SQRT2},
                            {-1, -2, SQRT5}, {1, -2, SQRT5},  {-2, -1, SQRT5}, {2, -1, SQRT5}};
  const auto w = static_cast<std::int64_t>(width);
  const auto h = static_cast<std::int64_t>(height);
  std::vector<float>& v = out.values;
  std::vector<std::size_t>& near = out.nearest;
  // Updates in place, so improvements propagate within a pass.
  auto relax = [&](std::int64_t x, std::int64_t y, int sign) {
    const auto i = static_cast<std::size_t>(y * w + x);
    for (const Step& step : STEPS) {
      const std::int64_t nx = x + sign * step.dx;
      const std::int64_t ny = y + sign * step.dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const auto j = static_cast<std::size_t>(ny * w + nx);
      const float candidate = v[j] + step.weight;
      if (v[i] > candidate) {
        v[i] = candidate;
        near[i] = near[j];
      }
    }
  };
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) relax(x, y, 1);
  }
  for (std::int64_t y = h - 1; y >= 0; --y) {
    for (std::int64_t x = w - 1; x >= 0; --x) relax(x, y, -1);
  }
  return out;
}

float local_coverage_at(const Map& map, std::size_t x, std::size_t y) {
  const float v = map.data[y * map.width + x];
  if (v <= EMPTY_COVERAGE) return v;
  float m = 0.0f;  // comparisons skip NaN and keep m at least 0
  const std::size_t y0 = y == 0 ? 0 : y - 1;
  const std::size_t x0 = x == 0 ? 0 : x - 1;
  const std::size_t y1 = std::min(y + 2, map.height);
  const std::size_t x1 = std::min(x + 2, map.width);
  for (std::size_t yy = y0; yy < y1; ++yy) {
    for (std::size_t xx = x0; xx < x1; ++xx) {
      const float c = map.data[yy * map.width + xx];
      if (c > m) m = c;
    }
  }
  const float q = v / m;
  return q < 1.0f ? q : 1.0f;  // a NaN quotient gives 1
}

Map local_coverage(const Map& map) {
  if (!is_whole(map)) return map;
  Map out{std::vector<float>(map.data.size()), map.width, map.height};
  for (std::size_t y = 0; y < map.height; ++y) {
    for (std::size_t x = 0; x < map.width; ++x) {
      out.data[y * map.width + x] = local_coverage_at(map, x, y);
    }
  }
  return out;
}

std::vector<float> dist_inside_by(const Map& map, bool chamfer) {
  const std::span<const float> c = map.data;
  if (chamfer) {
    const Map local = local_coverage(map);
    std::vector<float> seeds(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      const float u = local.data[i];
      seeds[i] = c[i] <= EMPTY_COVERAGE ? 0.0f : u < FULL_COVERAGE ? u : FAR;
    }
    const ChamferField field = chamfer_from(std::move(seeds), map.width, map.height);
    std::vector<float> out(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      out[i] = c[i] <= EMPTY_COVERAGE ? -0.5f : field.values[i] - 0.5f;
    }
    return out;
  }
  const std::vector<std::uint8_t> empty = covered(map, Cover::Empty);
  const NearestField field = edt_nearest(empty, map.width, map.height);
  return par_fill<float>(c.size(), map.width, [&](std::size_t i) {
    if (i < empty.size() && empty[i] != 0) return -0.5f;
    const float d = i < field.distances.size() ? field.distances[i] : FAR;
    return d - 0.5f;
  });
}

std::vector<float> dist_outside_by(const Map& map, bool chamfer) {
  const std::span<const float> c = map.data;
  // NaN counts as empty here: the comparison is false.
  auto non_empty = [](float v) { return v > EMPTY_COVERAGE; };
  if (chamfer) {
    std::vector<float> seeds(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      seeds[i] = non_empty(c[i]) ? 1.0f - std::min(c[i], 1.0f) : FAR;
    }
    const ChamferField field = chamfer_from(std::move(seeds), map.width, map.height);
    std::vector<float> out(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      out[i] = non_empty(c[i]) ? -0.5f : field.values[i] - 0.5f;
    }
    return out;
  }
  const std::vector<std::uint8_t> seeds = covered(map, Cover::NonEmpty);
  const NearestField field = edt_nearest(seeds, map.width, map.height);
  return par_fill<float>(c.size(), map.width, [&](std::size_t i) {
    if (i < seeds.size() && seeds[i] != 0) return -0.5f;
    if (i >= field.distances.size()) return FAR;
    const std::size_t n = field.nearest[i];
    float cn = n < c.size() ? c[n] : 0.0f;
    cn = std::isnan(cn) ? 1.0f : std::min(cn, 1.0f);
    // A partly covered nearest pixel moves the edge out by its uncovered part.
    return (field.distances[i] - 0.5f) + (1.0f - cn);
  });
}

}  // namespace marblewick_compose::effects
