#pragma once
// Colour maths (module `math`): the RGB-to-XYZ matrix of a set of
// primaries and the Bradford chromatic adaptation matrix. All 64-bit floats.

#include <array>
#include <optional>

namespace marblewick_cms::math {

// A 3 x 3 matrix in row-major order, acting on column vectors: out = M * in.
// Element (r, c) is m[3 * r + c].
using Mat3 = std::array<double, 9>;

// A white point or any XYZ triple: X, Y, Z.
using Xyz = std::array<double, 3>;

// A chromaticity (x, y).
struct Chromaticity {
  double x = 0.0;
  double y = 0.0;
};

// The D50 white of the connection space.
inline constexpr Xyz kD50{0.9642, 1.0, 0.8249};

// The matrix that takes linear RGB to XYZ for the primaries under `white`:
// row 0 holds the X contributions of R, G, B, row 1 the Y contributions (the
// luminance weights), row 2 the Z contributions, so M * (1, 1, 1) = white.
// None when the primaries are not independent (determinant not finite or
// below 1e-12 in magnitude).
std::optional<Mat3> rgb_to_xyz_matrix(Chromaticity red, Chromaticity green, Chromaticity blue,
                                      const Xyz& white);

// The Bradford adaptation from the source white to the destination white:
// maps an XYZ colour seen under `source` to the corresponding colour under
// `destination`, so bradford(S, D) * S = D up to rounding.
Mat3 bradford(const Xyz& source, const Xyz& destination);

// Helpers for callers that combine the matrices above (sums run over the
// inner index in increasing order).
// a * b: b applies first.
Mat3 multiply(const Mat3& a, const Mat3& b);
// m * v.
Xyz apply_to(const Mat3& m, const Xyz& v);

}  // namespace marblewick_cms::math
