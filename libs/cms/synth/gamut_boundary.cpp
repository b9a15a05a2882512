#include "libs/cms/synth/gamut_boundary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "libs/base/num_cast.hpp"

namespace marblewick_cms::synth {
namespace {

using marblewick_base::saturating_cast;
using marblewick_base::saturating_round;

constexpr std::size_t kRows = GamutBoundary::lightness_steps;
constexpr std::size_t kColumns = GamutBoundary::hue_steps;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Sampling of the measurement: C, M and Y in twentieths, K in tenths.
constexpr int kCmySteps = 20;
constexpr int kBlackSteps = 10;
constexpr double kLimitSlack = 1e-9;

// The compression's knee: chroma up to this share of the boundary passes
// unchanged.
constexpr double kKnee = 0.8;
constexpr double kMinBoundaryChroma = 0.001;
constexpr double kNeutralChroma = 1e-9;

using Grid = std::array<double, kRows * kColumns>;

// A hue angle reduced into 0..2π.
double hue_turn(double hue) {
  double h = std::fmod(hue, kTwoPi);
  if (h < 0.0) h += kTwoPi;
  return h;
}

// The larger of two values where a NaN candidate never wins.
double max_ignoring_nan(double held, double candidate) {
  return candidate > held ? candidate : held;
}

// One smoothing pass over each cell's nine neighbours (rows clamped, columns
// wrapped), visited row above, own row, row below, each left to right.
template <class Combine>
Grid smooth(const Grid& in, Combine combine) {
  Grid out{};
  for (std::size_t row = 0; row < kRows; ++row) {
    const std::size_t rows[3] = {row == 0 ? 0 : row - 1, row,
                                 row + 1 < kRows ? row + 1 : kRows - 1};
    for (std::size_t column = 0; column < kColumns; ++column) {
      const std::size_t columns[3] = {(column + kColumns - 1) % kColumns, column,
                                      (column + 1) % kColumns};
      std::array<double, 9> cells{};
      std::size_t n = 0;
      for (std::size_t r : rows) {
        for (std::size_t c : columns) cells[n++] = in[r * kColumns + c];
      }
      out[row * kColumns + column] = combine(cells);
    }
  }
  return out;
}

}  // namespace

double GamutBoundary::chroma_at(double lightness, double hue) const {
  const double p = std::clamp(lightness / 100.0, 0.0, 1.0) * static_cast<double>(kRows - 1);
  const double q = hue_turn(hue) / kTwoPi * static_cast<double>(kColumns);
  const double p_floor = std::floor(p);
  const double q_floor = std::floor(q);
  // p lies in 0..40 and q in 0..72 (72 only by rounding); a NaN gives 0.
  const std::size_t p0 = saturating_cast<std::size_t>(p_floor);
  const std::size_t p1 = std::min(p0 + 1, kRows - 1);
  const std::size_t q0 = saturating_cast<std::size_t>(q_floor) % kColumns;
  const std::size_t q1 = (q0 + 1) % kColumns;
  const double tq = q - q_floor;
  const double tp = p - p_floor;
  const double low = at(p0, q0) + (at(p0, q1) - at(p0, q0)) * tq;
  const double high = at(p1, q0) + (at(p1, q1) - at(p1, q0)) * tq;
  const double chroma = low + (high - low) * tp;
  return std::max(chroma, kMinBoundaryChroma);
}

GamutBoundary gamut_boundary(const CmykModel& model, const CmykSynthOptions& options) {
  Grid raw{};
  double min_lightness = 100.0;
  const double limit = options.ink_limit + kLimitSlack;
  for (int ci = 0; ci <= kCmySteps; ++ci) {
    const double c = static_cast<double>(ci) / kCmySteps;
    for (int mi = 0; mi <= kCmySteps; ++mi) {
      const double m = static_cast<double>(mi) / kCmySteps;
      for (int yi = 0; yi <= kCmySteps; ++yi) {
        const double y = static_cast<double>(yi) / kCmySteps;
        for (int ki = 0; ki <= kBlackSteps; ++ki) {
          const double k = static_cast<double>(ki) / kBlackSteps;
          // The nominal coverages, before dot gain, count against the limit.
          if (((y + (m + c)) + k) > limit) continue;
          const Triple lab = model.lab(c, m, y, k);
          if (lab[0] < min_lightness) min_lightness = lab[0];  // a NaN never lowers it
          const double chroma = std::hypot(lab[1], lab[2]);
          const double h = hue_turn(std::atan2(lab[2], lab[1]));
          const auto column =
              saturating_round<std::int64_t>(h / kTwoPi * static_cast<double>(kColumns)) %
              static_cast<std::int64_t>(kColumns);
          const auto row = std::clamp<std::int64_t>(
              saturating_round<std::int64_t>(lab[0] / 100.0 * static_cast<double>(kRows - 1)), 0,
              static_cast<std::int64_t>(kRows - 1));
          double& cell = raw[static_cast<std::size_t>(row) * kColumns +
                             static_cast<std::size_t>(column)];
          cell = max_ignoring_nan(cell, chroma);
        }
      }
    }
  }

  const Grid widest = smooth(raw, [](const std::array<double, 9>& cells) {
    double held = 0.0;
    for (double v : cells) held = max_ignoring_nan(held, v);
    return held;
  });
  GamutBoundary boundary;
  boundary.max_chroma = smooth(widest, [](const std::array<double, 9>& cells) {
    double sum = 0.0;
    for (double v : cells) sum += v;
    return sum / 9.0;
  });
  boundary.min_lightness = min_lightness;
  return boundary;
}

Triple compress_into_gamut(const GamutBoundary& boundary, const Triple& lab) {
  const double floor = boundary.min_lightness;
  const double lightness = ((100.0 - floor) * std::min(lab[0], 100.0)) / 100.0 + floor;
  const double chroma = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
  if (chroma < kNeutralChroma) return {lightness, 0.0, 0.0};

  const double hue = std::atan2(lab[2], lab[1]);
  const double reach = boundary.chroma_at(lightness, hue);
  const double knee = kKnee * reach;
  double compressed = chroma;
  if (chroma > knee) {
    compressed = knee + (reach - knee) * std::tanh((chroma - knee) / (reach - knee));
  }
  return {lightness, compressed * std::cos(hue), compressed * std::sin(hue)};
}

}  // namespace marblewick_cms::synth
