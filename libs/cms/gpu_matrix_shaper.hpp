#pragma once
// GPU tables of a matrix/shaper display transform (module
// `gpu_matrix_shaper`): the input curves, the matrix and the output curves
// laid out for upload, so the canvas can run the transform in a shader.
//
// Layout, in field order: `input` 4097 entries of four f32 (curve R, G, B at
// k / 4096, then 1.0); `output` 4096 entries of four f32 (output curve R, G,
// B at (k / 4095)⁴, then 1.0), read back with x = √√v × 4095; `matrix` three
// rows of (m0, m1, m2, offset). Entries are tightly packed, 16 bytes each.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "libs/cms/transform.hpp"

namespace marblewick_cms::gpu_matrix_shaper {

inline constexpr std::size_t kInputEntries = transform::kInputCurveSize;    // 4097
inline constexpr std::size_t kOutputEntries = transform::kOutputCurveSize;  // 4096

struct GpuMatrixShaper {
  std::vector<std::array<float, 4>> input;   // kInputEntries
  std::vector<std::array<float, 4>> output;  // kOutputEntries
  std::array<float, 12> matrix{};

  // Packs the parts of a matrix/shaper transform. No input curves: the
  // identity k / 4096; no output curves: the identity positions (k / 4095)⁴;
  // no matrix: the identity with zero offsets. None unless there are exactly
  // 3 input and 3 output curves when present, the matrix is 3 × 3 with 9
  // values and 3 offsets, every value and every step between neighbouring
  // curve entries is finite, and no matrix row can exceed the largest f32 on
  // the input curves' range.
  static std::optional<GpuMatrixShaper> from_parts(
      std::span<const std::array<float, transform::kInputCurveSize>> input_curves,
      const std::optional<transform::ShaperMatrix>& matrix,
      const std::optional<std::vector<std::array<float, transform::kOutputCurveSize>>>&
          output_curves);

  bool operator==(const GpuMatrixShaper&) const = default;
};

}  // namespace marblewick_cms::gpu_matrix_shaper

namespace marblewick_cms::transform {

// Declared in Transform with a deduced type; defined here, where the tables
// are known. None unless the transform is 3 → 3 in the matrix/shaper form.
inline auto Transform::gpu_matrix_shaper() const {
  using gpu_matrix_shaper::GpuMatrixShaper;
  const auto* shaper = core.get_if<Core::MatrixShaper>();
  if (in_channels != 3 || out_channels != 3 || shaper == nullptr) {
    return std::optional<GpuMatrixShaper>{};
  }
  return GpuMatrixShaper::from_parts(shaper->input_curves, shaper->matrix, output_curves);
}

}  // namespace marblewick_cms::transform

namespace marblewick_cms {
using gpu_matrix_shaper::GpuMatrixShaper;
}  // namespace marblewick_cms
