// Smart-filter mask mixing and unmixing, tile cell by tile cell.

#include "libs/compose/filter_mask.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>


namespace marblewick_compose::filter_mask {
namespace {

using marblewick_geom::Rect;
using marblewick_raster::Surface;

// One pixel: u from the unfiltered surface, s from the second surface, out
// zero on entry; `samples` per pixel, alpha last when `alpha`.
using PixelFn = void (*)(const float* u, const float* s, float m, float* out,
                         std::size_t samples, bool alpha);

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

void mix_pixel(const float* u, const float* f, float m, float* out, std::size_t samples,
               bool alpha) {
  if (!alpha) {
    for (std::size_t i = 0; i < samples; ++i) out[i] = u[i] + m * (f[i] - u[i]);
    return;
  }
  const std::size_t colours = samples - 1;
  const float au = u[colours];
  const float af = f[colours];
  const float a = au + m * (af - au);
  if (a > 0.0f) {
    for (std::size_t i = 0; i < colours; ++i) {
      out[i] = clamp01((au * u[i] + m * (af * f[i] - au * u[i])) / a);
    }
  }
  out[colours] = a;
}

void unmix_pixel(const float* u, const float* b, float m, float* out, std::size_t samples,
                 bool alpha) {
  const std::size_t colours = alpha ? samples - 1 : samples;
  if (m < 0.0009765625f) {
    if (alpha && !(u[colours] > 0.0f)) return;  // stays all zeros
    std::copy(u, u + samples, out);
    return;
  }
  if (!alpha) {
    for (std::size_t i = 0; i < samples; ++i) out[i] = clamp01((b[i] - u[i]) / m + u[i]);
    return;
  }
  const float au = u[colours];
  const float ab = b[colours];
  const float a = clamp01((ab - au) / m + au);
  if (!(a > 0.0f)) return;
  for (std::size_t i = 0; i < colours; ++i) {
    out[i] = clamp01(((ab * b[i] - au * u[i]) / m + au * u[i]) / a);
  }
  out[colours] = a;
}

bool same_format(const Surface& a, const Surface& b) {
  return a.format().sample == b.format().sample && a.format().mode == b.format().mode &&
         a.format().alpha == b.format().alpha;
}

Surface blend_cells(const Surface& unfiltered, const Surface& second,
                    const marblewick_doc::LayerMask& mask, PixelFn pixel) {
  const Rect area = unfiltered.content_bounds().union_(second.content_bounds());
  Surface result = second;
  if (area.is_empty() || !same_format(unfiltered, second)) return result;

  const bool alpha = second.format().alpha;
  const std::size_t samples = second.format().samples();
  // Cells where neither surface stores a tile are left at the second
  // surface's default: always with alpha, and otherwise when the two
  // defaults are equal (they blend to that default).
  const bool skip_untouched = alpha || unfiltered.default_pixel() == second.default_pixel();

  std::vector<float> u;
  std::vector<float> s;
  std::vector<float> m;
  std::vector<float> out;
  for (const marblewick_geom::TileCoord cell : area.tiles()) {
    const Rect work = cell.rect().intersect(area);
    if (work.is_empty()) continue;
    if (skip_untouched && !unfiltered.has_tiles_in(work) && !second.has_tiles_in(work)) continue;
    unfiltered.read_region_into(work, u);
    second.read_region_into(work, s);
    mask.values_into(work, m);
    const std::size_t pixels = static_cast<std::size_t>(work.area());
    out.assign(pixels * samples, 0.0f);
    for (std::size_t p = 0; p < pixels; ++p) {
      const float v = p < m.size() ? std::clamp(m[p], 0.0f, 1.0f) : 1.0f;
      const std::size_t at = p * samples;
      pixel(u.data() + at, s.data() + at, v, out.data() + at, samples, alpha);
    }
    result.write_region(work, out);
  }
  result.prune();
  return result;
}

}  // namespace

Surface mix(const Surface& unfiltered, const Surface& filtered,
            const marblewick_doc::LayerMask& mask) {
  return blend_cells(unfiltered, filtered, mask, mix_pixel);
}

Surface unmix(const Surface& unfiltered, const Surface& blended,
              const marblewick_doc::LayerMask& mask) {
  return blend_cells(unfiltered, blended, mask, unmix_pixel);
}

}  // namespace marblewick_compose::filter_mask
