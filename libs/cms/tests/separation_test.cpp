// Ink-limit projection, the C, M, Y solve and the separation
// with grey component replacement.

#include "libs/cms/synth/separation.hpp"
#include "libs/cms/tests/synth_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace marblewick_cms::synth {
namespace {

// Reference inks and residuals, to four decimals.
constexpr double kFourDecimals = 0.5e-4 + 1e-12;

using testing::builtin_model;

double delta_e(const Triple& a, const Triple& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

Triple lab_of(const Separation& s) { return builtin_model().lab(s.c, s.m, s.y, s.k); }

double clamped_total(const Separation& s) {
  auto unit = [](double t) { return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t); };
  return unit(s.c) + unit(s.m) + unit(s.y) + unit(s.k);
}

// ---- project_to_limit ------------------------------------------------------

struct ProjectCase {
  Triple in;
  double limit;
  Triple out;
};

TEST(ProjectToLimit, WorkedCases) {
  const ProjectCase cases[] = {
      {{0.9, 0.9, 0.9}, 2.0, {2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0}},
      {{1.0, 0.0, 0.0}, 0.5, {0.5, 0.0, 0.0}},
      // Yellow leaves the sharing once it has been clamped to 0.
      {{1.0, 1.0, 0.05}, 0.1, {0.05, 0.05, 0.0}},
      // Three rounds: (0.7333, 0.2333, −0.0667), then (0.7, 0.2, 0).
      {{1.0, 0.5, 0.2}, 0.9, {0.7, 0.2, 0.0}},
      // Under the limit only the clamp applies.
      {{1.5, -0.25, 0.5}, 3.0, {1.0, 0.0, 0.5}},
      {{0.2, 0.3, 0.4}, 0.9, {0.2, 0.3, 0.4}},
      // Nothing above 0: n counts as 1 and nothing is subtracted.
      {{0.0, -1.0, 0.0}, -1.0, {0.0, 0.0, 0.0}},
  };
  for (const ProjectCase& c : cases) {
    const Triple got = project_to_limit(c.in, c.limit);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(got[i], c.out[i], 1e-15)
          << "(" << c.in[0] << ", " << c.in[1] << ", " << c.in[2] << ") limit " << c.limit
          << " channel " << i;
    }
  }
}

TEST(ProjectToLimit, ResultStaysUnderTheLimit) {
  for (int a = 0; a <= 12; ++a) {
    for (int b = 0; b <= 12; ++b) {
      for (int c = 0; c <= 12; ++c) {
        for (double limit : {0.0, 0.3, 1.0, 1.7, 2.5, 3.0}) {
          const Triple in = {a / 10.0 - 0.1, b / 10.0 - 0.1, c / 10.0 - 0.1};
          const Triple out = project_to_limit(in, limit);
          EXPECT_LE(out[0] + out[1] + out[2], limit + 1e-12);
          for (double v : out) {
            EXPECT_GE(v, -1e-12);
            EXPECT_LE(v, 1.0);
          }
        }
      }
    }
  }
}

// ---- black generation ------------------------------------------------------

TEST(BlackGeneration, BuiltinCurve) {
  const CmykSynthOptions options = CmykSynthOptions::builtin();
  EXPECT_EQ(black_generation(options, 0.0), 0.0);
  EXPECT_EQ(black_generation(options, 0.1), 0.0);
  EXPECT_EQ(black_generation(options, 0.2), 0.0);
  EXPECT_NEAR(black_generation(options, 0.3), 0.096455, 0.5e-6);
  EXPECT_NEAR(black_generation(options, 0.5), 0.322967, 0.5e-6);
  EXPECT_NEAR(black_generation(options, 0.8), 0.692295, 0.5e-6);
  EXPECT_EQ(black_generation(options, 1.0), 0.95);
  double previous = 0.0;
  for (int i = 0; i <= 100; ++i) {
    const double k = black_generation(options, i / 100.0);
    EXPECT_GE(k, previous);
    previous = k;
  }
}

// ---- solve_cmy -------------------------------------------------------------

TEST(SolveCmy, FindsTheInksOfAModelColour) {
  const CmykModel& model = builtin_model();
  const Triple want = {0.2, 0.3, 0.4};
  const Triple target = model.lab(want[0], want[1], want[2], 0.1);
  const Triple seeds[] = {{0.5, 0.5, 0.5}};
  const CmySolution s = solve_cmy(model, target, seeds, 0.1, 3.0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.cmy[i], want[i], 1e-6);
  EXPECT_LT(s.residual, 1e-4);
  EXPECT_NEAR(s.residual, delta_e(model.lab(s.cmy[0], s.cmy[1], s.cmy[2], 0.1), target), 1e-12);
}

