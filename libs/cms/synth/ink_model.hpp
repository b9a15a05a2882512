#pragma once
// The coated-paper CMYK ink model of the colour engine: a Yule–Nielsen modified
// (factor 2) Neugebauer model with Demichel weights and a parabolic dot gain
// per ink. It predicts the XYZ and the paper-relative
// L*a*b* of any C, M, Y, K coverage. All arithmetic is in double precision.
//
// The model is a plain value, read-only once built; every operation is a pure
// function of its arguments, so many threads may evaluate one model at once.

#include <array>
#include <cstddef>
#include <string>

namespace marblewick_cms::synth {

// Three doubles: an XYZ triple, an L*a*b* triple or a C, M, Y triple,
// as the name of the variable says.
using Triple = std::array<double, 3>;

// The settings of one synthesis. The default values
// are the built-in coated profile's. The ink model reads the dot
// gains and the separation fields (ink_limit, black_*); the profile synthesis the rest.
struct CmykSynthOptions {
  std::string description = "Zelvo Vurer Coated CMYK (synthetic, 300% TAC, medium GCR)";
  double ink_limit = 3.0;        // largest C + M + Y + K, as fractions (3.0 = 300 %)
  double black_start = 0.2;      // grey component at or below which no black is made
  double black_max = 0.95;       // black for a full grey component
  double black_exponent = 1.1;   // exponent of the black generation curve
  std::array<double, 4> dot_gain = {0.14, 0.14, 0.14, 0.17};  // C, M, Y, K at 50 %
  std::size_t a2b_grid = 11;     // grid points per input of the CMYK-to-Lab table
  std::size_t b2a_grid = 21;     // grid points per input of the Lab-to-CMYK tables

  // The built-in coated profile's options; the same as a default value.
  static CmykSynthOptions builtin() { return {}; }
};

struct CmykModel {
  // The 16 Neugebauer primaries, index 1·C + 2·M + 4·Y + 8·K (1 when that ink
  // is solid). Each holds the square roots of its X, Y, Z (negative
  // components clamped to 0 first): the Yule–Nielsen factor 2 is in the
  // storage.
  std::array<Triple, 16> primaries{};
  // Dot gain at 50 % coverage of C, M, Y, K, in this order.
  std::array<double, 4> dot_gain{};
  // XYZ of the bare paper (primary 0 before the square root). Every Lab value
  // of the model refers to it.
  Triple white{};

  // The coated-paper model with the given dot gains (C, M, Y, K).
  static CmykModel coated(const std::array<double, 4>& dot_gain);

  // Predicted X, Y, Z on the scale of `white`. Inputs are clamped to 0..1.
  Triple xyz(double c, double m, double y, double k) const;

  // Predicted L*, a*, b* relative to the paper (paper is L* 100, a* = b* = 0).
  // Inputs are clamped to 0..1.
  Triple lab(double c, double m, double y, double k) const;

  // Coverage after clamping `t` to 0..1 and applying the dot gain of `ink`
  // (0 C, 1 M, 2 Y, 3 K): (1 − t)(4 g t) + t, clamped to 0..1 again. A NaN
  // coverage stays NaN. Used by the solver to gain its fixed black once.
  // An ink index above 3 is a caller's breach and panics.
  double gained(std::size_t ink, double t) const;

  // The X, Y, Z for coverages that already went through `gained`.
  Triple xyz_gained(double c, double m, double y, double k) const;

  // The paper-relative L*, a*, b* of a model XYZ.
  Triple lab_of_xyz(const Triple& xyz) const;
};

}  // namespace marblewick_cms::synth
