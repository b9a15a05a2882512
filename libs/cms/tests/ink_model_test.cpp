// The coated-paper ink model (CmykModel).

#include "libs/cms/synth/ink_model.hpp"

#include "libs/base/panic.hpp"
#include "libs/cms/tests/synth_model.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <limits>

namespace marblewick_cms::synth {
namespace {

// Reference Lab values, to four decimals.
constexpr double kFourDecimals = 0.5e-4 + 1e-12;

using testing::builtin_model;

void expect_triple_near(const Triple& got, const Triple& want, double tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

TEST(CmykSynthOptions, BuiltinValues) {
  const CmykSynthOptions o = CmykSynthOptions::builtin();
  EXPECT_EQ(o.description, "Zelvo Vurer Coated CMYK (synthetic, 300% TAC, medium GCR)");
  EXPECT_EQ(o.ink_limit, 3.0);
  EXPECT_EQ(o.black_start, 0.2);
  EXPECT_EQ(o.black_max, 0.95);
  EXPECT_EQ(o.black_exponent, 1.1);
  EXPECT_EQ(o.dot_gain, (std::array<double, 4>{0.14, 0.14, 0.14, 0.17}));
  EXPECT_EQ(o.a2b_grid, 11u);
  EXPECT_EQ(o.b2a_grid, 21u);
}

TEST(CmykModel, CoatedStoresSquareRootsOfPrimaries) {
  const CmykModel& model = builtin_model();
  // Paper and the three-ink overprint are given constants.
  EXPECT_EQ(model.white, (Triple{0.8448159327719462, 0.8761832947230308, 0.7456608434685145}));
  EXPECT_EQ(model.primaries[0][0], std::sqrt(0.8448159327719462));
  EXPECT_EQ(model.primaries[7][2], std::sqrt(0.0313488170256058));
  EXPECT_EQ(model.dot_gain, (std::array<double, 4>{0.14, 0.14, 0.14, 0.17}));
  // Black alone is f + s.
  const Triple black = {0.02024151871745459, 0.020993070646602975, 0.017317183976382794};
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_NEAR(model.primaries[8][ch] * model.primaries[8][ch], black[ch], 1e-17);
  }
  // Paper with black: f + (W − f) × s / (W − f) = f + s as well.
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_NEAR(model.primaries[8][ch], std::sqrt(black[ch]), 1e-16);
  }
  // Every stored value is a finite, non-negative square root.
  for (const Triple& p : model.primaries) {
    for (double v : p) {
      EXPECT_TRUE(std::isfinite(v));
      EXPECT_GE(v, 0.0);
    }
  }
}

TEST(CmykModel, BlackOverprintsFollowTheFlareFormula) {
  const CmykModel& model = builtin_model();
  const Triple w = model.white;
  const Triple s = {0.01517262312082291, 0.01573597087826479, 0.012843218915571707};
  for (int i = 0; i < 8; ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      const double p = model.primaries[i][ch] * model.primaries[i][ch];
      const double f = 0.006 * w[ch];
      const double want = f + (p - f) * s[ch] / (w[ch] - f);
      EXPECT_NEAR(model.primaries[i + 8][ch] * model.primaries[i + 8][ch], want, 1e-15)
          << "primary " << i + 8 << " channel " << ch;
    }
  }
}

TEST(CmykModel, DotGain) {
  const CmykModel& model = builtin_model();
  EXPECT_NEAR(model.gained(0, 0.5), 0.64, 1e-15);  // 50 % cyan prints as 64 %
  EXPECT_NEAR(model.gained(3, 0.5), 0.67, 1e-15);  // 50 % black as 67 %
  EXPECT_EQ(model.gained(0, 0.0), 0.0);
  EXPECT_EQ(model.gained(0, 1.0), 1.0);
  EXPECT_EQ(model.gained(1, -0.5), 0.0);
  EXPECT_EQ(model.gained(2, 7.0), 1.0);
  // A gain so large that the curve overshoots is clamped back to 1.
  const CmykModel heavy = CmykModel::coated({0.9, 0.9, 0.9, 0.9});
  EXPECT_EQ(heavy.gained(0, 0.5), 1.0);
  // 50 % cyan then looks exactly like 64 % cyan with no gain.
  const CmykModel none = CmykModel::coated({0.0, 0.0, 0.0, 0.0});
  expect_triple_near(model.lab(0.5, 0, 0, 0), none.lab(0.64, 0, 0, 0), 1e-12);
  expect_triple_near(model.lab(0, 0, 0, 0.5), none.lab(0, 0, 0, 0.67), 1e-12);
}

TEST(CmykModel, GainedRefusesAFifthInk) {
  try {
    (void)builtin_model().gained(4, 0.5);
    FAIL() << "gained(4, ...) returned";
  } catch (const marblewick_base::Panic& p) {
    EXPECT_EQ(p.message(), "CmykModel::gained: ink index must be 0 (C) to 3 (K)");
  }
}

