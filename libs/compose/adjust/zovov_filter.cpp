#include "libs/compose/adjust/zovov_filter.hpp"

#include <cmath>
#include <cstddef>

#include "libs/color/blend.hpp"
#include "libs/compose/adjust/numeric.hpp"
#include "libs/compose/adjust/vibrance.hpp"

namespace marblewick_compose::adjust {

namespace {

// Linear sRGB to XYZ (D50) and back.
constexpr Matrix3 RGB_TO_XYZ{0.436074f, 0.385064f, 0.143080f, 0.222504f, 0.716878f,
                             0.060618f, 0.013932f, 0.097104f, 0.714173f};
constexpr Matrix3 XYZ_TO_RGB{3.133856f, -1.616867f, -0.490615f, -0.978768f, 1.916142f,
                             0.033454f, 0.071945f,  -0.228991f, 1.405243f};

std::array<float, 3> times(const Matrix3& m, const std::array<float, 3>& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

}  // namespace

Matrix3 zovov_filter_matrix(const std::array<float, 3>& color, bool preserve_luminosity,
                            float density) {
  const float d = std::isfinite(density) ? detail::clamp01(density) : 0.0f;
  std::array<float, 3> lin;
  for (std::size_t c = 0; c < 3; ++c) lin[c] = linearise(detail::clamp01(color[c]), std::nullopt);
  const std::array<float, 3> xyz = times(RGB_TO_XYZ, lin);
  std::array<float, 3> scale{(1.0f - d) + d * xyz[0] / 0.96422f, (1.0f - d) + d * xyz[1],
                             (1.0f - d) + d * xyz[2] / 0.82521f};
  if (preserve_luminosity && scale[1] > 1e-6f) {
    const float y = scale[1];
    for (float& s : scale) s /= y;
  }
  Matrix3 m{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (std::size_t k = 0; k < 3; ++k)
        sum += XYZ_TO_RGB[i * 3 + k] * scale[k] * RGB_TO_XYZ[k * 3 + j];
      m[i * 3 + j] = sum;
    }
  }
  return m;
}

ZovovFilterOp::ZovovFilterOp(const ZovovFilter& filter, std::optional<float> tone_gamma,
                             Depth depth)
    : tone_gamma_(tone_gamma),
      hdr_(depth == marblewick_color::SampleType::F32),
      preserve_(filter.preserve_luminosity) {
  m_ = zovov_filter_matrix(filter.color, hdr_ && preserve_, filter.density);
}

std::array<float, 3> ZovovFilterOp::operator()(const std::array<float, 3>& rgb) const {
  if (hdr_) return times(m_, rgb);
  std::array<float, 3> lin;
  for (std::size_t c = 0; c < 3; ++c) lin[c] = linearise(rgb[c], tone_gamma_);
  std::array<float, 3> out = times(m_, lin);
  for (float& v : out) v = encode(std::fmax(v, 0.0f), tone_gamma_);
  if (preserve_)
    out = marblewick_color::blend::set_lum_within(out, marblewick_color::blend::lum(rgb), 1.0f);
  for (float& v : out) v = detail::clamp01(v);
  return out;
}

}  // namespace marblewick_compose::adjust