TEST(SolveCmy, NoSeedsOrNoFiniteErrorGivesZeroInksAndInfiniteResidual) {
  const CmykModel& model = builtin_model();
  const double inf = std::numeric_limits<double>::infinity();
  const CmySolution none = solve_cmy(model, {50, 0, 0}, {}, 0.0, 3.0);
  EXPECT_EQ(none.cmy, (Triple{0, 0, 0}));
  EXPECT_EQ(none.residual, inf);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Triple seeds[] = {{0.3, 0.3, 0.3}, {0.8, 0.1, 0.5}};
  const CmySolution s = solve_cmy(model, {nan, 0, 0}, seeds, 0.0, 3.0);
  EXPECT_EQ(s.cmy, (Triple{0, 0, 0}));
  EXPECT_EQ(s.residual, inf);
}

TEST(SolveCmy, RespectsTheLimit) {
  const CmykModel& model = builtin_model();
  const Triple seeds[] = {{0.3, 0.3, 0.3}, {0.9, 0.9, 0.9}};
  for (double limit : {0.5, 1.0, 1.8, 2.5}) {
    // A target darker than anything the model prints pushes against the limit.
    const CmySolution s = solve_cmy(model, {0, 0, 0}, seeds, 0.0, limit);
    EXPECT_LE(s.cmy[0] + s.cmy[1] + s.cmy[2], limit + 1e-9) << "limit " << limit;
    EXPECT_GT(s.cmy[0] + s.cmy[1] + s.cmy[2], limit - 0.05) << "limit " << limit;
  }
}

TEST(SolveCmy, KeepsTheBestSeed) {
  const CmykModel& model = builtin_model();
  const Triple target = {50.1953125, -0.001953125, -128};
  const Triple one[] = {{0.3, 0.3, 0.3}};
  const Triple many[] = {{0.3, 0.3, 0.3}, {0.05, 0.05, 0.05}, {0.8, 0.8, 0.8}, {0.9, 0.2, 0.2}};
  const CmySolution first = solve_cmy(model, target, one, 0.0, 3.0);
  const CmySolution best = solve_cmy(model, target, many, 0.0, 3.0);
  EXPECT_LE(best.residual, first.residual);
}

// ---- separate: reference numbers ------------------------------------------

TEST(Separate, PaperIsNoInk) {
  const Separation s = separate(builtin_model(), CmykSynthOptions::builtin(), {100, 0, 0});
  EXPECT_EQ(s.c, 0.0);
  EXPECT_EQ(s.m, 0.0);
  EXPECT_EQ(s.y, 0.0);
  EXPECT_EQ(s.k, 0.0);
  EXPECT_EQ(s.residual, 0.0);
}

TEST(Separate, MidGrey) {
  const Separation s = separate(builtin_model(), CmykSynthOptions::builtin(),
                                {50.1953125, -0.001953125, -0.001953125});
  EXPECT_NEAR(s.c, 0.3808, kFourDecimals);
  EXPECT_NEAR(s.m, 0.2579, kFourDecimals);
  EXPECT_NEAR(s.y, 0.2463, kFourDecimals);
  EXPECT_NEAR(s.k, 0.2052, kFourDecimals);
  EXPECT_LT(s.residual, 1e-6);
}

TEST(Separate, FarOutOfGamutBlueClipsToNearest) {
  const Separation s = separate(builtin_model(), CmykSynthOptions::builtin(),
                                {50.1953125, -0.001953125, -128});
  EXPECT_NEAR(s.c, 1.0, kFourDecimals);
  EXPECT_NEAR(s.m, 0.3833, kFourDecimals);
  EXPECT_NEAR(s.y, 0.0, kFourDecimals);
  EXPECT_EQ(s.k, 0.0);
  EXPECT_NEAR(s.residual, 80.9191, kFourDecimals);
}

// The profile synthesis' perceptual point (10, 10, 0): its target, given there to four
// decimals, separates to C 0.6667, M 0.3504, Y 0, K 0 at 2.84 ΔE*ab.
TEST(Separate, SynthesisPerceptualPoint) {
  const Separation s = separate(builtin_model(), CmykSynthOptions::builtin(),
                                {53.2262, -0.0006, -39.3402});
  EXPECT_NEAR(s.c, 0.6667, 2e-4);
  EXPECT_NEAR(s.m, 0.3504, 2e-4);
  EXPECT_NEAR(s.y, 0.0, 1e-9);
  EXPECT_EQ(s.k, 0.0);
  EXPECT_NEAR(s.residual, 2.84, 0.005);
}

