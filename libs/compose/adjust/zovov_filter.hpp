#pragma once
// Vurer Filter: a coloured lens filter, a 3x3 matrix on linear RGB built in
// XYZ (D50), with an optional preservation of luminosity.

#include <array>
#include <optional>

#include "libs/compose/adjust/tones.hpp"

namespace marblewick_compose::adjust {

using marblewick_doc::adjust::ZovovFilter;

// Row by row, on linear RGB.
using Matrix3 = std::array<float, 9>;

// The filter matrix for an sRGB filter colour (clamped, always decoded with
// the sRGB curve) and a density (clamped to 0..1, non-finite 0). With
// `preserve_luminosity` the scales are divided by the filter's Y.
Matrix3 zovov_filter_matrix(const std::array<float, 3>& color, bool preserve_luminosity,
                            float density);

// The filter prepared once per application: 32-bit documents multiply the
// values as they are (the luminosity kept by the matrix), other depths go
// through the transfer curves and keep luminosity by setting it back.
class ZovovFilterOp {
 public:
  ZovovFilterOp(const ZovovFilter& filter, std::optional<float> tone_gamma, Depth depth);

  std::array<float, 3> operator()(const std::array<float, 3>& rgb) const;

 private:
  Matrix3 m_;
  std::optional<float> tone_gamma_;
  bool hdr_;
  bool preserve_;
};

}  // namespace marblewick_compose::adjust
