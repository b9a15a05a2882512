// Packing a matrix/shaper transform for the GPU. A shader has no way to
// report a bad value, so anything that could turn into infinity or NaN on
// the way (a curve step, a matrix row over the curves' range) refuses the
// tables here and the canvas keeps converting on the CPU.

#include "libs/cms/gpu_matrix_shaper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace marblewick_cms::gpu_matrix_shaper {
namespace {

using Entries = std::vector<std::array<float, 4>>;

// Curve tables interleaved as (R, G, B, 1). Without curves, `identity(k)`
// fills all three channels; with them there must be exactly three.
template <std::size_t N, class Identity>
std::optional<Entries> pack_table(std::span<const std::array<float, N>> curves,
                                  Identity identity) {
  Entries entries(N);
  if (curves.empty()) {
    for (std::size_t k = 0; k < N; ++k) {
      const float q = identity(k);
      entries[k] = {q, q, q, 1.0f};
    }
    return entries;
  }
  if (curves.size() != 3) return std::nullopt;
  for (std::size_t k = 0; k < N; ++k) {
    entries[k] = {curves[0][k], curves[1][k], curves[2][k], 1.0f};
  }
  return entries;
}

// Every curve value finite, and so every step from the previous entry of the
// same channel (two finite values far apart can still differ by infinity).
bool curves_finite(const Entries& entries) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (!std::isfinite(entries[k][c])) return false;
      if (k > 0 && !std::isfinite(entries[k][c] - entries[k - 1][c])) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<GpuMatrixShaper> GpuMatrixShaper::from_parts(
    std::span<const std::array<float, transform::kInputCurveSize>> input_curves,
    const std::optional<transform::ShaperMatrix>& matrix,
    const std::optional<std::vector<std::array<float, transform::kOutputCurveSize>>>&
        output_curves) {
  GpuMatrixShaper tables;

  if (!matrix) {
    tables.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  } else {
    const transform::ShaperMatrix& m = *matrix;
    if (m.rows != 3 || m.cols != 3 || m.coefficients.size() != 9 || m.offsets.size() != 3) {
      return std::nullopt;
    }
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t c = 0; c < 3; ++c) tables.matrix[r * 4 + c] = m.coefficients[r * 3 + c];
      tables.matrix[r * 4 + 3] = m.offsets[r];
    }
    for (const float v : tables.matrix) {
      if (!std::isfinite(v)) return std::nullopt;
    }
  }

  auto input = pack_table<kInputEntries>(input_curves, [](std::size_t k) {
    return static_cast<float>(k) / static_cast<float>(kInputEntries - 1);
  });
  if (!input) return std::nullopt;

  std::span<const std::array<float, kOutputEntries>> outputs;
  if (output_curves) outputs = *output_curves;
  if (output_curves && output_curves->size() != 3) return std::nullopt;
  // Without output curves the table holds its own sampling positions, so
  // the shader's fourth-root lookup gives back its input.
  auto output = pack_table<kOutputEntries>(outputs, [](std::size_t k) {
    const float t = static_cast<float>(k) / static_cast<float>(kOutputEntries - 1);
    return t * t * t * t;
  });
  if (!output) return std::nullopt;

  if (!curves_finite(*input) || !curves_finite(*output)) return std::nullopt;

  // No row of the matrix may overflow f32 anywhere on the input curves'
  // range (checked in f64, which cannot overflow here).
  std::array<double, 3> max_in{};
  for (const auto& entry : *input) {
    for (std::size_t c = 0; c < 3; ++c) {
      max_in[c] = std::max(max_in[c], static_cast<double>(std::fabs(entry[c])));
    }
  }
  constexpr double kF32Max = static_cast<double>(std::numeric_limits<float>::max());
  for (std::size_t r = 0; r < 3; ++r) {
    double bound = std::fabs(static_cast<double>(tables.matrix[r * 4 + 3]));
    for (std::size_t c = 0; c < 3; ++c) {
      bound += std::fabs(static_cast<double>(tables.matrix[r * 4 + c])) * max_in[c];
    }
    if (bound > kF32Max) return std::nullopt;
  }

  tables.input = std::move(*input);
  tables.output = std::move(*output);
  return tables;
}

}  // namespace marblewick_cms::gpu_matrix_shaper
