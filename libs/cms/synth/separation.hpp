#pragma once
// Inverting the ink model: the ink-limit projection, the damped
// Gauss–Newton (Levenberg–Marquardt) solve for C, M, Y at a fixed black, and
// the separation of an L*a*b* colour into CMYK with grey component
// replacement. None of these fails: an unreachable colour gives the nearest
// colour the solver reaches, and the residual says how far away it is.
//
// All functions are pure and serial. The profile synthesis runs many separations at once
// (one per row of its Lab-to-CMYK tables) on the data-parallel pool.

#include <optional>
#include <span>

#include "libs/cms/synth/ink_model.hpp"

namespace marblewick_cms::synth {

// The best C, M, Y that `solve_cmy` found and its CIE 1976 ΔE*ab from the
// target (infinite when no seed gave a finite distance).
struct CmySolution {
  Triple cmy{};
  double residual = 0.0;
};

// The result of `separate`: coverage fractions and the ΔE*ab between the
// model's colour of (c, m, y, k) and the wanted colour.
struct Separation {
  double c = 0.0;
  double m = 0.0;
  double y = 0.0;
  double k = 0.0;
  double residual = 0.0;
};

// Pushes C, M, Y under `limit` (C + M + Y ≤ limit): at most four rounds of
// clamping to 0..1 and sharing the excess equally among the channels above 0.
// The values of a fourth subtraction are returned unclamped.
Triple project_to_limit(const Triple& cmy, double limit);

// The C, M, Y whose colour with black `k` comes closest to the L*a*b*
// `target`, under the ink limit `limit` for C + M + Y, trying `seeds` in order.
CmySolution solve_cmy(const CmykModel& model, const Triple& target,
                      std::span<const Triple> seeds, double k, double limit);

// Black for a grey component (the smallest of the three-ink C, M, Y):
// 0 up to `black_start`, then black_max × ((grey − start) / (1 − start))^exponent.
double black_generation(const CmykSynthOptions& options, double grey);

// Separates an L*a*b* colour (relative to the paper) into CMYK with the
// options' grey component replacement and ink limit. `seed`, when given, is
// tried first (the profile synthesis passes the previous grid point's C, M, Y).
Separation separate(const CmykModel& model, const CmykSynthOptions& options,
                    const Triple& target, const std::optional<Triple>& seed = std::nullopt);

}  // namespace marblewick_cms::synth
