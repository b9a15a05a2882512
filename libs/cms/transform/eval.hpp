#pragma once
// The per-colour evaluation steps of a transform, inline so that the bulk
// conversions expand them in their pixel loops. For the transform module's
// own files: callers elsewhere use Transform::eval_fast.
//
// Every step works in fixed arrays of 16 floats on the stack and reads only
// the transform's precomputed tables: no allocation, no lock. Channel counts
// are trusted here (construction never exceeds 16); the checked entry points
// are Transform::eval_fast and Transform::finish.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "libs/cms/transform.hpp"

namespace marblewick_cms::transform {

using Scratch = std::array<float, kMaxChannels>;

// Clamp to 0 ... 1, written out so that NaN stays NaN.
inline float clamp_unit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Index of the interpolation segment that starts at or below f, in 0 ... last;
// NaN and negatives give 0. The floor of f without calling floor (a library
// call without SSE4.1): for an integer `last` (exact in f32), floor(f) > 0 is
// f >= 1 and floor(f) < last is f < last, and between the two truncation is
// the floor.
inline std::size_t segment_index(float f, std::size_t last) {
  if (!(f >= 1.0f)) return 0;
  if (!(f < static_cast<float>(last))) return last;
  return static_cast<std::size_t>(f);
}

// One input curve of the matrix/shaper form at x. Not clamped: below 0 the
// first segment and above 1 the last one are extended.
inline float input_curve_at(const std::array<float, kInputCurveSize>& t, float x) {
  constexpr std::size_t n = kInputCurveSize;
  const float f = static_cast<float>(n - 1) * x;
  const std::size_t i = segment_index(f, n - 2);
  return t[i] + (t[i + 1] - t[i]) * (f - static_cast<float>(i));
}

// The matrix step: b = matrix * a + offsets, summed in f32 in column order;
// without a matrix the first `inputs` values are copied.
inline void apply_matrix(const std::optional<ShaperMatrix>& matrix, const Scratch& a, Scratch& b,
                         std::uint32_t inputs) {
  if (!matrix) {
    for (std::uint32_t c = 0; c < inputs; ++c) b[c] = a[c];
    return;
  }
  const std::uint32_t rows = matrix->rows, cols = matrix->cols;
  const float* v = matrix->coefficients.data();
  const float* o = matrix->offsets.data();
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (cols == 0) {
      b[r] = o[r];
      continue;
    }
    const float* row = v + static_cast<std::size_t>(r) * cols;
    float acc = row[0] * a[0] + o[r];
    for (std::uint32_t j = 1; j < cols; ++j) acc = acc + row[j] * a[j];
    b[r] = acc;
  }
}

// The output step into `out` (room for `out_channels` values).
inline void finish_into(const Transform& t, const Scratch& b, float* out) {
  const std::uint32_t n = t.out_channels;
  if (!t.output_curves) {
    for (std::uint32_t c = 0; c < n; ++c) out[c] = b[c];
    return;
  }
  const auto& tables = *t.output_curves;
  for (std::uint32_t c = 0; c < n; ++c) {
    const auto& table = tables[c];
    // The fourth root undoes the quartic spacing of the table positions.
    const float v = clamp_unit(b[c]);
    const float x = std::sqrt(std::sqrt(v)) * static_cast<float>(kOutputCurveSize - 1);
    const std::size_t i = segment_index(x, kOutputCurveSize - 2);
    out[c] = table[i] + (table[i + 1] - table[i]) * (x - static_cast<float>(i));
  }
}

// Transform::eval_fast without the span checks: reads `in_channels` values of
// `in`, writes `out_channels` values of `out`.
inline void eval_fast_into(const Transform& t, const float* in, float* out) {
  switch (t.core.kind()) {
    case Core::Kind::Pipeline:
      t.pipeline.eval({in, t.in_channels}, {out, t.out_channels});
      return;
    case Core::Kind::Clut: {
      Scratch a{}, b{};
      for (std::uint32_t c = 0; c < t.in_channels; ++c) a[c] = clamp_unit(in[c]);
      std::get<Core::Clut>(t.core.value).clut.eval(a, b);
      finish_into(t, b, out);
      return;
    }
    case Core::Kind::MatrixShaper: {
      const auto& shaper = std::get<Core::MatrixShaper>(t.core.value);
      Scratch a{}, b{};
      if (shaper.input_curves.empty()) {
        for (std::uint32_t c = 0; c < t.in_channels; ++c) a[c] = in[c];
      } else {
        for (std::uint32_t c = 0; c < t.in_channels; ++c) {
          a[c] = input_curve_at(shaper.input_curves[c], in[c]);
        }
      }
      apply_matrix(shaper.matrix, a, b, t.in_channels);
      finish_into(t, b, out);
      return;
    }
  }
}

}  // namespace marblewick_cms::transform
