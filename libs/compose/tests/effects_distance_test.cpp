#include "libs/compose/effects/distance.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "libs/testing/panic/panic.hpp"

namespace marblewick_compose::effects {
namespace {

using marblewick_testing::panic_message;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

Map map_of(std::size_t w, std::size_t h, std::vector<float> data) {
  return Map{std::move(data), w, h};
}

// One covered pixel of coverage `c` at (x, y) in an empty w x h map.
Map dot(std::size_t w, std::size_t h, std::size_t x, std::size_t y, float c = 1.0f) {
  Map m = Map::new_(w, h);
  m.data[y * w + x] = c;
  return m;
}

// dt1 through a fresh scratch.
struct Line {
  std::vector<float> output;
  std::vector<std::size_t> argmin;
};
Line transform(const std::vector<float>& f) {
  Dt1Scratch s = Dt1Scratch::new_(f.size());
  dt1(f, s.output, s.hull, s.bounds, s.argmin);
  return {s.output, s.argmin};
}

TEST(EffectsDt1, MatchesTheBruteForceEnvelope) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t n = 1 + rng() % 40;
    std::vector<float> f(n);
    for (float& v : f) v = rng() % 3 == 0 ? FAR : static_cast<float>(rng() % 50);
    const Line line = transform(f);
    for (std::size_t p = 0; p < n; ++p) {
      float best = std::numeric_limits<float>::infinity();
      for (std::size_t q = 0; q < n; ++q) {
        const float d = static_cast<float>(p) - static_cast<float>(q);
        best = std::min(best, d * d + f[q]);
      }
      ASSERT_EQ(line.output[p], best) << trial << " " << p;
      const float d = static_cast<float>(p) - static_cast<float>(line.argmin[p]);
      ASSERT_EQ(d * d + f[line.argmin[p]], best);
    }
  }
}

TEST(EffectsDt1, TiesGoToTheEarlierParabola) {
  const Line line = transform({0.0f, FAR, 0.0f, FAR, FAR, 0.0f});
  EXPECT_EQ(line.argmin, (std::vector<std::size_t>{0, 0, 2, 2, 5, 5}));
  EXPECT_EQ(line.output, (std::vector<float>{0, 1, 0, 1, 1, 0}));
}

TEST(EffectsDt1, LinesLongerThan65535SquareIn64Bits) {
  // Two seeds 69,998 apart meet half way; 69,998^2 wraps in 32 bits and
  // would move the boundary to about 4,320.
  std::vector<float> f(70000, FAR);
  f[0] = 0.0f;
  f[69998] = 0.0f;
  const Line line = transform(f);
  EXPECT_EQ(line.output[10000], 1e8f);
  EXPECT_EQ(line.argmin[10000], 0u);
  EXPECT_EQ(line.argmin[34999], 0u);
  EXPECT_EQ(line.argmin[35000], 69998u);
  EXPECT_EQ(line.output[69999], 1.0f);
}

TEST(EffectsDt1, ShortBuffersPanic) {
  std::vector<float> in(4, 0.0f), out(4);
  std::vector<std::size_t> hull(4), argmin(4);
  std::vector<float> bounds(4);  // needs 5
  EXPECT_EQ(panic_message([&] { dt1(in, out, hull, bounds, argmin); }),
            "distance transform buffers are shorter than the line; size them with Dt1Scratch::new_");
}

TEST(EffectsEdtNearest, MatchesBruteForceOnRandomMasks) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 120; ++trial) {
    const std::size_t w = 1 + rng() % 64;
    const std::size_t h = 1 + rng() % 64;
    const unsigned density = 1 + rng() % 60;  // percent of seeds
    std::vector<std::uint8_t> mask(w * h);
    for (auto& b : mask) b = rng() % 100 < density ? static_cast<std::uint8_t>(1 + rng() % 255) : 0;
    const NearestField got = edt_nearest(mask, w, h);
    ASSERT_EQ(got.distances.size(), w * h);
    for (std::size_t i = 0; i < w * h; ++i) {
      const auto x = static_cast<std::int64_t>(i % w), y = static_cast<std::int64_t>(i / w);
      std::int64_t best = -1;
      for (std::size_t j = 0; j < w * h; ++j) {
        if (mask[j] == 0) continue;
        const std::int64_t dx = x - std::int64_t(j % w), dy = y - std::int64_t(j / w);
        if (best < 0 || dx * dx + dy * dy < best) best = dx * dx + dy * dy;
      }
      if (best < 0) {
        ASSERT_NEAR(got.distances[i], 1e10f, 1e4f);
        continue;
      }
      ASSERT_EQ(got.distances[i], std::sqrt(static_cast<float>(best))) << trial << " " << i;
      // Ties may name any seed at that distance.
      const std::uint32_t n = got.nearest[i];
      ASSERT_LT(n, w * h);
      ASSERT_NE(mask[n], 0);
      const std::int64_t dx = x - std::int64_t(n % w), dy = y - std::int64_t(n / w);
      ASSERT_EQ(dx * dx + dy * dy, best);
    }
  }
}

