#include "libs/cms/synth/ink_model.hpp"

#include <cmath>

#include "libs/base/panic.hpp"

namespace marblewick_cms::synth {
namespace {

// The eight primaries without black (XYZ, before the square roots).
constexpr std::array<Triple, 8> kCoatedCmy = {{
    {0.8448159327719462, 0.8761832947230308, 0.7456608434685145},      // paper
    {0.1502038132682221, 0.2292984285948583, 0.52847851490426},        // C
    {0.33032975434418177, 0.1679445651728238, 0.1501469225310832},     // M
    {0.05668110849849438, 0.041002091106646446, 0.15668019716588216},  // C + M
    {0.6916513004408217, 0.741641339333306, 0.07035091775179023},      // Y
    {0.08155645580677355, 0.18418651851244416, 0.06741661916480637},   // C + Y
    {0.30197774254867576, 0.16019452929599412, 0.022970684408179922},  // M + Y
    {0.03664265895998196, 0.03800317253679938, 0.0313488170256058},    // C + M + Y
}};

// Scale of the black overprints: P(i + 8) = f + (P(i) − f) × s / (W − f).
constexpr Triple kBlackScale = {0.01517262312082291, 0.01573597087826479, 0.012843218915571707};

// Share of the paper white that even black alone reflects (flare floor).
constexpr double kFlare = 0.006;

// D50, the white of the connection space.
constexpr Triple kD50 = {0.9642, 1.0, 0.8249};

// Clamp to 0..1 leaving NaN as NaN (as the model's clamp does).
double unit_clamp(double t) {
  if (t < 0.0) return 0.0;
  if (t > 1.0) return 1.0;
  return t;
}

// CIE L*a*b* of XYZ already divided by the reference white.
// Private for now; meant to merge with the colour maths in libs/cms/math.
double lab_f(double t) {
  constexpr double kEpsilon = 216.0 / 24389.0;
  constexpr double kKappa = 24389.0 / 27.0;
  return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

Triple lab_from_xyz_d50(const Triple& xyz) {
  const double fx = lab_f(xyz[0] / kD50[0]);
  const double fy = lab_f(xyz[1] / kD50[1]);
  const double fz = lab_f(xyz[2] / kD50[2]);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

}  // namespace

CmykModel CmykModel::coated(const std::array<double, 4>& dot_gain) {
  const Triple& paper = kCoatedCmy[0];
  std::array<Triple, 16> raw{};
  for (std::size_t i = 0; i < 8; ++i) {
    raw[i] = kCoatedCmy[i];
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const double f = kFlare * paper[ch];
      raw[i + 8][ch] = f + (kCoatedCmy[i][ch] - f) * kBlackScale[ch] / (paper[ch] - f);
    }
  }

  CmykModel model;
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t ch = 0; ch < 3; ++ch) {
      model.primaries[i][ch] = std::sqrt(raw[i][ch] < 0.0 ? 0.0 : raw[i][ch]);
    }
  }
  model.dot_gain = dot_gain;
  model.white = paper;
  return model;
}

double CmykModel::gained(std::size_t ink, double t) const {
  if (ink >= dot_gain.size()) MW_PANIC("CmykModel::gained: ink index must be 0 (C) to 3 (K)");
  t = unit_clamp(t);
  return unit_clamp((1.0 - t) * (4.0 * dot_gain[ink] * t) + t);
}

Triple CmykModel::xyz_gained(double c, double m, double y, double k) const {
  const std::array<double, 4> cover = {c, m, y, k};
  Triple sum = {0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < 16; ++i) {
    double weight = 1.0;
    for (std::size_t ink = 0; ink < 4; ++ink) {
      weight *= (i >> ink) & 1u ? cover[ink] : 1.0 - cover[ink];
    }
    if (weight == 0.0) continue;
    for (std::size_t ch = 0; ch < 3; ++ch) sum[ch] += weight * primaries[i][ch];
  }
  return {sum[0] * sum[0], sum[1] * sum[1], sum[2] * sum[2]};
}

Triple CmykModel::xyz(double c, double m, double y, double k) const {
  return xyz_gained(gained(0, c), gained(1, m), gained(2, y), gained(3, k));
}

Triple CmykModel::lab_of_xyz(const Triple& xyz) const {
  return lab_from_xyz_d50({xyz[0] * kD50[0] / white[0],
                           xyz[1] / white[1],
                           xyz[2] * kD50[2] / white[2]});
}

Triple CmykModel::lab(double c, double m, double y, double k) const {
  return lab_of_xyz(xyz(c, m, y, k));
}

}  // namespace marblewick_cms::synth