TEST(CmykModel, PaperIsLabWhite) {
  const CmykModel& model = builtin_model();
  expect_triple_near(model.lab(0, 0, 0, 0), {100.0, 0.0, 0.0}, 1e-12);
  const Triple xyz = model.xyz(0, 0, 0, 0);
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(xyz[ch], model.white[ch], 1e-15);
}

struct WorkedLab {
  const char* name;
  double c, m, y, k;
  Triple lab;
};

TEST(CmykModel, SolidsAndOverprintsMatchWorkedValues) {
  const WorkedLab cases[] = {
      {"C 100 %", 1, 0, 0, 0, {58.1982, -38.6667, -50.3888}},
      {"M 100 %", 0, 1, 0, 0, {50.8829, 77.3333, -1.9101}},
      {"Y 100 %", 0, 0, 1, 0, {93.7297, -5.2252, 98.1407}},
      {"K 100 %", 0, 0, 0, 1, {17.4414, 0.0000, 0.5963}},
      {"C + M 100 %", 1, 1, 0, 0, {25.8018, 22.9910, -46.8295}},
      {"C + M + Y 100 %", 1, 1, 1, 0, {24.7568, 0.0000, 0.7268}},
      {"all four 100 %", 1, 1, 1, 1, {6.0297, 0.0000, 0.0790}},
      {"C, M, Y 50 %", 0.5, 0.5, 0.5, 0, {48.9390, 7.2797, 8.7485}},
      {"C 50 %", 0.5, 0, 0, 0, {74.3509, -22.0487, -30.4900}},
  };
  const CmykModel& model = builtin_model();
  for (const WorkedLab& w : cases) {
    SCOPED_TRACE(w.name);
    expect_triple_near(model.lab(w.c, w.m, w.y, w.k), w.lab, kFourDecimals);
  }
}

TEST(CmykModel, SolidsAreTheStoredPrimaries) {
  const CmykModel& model = builtin_model();
  for (unsigned i = 0; i < 16; ++i) {
    const Triple xyz = model.xyz(i & 1u, (i >> 1) & 1u, (i >> 2) & 1u, (i >> 3) & 1u);
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(xyz[ch], model.primaries[i][ch] * model.primaries[i][ch]) << "primary " << i;
    }
  }
}

TEST(CmykModel, InputsOutsideUnitRangeAreClamped) {
  const CmykModel& model = builtin_model();
  EXPECT_EQ(model.lab(-1, -0.2, -5, -1e9), model.lab(0, 0, 0, 0));
  EXPECT_EQ(model.lab(2, 1.5, 9, 1e9), model.lab(1, 1, 1, 1));
  EXPECT_EQ(model.lab(0.3, 1.2, -0.1, 0.4), model.lab(0.3, 1.0, 0.0, 0.4));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(model.lab(inf, -inf, 0, 0), model.lab(1, 0, 0, 0));
}

TEST(CmykModel, NanCoveragePropagates) {
  const CmykModel& model = builtin_model();
  const Triple lab = model.lab(std::numeric_limits<double>::quiet_NaN(), 0, 0, 0);
  EXPECT_TRUE(std::isnan(lab[0]));
}

TEST(CmykModel, MoreInkIsDarker) {
  const CmykModel& model = builtin_model();
  for (int ink = 0; ink < 4; ++ink) {
    double previous = 101.0;
    for (int step = 0; step <= 20; ++step) {
      std::array<double, 4> v = {0, 0, 0, 0};
      v[ink] = step / 20.0;
      const double lightness = model.lab(v[0], v[1], v[2], v[3])[0];
      EXPECT_LT(lightness, previous) << "ink " << ink << " step " << step;
      previous = lightness;
    }
  }
}

// Our L*a*b* against lcms2's (the reference engine) for the same XYZ.
TEST(CmykModel, LabAgreesWithLcms2) {
  const CmykModel& model = builtin_model();
  const cmsCIEXYZ d50 = {0.9642, 1.0, 0.8249};
  for (int c = 0; c <= 4; ++c) {
    for (int m = 0; m <= 4; ++m) {
      for (int y = 0; y <= 4; ++y) {
        for (int k = 0; k <= 4; k += 2) {
          const Triple xyz = model.xyz(c / 4.0, m / 4.0, y / 4.0, k / 4.0);
          const cmsCIEXYZ referred = {xyz[0] * 0.9642 / model.white[0], xyz[1] / model.white[1],
                                      xyz[2] * 0.8249 / model.white[2]};
          cmsCIELab want;
          cmsXYZ2Lab(&d50, &want, &referred);
          const Triple got = model.lab(c / 4.0, m / 4.0, y / 4.0, k / 4.0);
          expect_triple_near(got, {want.L, want.a, want.b}, 1e-9);
        }
      }
    }
  }
}

}  // namespace
}  // namespace marblewick_cms::synth