TEST(EffectsEdtNearest, UnusableSizesGiveFarEverywhere) {
  const std::vector<std::uint8_t> mask(10, 1);
  for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{3, 3}, {5, 3}, {SIZE_MAX, 2}}) {
    const NearestField got = edt_nearest(mask, w, h);
    EXPECT_EQ(got.distances, std::vector<float>(10, FAR));
    EXPECT_EQ(got.nearest, std::vector<std::uint32_t>(10, 0));
  }
  EXPECT_TRUE(edt_nearest({}, 0, 5).distances.empty());
}

TEST(EffectsEdtNearest, SidesAbove65535) {
  for (const bool wide : {true, false}) {
    std::vector<std::uint8_t> mask(70000, 0);
    mask[5] = 1;
    mask[69998] = 1;
    const NearestField got = wide ? edt_nearest(mask, 70000, 1) : edt_nearest(mask, 1, 70000);
    EXPECT_EQ(got.distances[10000], 9995.0f);
    EXPECT_EQ(got.nearest[10000], 5u);
    EXPECT_EQ(got.distances[40000], 29998.0f);
    EXPECT_EQ(got.nearest[40000], 69998u);
    EXPECT_EQ(got.distances[0], 5.0f);
  }
}

TEST(EffectsEdtNearest, PoolEqualsOneThread) {
  const std::size_t w = 700, h = 400;
  std::mt19937 rng(3);
  std::vector<std::uint8_t> mask(w * h);
  for (auto& b : mask) b = rng() % 5000 == 0;
  const NearestField pooled = edt_nearest(mask, w, h);
  const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  const NearestField single = edt_nearest(mask, w, h);
  EXPECT_EQ(pooled.distances, single.distances);
  EXPECT_EQ(pooled.nearest, single.nearest);
}

TEST(EffectsFields, ExactOutsideAroundOneCoveredPixel) {
  const Map m = dot(7, 7, 3, 3);
  const auto out = dist_outside_by(m, false);
  EXPECT_EQ(out[3 * 7 + 3], -0.5f);
  for (std::size_t k = 1; k <= 3; ++k) EXPECT_EQ(out[3 * 7 + 3 + k], static_cast<float>(k) - 0.5f);
  EXPECT_EQ(out[4 * 7 + 4], std::sqrt(2.0f) - 0.5f);
  // A half-covered pixel moves its neighbours out by its uncovered half.
  const auto half = dist_outside_by(dot(5, 1, 2, 0, 0.5f), false);
  EXPECT_EQ(half, (std::vector<float>{2.0f, 1.0f, -0.5f, 1.0f, 2.0f}));
  // NaN coverage is empty for the outside fields.
  const auto with_nan = dist_outside_by(map_of(3, 1, {1.0f, NaN, 0.0f}), false);
  EXPECT_EQ(with_nan, (std::vector<float>{-0.5f, 0.5f, 1.5f}));
}

TEST(EffectsFields, ExactInsideIgnoresPartialCoverage) {
  const Map m = map_of(5, 1, {0.0f, 0.5f, 1.0f, 1.0f, 1.0f});
  EXPECT_EQ(dist_inside_by(m, false), (std::vector<float>{-0.5f, 0.5f, 1.5f, 2.5f, 3.5f}));
  // NaN counts as non-empty inside.
  EXPECT_EQ(dist_inside_by(map_of(2, 1, {0.0f, NaN}), false), (std::vector<float>{-0.5f, 0.5f}));
}

TEST(EffectsFields, EmptyThresholdIsHalfAnEightBitStep) {
  const float above = std::nextafter(EMPTY_COVERAGE, 1.0f);
  const Map m = map_of(4, 1, {EMPTY_COVERAGE, above, NaN, 0.0f});
  EXPECT_EQ(covered(m, Cover::Empty), (std::vector<std::uint8_t>{1, 0, 0, 1}));
  EXPECT_EQ(covered(m, Cover::NonEmpty), (std::vector<std::uint8_t>{0, 1, 0, 0}));
  EXPECT_EQ(EMPTY_COVERAGE, 0.5f / 255.0f);
  EXPECT_EQ(FULL_COVERAGE, 254.5f / 255.0f);
  // Positions beyond short data stay 0.
  EXPECT_EQ(covered(map_of(2, 2, {0.0f, 0.0f}), Cover::Empty),
            (std::vector<std::uint8_t>{1, 1, 0, 0}));
}

TEST(EffectsFields, FullAndEmptyMapsReadFarAway) {
  const Map full = map_of(4, 3, std::vector<float>(12, 1.0f));
  for (const float v : dist_inside_by(full, false)) EXPECT_NEAR(v, 1e10f - 0.5f, 1e4f);
  for (const float v : dist_inside_by(full, true)) EXPECT_EQ(v, FAR);
  for (const float v : dist_outside_by(Map::new_(4, 3), false)) EXPECT_GT(v, 9.9e9f);
  for (const float v : dist_outside_by(Map::new_(4, 3), true)) EXPECT_EQ(v, FAR);
}