TEST(Separate, NanTargetGivesNoInkAndInfiniteResidual) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Separation s = separate(builtin_model(), CmykSynthOptions::builtin(), {50, nan, 0});
  EXPECT_EQ(s.c, 0.0);
  EXPECT_EQ(s.m, 0.0);
  EXPECT_EQ(s.y, 0.0);
  EXPECT_EQ(s.k, 0.0);
  EXPECT_EQ(s.residual, std::numeric_limits<double>::infinity());
}

// ---- separate: behaviour ---------------------------------------------------

TEST(Separate, ResidualIsTheDistanceOfThePrediction) {
  const CmykSynthOptions options = CmykSynthOptions::builtin();
  for (double l : {5.0, 30.0, 62.5, 90.0}) {
    for (double a : {-90.0, 0.0, 40.0}) {
      for (double b : {-100.0, 10.0, 110.0}) {
        const Triple target = {l, a, b};
        const Separation s = separate(builtin_model(), options, target);
        EXPECT_NEAR(s.residual, delta_e(lab_of(s), target), 1e-9);
      }
    }
  }
}

// Every separation, in gamut or not, stays within 0..1 per ink and within the
// ink limit, for the built-in limit and two tighter ones.
TEST(Separate, StaysWithinInkLimit) {
  for (double ink_limit : {3.0, 2.6, 2.0}) {
    CmykSynthOptions options;
    options.ink_limit = ink_limit;
    for (double l = 0.0; l <= 100.0; l += 12.5) {
      for (double a = -128.0; a <= 128.0; a += 64.0) {
        for (double b = -128.0; b <= 128.0; b += 64.0) {
          const Separation s = separate(builtin_model(), options, {l, a, b});
          SCOPED_TRACE(::testing::Message() << "limit " << ink_limit << " Lab " << l << " " << a
                                          << " " << b);
          for (double v : {s.c, s.m, s.y, s.k}) {
            EXPECT_GE(v, -1e-9);
            EXPECT_LE(v, 1.0);
          }
          EXPECT_LE(s.c + s.m + s.y + s.k, ink_limit + 1e-9);
          EXPECT_LE(clamped_total(s), ink_limit + 1e-9);
          EXPECT_TRUE(std::isfinite(s.residual));
        }
      }
    }
  }
}

TEST(Separate, DarkestColourUsesTheWholeLimit) {
  const Separation s = separate(builtin_model(), CmykSynthOptions::builtin(), {0, 0, 0});
  EXPECT_GT(s.k, 0.9);
  EXPECT_NEAR(s.c + s.m + s.y + s.k, 3.0, 1e-6);
  // Nothing the model prints is darker than all four inks (L* 6.0297).
  EXPECT_GT(s.residual, 6.0);
}

// Black is the generation curve of the three-ink solution's grey component.
TEST(Separate, GreyComponentReplacement) {
  const CmykModel& model = builtin_model();
  const CmykSynthOptions options = CmykSynthOptions::builtin();
  const Triple seeds[] = {{0.3, 0.3, 0.3}, {0.05, 0.05, 0.05}, {0.8, 0.8, 0.8},
                          {0.9, 0.2, 0.2}, {0.2, 0.9, 0.9}};
  double previous_k = 0.0;
  for (double l = 95.0; l >= 30.0; l -= 5.0) {
    const Triple target = {l, 0.0, 0.0};
    const Triple cmy0 = solve_cmy(model, target, seeds, 0.0, 3.0).cmy;
    const double grey = std::fmin(std::fmin(cmy0[0], cmy0[1]), cmy0[2]);
    const Separation s = separate(model, options, target);
    SCOPED_TRACE(::testing::Message() << "L* " << l);
    EXPECT_EQ(s.k, black_generation(options, grey));
    EXPECT_GE(s.k, previous_k);  // darker neutrals get more black
    previous_k = s.k;
    if (grey <= options.black_start) {
      EXPECT_EQ(s.k, 0.0);
    } else {
      // Black replaces part of the grey: less coloured ink than the
      // three-ink solution, same colour.
      EXPECT_LT(std::fmin(std::fmin(s.c, s.m), s.y), grey);
    }
    EXPECT_LT(s.residual, 1e-3);
  }
  EXPECT_EQ(separate(model, options, {90, 0, 0}).k, 0.0);  // light grey: no black
  EXPECT_GT(separate(model, options, {40, 0, 0}).k, 0.2);
}

