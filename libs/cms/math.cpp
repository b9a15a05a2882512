// Colour maths: RGB-to-XYZ matrices and Bradford adaptation.

#include "libs/cms/math.hpp"

#include <cmath>

namespace marblewick_cms::math {
namespace {

// The published Bradford cone matrix and its inverse, both as stored
// constants (the inverse is not recomputed, so results are reproducible).
constexpr Mat3 kBradford{0.8951, 0.2664, -0.1614,   //
                         -0.7502, 1.7135, 0.0367,   //
                         0.0389, -0.0685, 1.0296};  //
constexpr Mat3 kBradfordInverse{
    0.9869929054667123,    -0.14705425642099013, 0.15996265166373125,  //
    0.43230526972339456,   0.5183602715367776,   0.0492912282128556,   //
    -0.008528664575177328, 0.04004282165408487,  0.9684866957875502};  //

}  // namespace

Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    }
  }
  return r;
}

Xyz apply_to(const Mat3& m, const Xyz& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

std::optional<Mat3> rgb_to_xyz_matrix(Chromaticity red, Chromaticity green, Chromaticity blue,
                                      const Xyz& white) {
  // Each primary at Y = 1.
  const double xr = red.x / red.y, zr = (1.0 - red.x - red.y) / red.y;
  const double xg = green.x / green.y, zg = (1.0 - green.x - green.y) / green.y;
  const double xb = blue.x / blue.y, zb = (1.0 - blue.x - blue.y) / blue.y;

  // P = [[xr, xg, xb], [1, 1, 1], [zr, zg, zb]].
  const double det = xr * (zb - zg) - xg * (zb - zr) + xb * (zg - zr);
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;

  // P^-1 as the adjugate divided by det (the middle row of P is all ones).
  const Mat3 inverse{
      (zb - zg) / det, (xb * zg - xg * zb) / det, (xg - xb) / det,  //
      (zr - zb) / det, (xr * zb - xb * zr) / det, (xb - xr) / det,  //
      (zg - zr) / det, (xg * zr - xr * zg) / det, (xr - xg) / det,  //
  };
  const Xyz s = apply_to(inverse, white);
  return Mat3{xr * s[0], xg * s[1], xb * s[2],  //
              s[0],      s[1],      s[2],       //
              zr * s[0], zg * s[1], zb * s[2]};
}

Mat3 bradford(const Xyz& source, const Xyz& destination) {
  const Xyz cone_s = apply_to(kBradford, source);
  const Xyz cone_d = apply_to(kBradford, destination);
  Mat3 scaled = kBradford;  // diag(ratios) * B
  for (int r = 0; r < 3; ++r) {
    const double ratio = cone_d[r] / cone_s[r];
    for (int c = 0; c < 3; ++c) scaled[3 * r + c] *= ratio;
  }
  return multiply(kBradfordInverse, scaled);
}

}  // namespace marblewick_cms::math