TEST(EffectsFields, ChamferFieldsSeedFromCoverage) {
  // Outside: seeds 1 - c on covered pixels.
  const Map row = map_of(5, 1, {1.0f, 0.5f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(dist_outside_by(row, true), (std::vector<float>{-0.5f, -0.5f, 1.0f, 2.0f, 3.0f}));
  // Inside: 0 on empty pixels, the local coverage on the rim, far on full
  // pixels; the rim seed 0.5 reads 0 after the half pixel.
  EXPECT_EQ(dist_inside_by(map_of(5, 1, {0.0f, 0.5f, 1.0f, 1.0f, 1.0f}), true),
            (std::vector<float>{-0.5f, 0.0f, 1.0f, 2.0f, 3.0f}));
  // The diagonal step is sqrt 2 as a 32-bit float, a knight's step sqrt 5.
  const auto diag = dist_outside_by(dot(5, 5, 2, 2), true);
  EXPECT_EQ(diag[3 * 5 + 3], 1.4142135f - 0.5f);
  EXPECT_EQ(diag[4 * 5 + 3], 2.236068f - 0.5f);
}

TEST(EffectsChamfer, FirstOfEqualCandidatesWinsAndTheCurrentValueBeatsATie) {
  // (1, 1) is 1 from the seeds at (0, 1) and (1, 0): the table tries (-1, 0)
  // first; (1, 0) lies between the seeds at (0, 0) and (2, 0): the forward
  // pass takes (0, 0) and the backward pass's equal candidate does not
  // replace it.
  std::vector<float> v(9, FAR);
  v[0] = 0.0f;
  v[2] = 0.0f;
  v[3] = 0.0f;
  const ChamferField c = chamfer_from(v, 3, 3);
  EXPECT_EQ(c.values[1], 1.0f);
  EXPECT_EQ(c.nearest[1], 0u);
  EXPECT_EQ(c.values[4], 1.0f);
  EXPECT_EQ(c.nearest[4], 3u);
  EXPECT_EQ(c.nearest[0], 0u);
  // Mismatched sizes come back unchanged.
  const ChamferField bad = chamfer_from({5.0f, FAR}, 3, 3);
  EXPECT_EQ(bad.values, (std::vector<float>{5.0f, FAR}));
  EXPECT_EQ(bad.nearest, (std::vector<std::size_t>{0, 1}));
}

TEST(EffectsLocalCoverage, NormalisesByTheNeighbourhoodPeak) {
  // A 50 % layer: its interior reads full, its rim keeps its proportion.
  const Map m = map_of(5, 1, {0.0f, 0.25f, 0.5f, 0.5f, 0.001f});
  const Map l = local_coverage(m);
  EXPECT_EQ(l.data, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f, 0.001f}));
  // NaN is skipped in the peak and a NaN value reads 1.
  EXPECT_EQ(local_coverage(map_of(3, 1, {NaN, 0.5f, 0.25f})).data,
            (std::vector<float>{1.0f, 1.0f, 0.5f}));
  // Unusable data comes back as it is.
  EXPECT_EQ(local_coverage(map_of(2, 2, {0.5f})).data, std::vector<float>{0.5f});
}

TEST(EffectsMap, ShiftMovesContentAndFillsWithOutside) {
  Map m = Map::new_(4, 3);
  for (std::size_t i = 0; i < 12; ++i) m.data[i] = static_cast<float>(i + 1);
  EXPECT_EQ(m.shifted(2.0f, -1.0f, 0.0f).data,
            (std::vector<float>{0, 0, 5, 6, 0, 0, 9, 10, 0, 0, 0, 0}));
  EXPECT_EQ(m.shifted(NaN, std::numeric_limits<float>::infinity(), 0.0f).data, m.data);
  // Half a pixel to the right averages neighbours; the left edge reads -1.
  EXPECT_EQ(m.shifted(0.5f, 0.0f, -1.0f).data[0], 0.5f * 1.0f + 0.5f * -1.0f);
  EXPECT_EQ(m.shifted(0.5f, 0.0f, -1.0f).data[1], 1.5f);
  EXPECT_EQ(m.shifted(2e9f, 0.0f, 7.0f).data, std::vector<float>(12, 7.0f));
}

TEST(EffectsMap, TransposeCrossesBlocks) {
  const std::size_t w = 70, h = 45;
  std::vector<float> in(w * h);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i);
  const auto t = transpose_map(in, w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) ASSERT_EQ(t[x * h + y], in[y * w + x]);
  }
  EXPECT_EQ(transpose_map(in, w, h - 1).size(), w * (h - 1));
}

TEST(EffectsFields, PoolEqualsOneThread) {
  const std::size_t w = 400, h = 300;
  std::mt19937 rng(5);
  Map m = Map::new_(w, h);
  for (float& v : m.data) v = rng() % 7 == 0 ? static_cast<float>(rng() % 256) / 255.0f : 0.0f;
  const auto inside = dist_inside_by(m, false);
  const auto outside = dist_outside_by(m, false);
  const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  EXPECT_EQ(dist_inside_by(m, false), inside);
  EXPECT_EQ(dist_outside_by(m, false), outside);
}

}  // namespace
}  // namespace marblewick_compose::effects
