#include "libs/doc/mask.hpp"

#include <array>
#include <cstddef>

namespace marblewick_doc {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;

constexpr PixelFormat kMaskFormat{ColorMode::Grayscale, SampleType::U8, false};

LayerMask solid_mask(float value) {
  const std::array<float, 1> pixel{value};
  return LayerMask{.surface = marblewick_raster::Surface::with_default(kMaskFormat, pixel)};
}

// The density both reads apply. At 1 and above the stored values stand as
// read (a density above 1 would push values below 0); NaN counts as 1, as
// the "below 1" test of the rectangle read already treats it; a negative
// density counts as 0 rather than pushing values above 1.
float working_density(float density) {
  if (!(density < 1.0f)) return 1.0f;
  if (density < 0.0f) return 0.0f;
  return density;
}

float weaken(float stored, float density) { return 1.0f - (1.0f - stored) * density; }

}  // namespace

LayerMask LayerMask::reveal_all() { return solid_mask(1.0f); }

LayerMask LayerMask::hide_all() { return solid_mask(0.0f); }

float LayerMask::value(std::int32_t x, std::int32_t y) const {
  if (!enabled) return 1.0f;
  const float stored = surface.sample_channel(x, y);
  const float d = working_density(density);
  // Left as read at full density, bit for bit as values_into leaves it.
  return d == 1.0f ? stored : weaken(stored, d);
}

void LayerMask::values_into(const marblewick_geom::Rect& rect, std::vector<float>& out) const {
  const std::size_t n = rect.is_empty() ? 0
                                        : static_cast<std::size_t>(rect.width()) *
                                              static_cast<std::size_t>(rect.height());
  if (!enabled) {
    out.assign(n, 1.0f);
    return;
  }
  surface.read_region_into(rect, out);
  const std::size_t k = surface.format().samples();
  if (k >= 2) {
    // Keep the first sample of each pixel, in place (i x k never falls
    // behind i).
    for (std::size_t i = 0; i < n; ++i) out[i] = out[i * k];
    out.resize(n);
  }
  const float d = working_density(density);
  if (d < 1.0f) {
    for (float& v : out) v = weaken(v, d);
  }
}

}  // namespace marblewick_doc