TEST(Separate, BlackSettingsShapeTheBlack) {
  const CmykModel& model = builtin_model();
  const Triple grey_target = {50.0, 0.0, 0.0};

  CmykSynthOptions no_black;
  no_black.black_start = 1.0;  // no grey component reaches it
  const Separation plain = separate(model, no_black, grey_target);
  EXPECT_EQ(plain.k, 0.0);
  EXPECT_LT(plain.residual, 1e-3);

  CmykSynthOptions full;
  full.black_start = 0.0;
  full.black_max = 1.0;
  full.black_exponent = 1.0;  // black = the whole grey component
  const Separation heavy = separate(model, full, grey_target);
  EXPECT_NEAR(heavy.k, std::fmin(std::fmin(plain.c, plain.m), plain.y), 1e-6);
  EXPECT_LT(heavy.residual, 1e-3);
  EXPECT_GT(heavy.k, separate(model, CmykSynthOptions::builtin(), grey_target).k);

  // Less coloured ink under heavier replacement.
  EXPECT_LT(heavy.c + heavy.m + heavy.y, plain.c + plain.m + plain.y);
}

TEST(Separate, SeedIsTriedFirst) {
  const CmykModel& model = builtin_model();
  const CmykSynthOptions options = CmykSynthOptions::builtin();
  // Neighbouring in-gamut points of a Lab-to-CMYK row, chained as the profile synthesis
  // chains them: each separation is seeded with the previous one's C, M, Y.
  std::optional<Triple> seed;
  for (double b = -24.0; b <= 48.0; b += 6.0) {
    const Triple target = {60.0, 10.0, b};
    const Separation chained = separate(model, options, target, seed);
    const Separation fresh = separate(model, options, target);
    ASSERT_LT(fresh.residual, 1e-3) << "b* " << b;
    EXPECT_LT(chained.residual, 1e-3) << "b* " << b;
    EXPECT_NEAR(chained.k, fresh.k, 1e-6) << "b* " << b;
    seed = Triple{chained.c, chained.m, chained.y};
  }
  // The solved inks themselves as the seed: the first solve ends at once.
  const Triple target = {45.0, -20.0, 15.0};
  const Separation s = separate(model, options, target);
  const Separation again = separate(model, options, target, Triple{s.c, s.m, s.y});
  EXPECT_LT(again.residual, 1e-3);
}

// ---- round trips -----------------------------------------------------------

// Predict a CMYK's colour, separate it, predict again: the colour comes back
// within 1e-3 ΔE*ab wherever the three-ink colour and its black fit the
// limit. (The separation may choose other inks: its black comes from the grey
// component replacement, not from the original.)
TEST(Separate, RoundTripWithinGamut) {
  const CmykModel& model = builtin_model();
  const CmykSynthOptions options = CmykSynthOptions::builtin();
  struct Domain {
    double k;
    int cap;  // each of C, M, Y up to cap / 10
  };
  const Domain domains[] = {{0.0, 8}, {0.2, 6}, {0.4, 4}};
  double worst = 0.0;
  for (const Domain& d : domains) {
    for (int c = 0; c <= d.cap; ++c) {
      for (int m = 0; m <= d.cap; ++m) {
        for (int y = 0; y <= d.cap; ++y) {
          const Triple target = model.lab(c / 10.0, m / 10.0, y / 10.0, d.k);
          const Separation s = separate(model, options, target);
          const double de = delta_e(lab_of(s), target);
          worst = std::fmax(worst, de);
          EXPECT_LT(de, 1e-3) << "C " << c << " M " << m << " Y " << y << " K " << d.k;
        }
      }
    }
  }
  RecordProperty("worst_delta_e", std::to_string(worst));
}

// Separations of the same neutral axis are smooth: neighbouring targets get
// neighbouring inks (the profile synthesis relies on this to chain seeds along a row).
TEST(Separate, NeutralAxisIsSmooth) {
  const CmykModel& model = builtin_model();
  const CmykSynthOptions options = CmykSynthOptions::builtin();
  Separation previous = separate(model, options, {100, 0, 0});
  for (double l = 99.0; l >= 30.0; l -= 1.0) {
    const Separation s = separate(model, options, {l, 0, 0});
    EXPECT_LT(std::fabs(s.c - previous.c), 0.05) << "L* " << l;
    EXPECT_LT(std::fabs(s.k - previous.k), 0.05) << "L* " << l;
    previous = s;
  }
}

}  // namespace
}  // namespace marblewick_cms::synth
