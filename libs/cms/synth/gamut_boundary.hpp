#pragma once
// How far the ink model reaches in chroma, by lightness and hue, and the
// perceptual compression of an L*a*b* colour into that reach. The boundary is
// measured once per synthesis on the calling thread and then only read.

#include <array>
#include <cstddef>

#include "libs/cms/synth/ink_model.hpp"

namespace marblewick_cms::synth {

struct GamutBoundary {
  static constexpr std::size_t lightness_steps = 41;  // rows: L* 0, 2.5, ..., 100
  static constexpr std::size_t hue_steps = 72;        // columns: hue 0°, 5°, ..., 355°

  // Largest chroma per cell, at index row * hue_steps + column.
  std::array<double, lightness_steps * hue_steps> max_chroma{};
  // The lowest L* the model reaches within the ink limit.
  double min_lightness = 100.0;

  double at(std::size_t row, std::size_t column) const {
    return max_chroma[row * hue_steps + column];
  }

  // The boundary chroma at lightness `lightness` (clamped to 0..100) and hue
  // `hue` (radians, any turn), bilinear between cells, at least 0.001.
  double chroma_at(double lightness, double hue) const;
};

// Measures the model's reach over C, M, Y in steps of 0.05 and K in steps of
// 0.1 within the options' ink limit, then smooths the grid twice (maximum,
// then mean, over each cell's 3 x 3 neighbourhood; hue wraps, lightness
// repeats its edge rows).
GamutBoundary gamut_boundary(const CmykModel& model, const CmykSynthOptions& options);

// The perceptual target of an L*a*b* colour: lightness rescaled from 0..100
// onto min_lightness..100 (above 100 capped), chroma rolled off softly above
// 80 % of the boundary chroma of its hue, hue kept.
Triple compress_into_gamut(const GamutBoundary& boundary, const Triple& lab);

}  // namespace marblewick_cms::synth
