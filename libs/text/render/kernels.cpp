#include "libs/text/render/kernels.hpp"

#include <algorithm>
#include <cmath>

namespace marblewick_text::render {

using marblewick_doc::text::AntiAlias;

float shape_antialias_coverage(AntiAlias mode, float coverage) {
  if (!std::isfinite(coverage)) return 0.0f;
  const float v = std::clamp(coverage, 0.0f, 1.0f);
  switch (mode) {
    case AntiAlias::None: return v > 0.5f ? 1.0f : 0.0f;
    case AntiAlias::Sharp:
    case AntiAlias::Windows:
    case AntiAlias::WindowsLcd: return std::pow(v, 2.2f);
    case AntiAlias::Crisp: return std::pow(v, 1.35f);
    case AntiAlias::Strong: return std::pow(v, 0.55f);
    case AntiAlias::Smooth: return v;
  }
  return v;
}

void composite(std::span<float> pixels, std::span<const float> coverage, std::size_t nc,
               AntiAlias mode, float alpha, std::span<const float> colour) {
  const std::size_t stride = nc + 1;
  const std::size_t n = std::min(coverage.size(), pixels.size() / stride);
  const std::size_t channels = std::min(nc, colour.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float l = shape_antialias_coverage(mode, coverage[i]) * alpha;
    if (!(l > 0.0f)) continue;
    float* p = pixels.data() + i * stride;
    for (std::size_t j = 0; j < channels; ++j) p[j] = p[j] * (1.0f - l) + colour[j] * l;
    p[nc] = l + (1.0f - l) * p[nc];
  }
}

void unpremultiply(std::span<float> pixel, std::size_t nc, marblewick_color::SampleType sample) {
  const float a = pixel[nc];
  if (!(a > 0.0f)) return;
  for (std::size_t j = 0; j < nc; ++j) {
    const float u = pixel[j] / a;
    if (sample == marblewick_color::SampleType::F32 && std::isfinite(u)) {
      pixel[j] = u;
    } else {
      pixel[j] = u > 0.0f ? std::min(u, 1.0f) : 0.0f;
    }
  }
}

}  // namespace marblewick_text::render
