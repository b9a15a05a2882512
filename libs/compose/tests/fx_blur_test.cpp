// The tent blur: kernel taps, box passes, row and map blurs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "libs/compose/effects/blur.hpp"

namespace marblewick_compose::effects {
namespace {

TEST(FxTentKernel, ExactTaps) {
  struct Case {
    float size;
    std::int32_t radius;
    std::vector<double> taps;
  };
  const std::vector<Case> cases = {
      {1.5f, 2, {1 / 36.0, 8 / 36.0, 18 / 36.0, 8 / 36.0, 1 / 36.0}},
      {2.0f, 2, {0.0625, 0.25, 0.375, 0.25, 0.0625}},
      {3.0f, 2, {1 / 9.0, 2 / 9.0, 3 / 9.0, 2 / 9.0, 1 / 9.0}},
      {1.0f, 0, {1.0}},
      {0.25f, 0, {1.0}},
      {-4.0f, 0, {1.0}},
      {std::numeric_limits<float>::quiet_NaN(), 0, {1.0}},
  };
  for (const Case& c : cases) {
    const TentKernel k = tent_kernel(c.size);
    EXPECT_EQ(k.radius, c.radius) << c.size;
    ASSERT_EQ(k.taps.size(), c.taps.size()) << c.size;
    for (std::size_t i = 0; i < k.taps.size(); ++i) {
      EXPECT_NEAR(k.taps[i], c.taps[i], 1e-7) << c.size << " tap " << i;
    }
  }
}

TEST(FxTentKernel, CappedAt512AndNormalised) {
  for (float size : {4.7f, 33.0f, 512.0f, 100000.0f, std::numeric_limits<float>::infinity()}) {
    const TentKernel k = tent_kernel(size);
    EXPECT_LE(k.radius, 512) << size;
    EXPECT_EQ(k.taps.size(), 2 * static_cast<std::size_t>(k.radius) + 1) << size;
    EXPECT_NEAR(std::accumulate(k.taps.begin(), k.taps.end(), 0.0), 1.0, 1e-5) << size;
  }
  EXPECT_EQ(tent_kernel(100000.0f).radius, 512);
}

TEST(FxBoxLine, WeightsAndSpread) {
  const std::vector<double> impulse = {0, 0, 0, 1, 0, 0, 0};
  std::vector<double> out(7);
  box_line(impulse, 0, out, 2.0f);
  EXPECT_EQ(out, (std::vector<double>{0, 0, 0.25, 0.5, 0.25, 0, 0}));
  box_line(impulse, 0, out, 1.5f);
  EXPECT_NEAR(out[2], 1 / 6.0, 1e-15);
  EXPECT_NEAR(out[3], 2 / 3.0, 1e-15);
  box_line(impulse, 0, out, 1.0f);
  EXPECT_EQ(out, impulse);

  // Output positions before the source (first negative) keep the spread.
  std::vector<double> wide(9);
  box_line({impulse.data() + 3, 1}, -4, wide, 3.0f);
  EXPECT_EQ(wide, (std::vector<double>{0, 0, 0, 1 / 3.0, 1 / 3.0, 1 / 3.0, 0, 0, 0}));
}

TEST(FxBoxLine, FarFromContentIsExactlyZero) {
  // Large and tiny values: the running sum would leave rounding residue
  // behind them without the reset.
  std::vector<double> line(200, 0.0);
  line[10] = 1e8;
  line[11] = 0.1;
  line[12] = 3e-9;
  std::vector<double> out(200);
  box_line(line, 0, out, 7.0f);
  for (std::size_t i = 16; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0) << i;
  EXPECT_GT(out[15], 0.0);
}

TEST(FxTentFast, RowCases) {
  std::vector<float> row = {0.1f, 0.7f, 0.3f, 1.0f};
  std::vector<float> out(4, -1.0f);
  for (float size : {1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()}) {
    tent_fast(row, out, size);
    EXPECT_EQ(out, row) << size;
  }

  // A row of ones dips below 1 within 2e of each end (size 5: e = 2).
  std::vector<float> ones(20, 1.0f);
  std::vector<float> blurred(20);
  tent_fast(ones, blurred, 5.0f);
  for (std::size_t i = 0; i < 20; ++i) {
    if (i < 4 || i >= 16) {
      EXPECT_LT(blurred[i], 1.0f) << i;
    } else {
      EXPECT_NEAR(blurred[i], 1.0f, 1e-6) << i;
    }
  }

  // A shorter destination takes the first values only.
  std::vector<float> two(2);
  tent_fast(ones, two, 5.0f);
  EXPECT_EQ(two[0], blurred[0]);
  EXPECT_EQ(two[1], blurred[1]);
}

TEST(FxTentFast, EqualsTheKernel) {
  for (float size : {1.5f, 2.0f, 2.7f, 7.3f, 20.0f}) {
    const TentKernel k = tent_kernel(size);
    std::vector<float> row(101, 0.0f);
    row[50] = 1.0f;
    std::vector<float> out(101);
    tent_fast(row, out, size);
    for (std::int32_t d = -60; d <= 50; ++d) {
      const std::int32_t i = 50 + d;
      if (i < 0 || i > 100) continue;
      const float expected =
          std::abs(d) <= k.radius ? k.taps[static_cast<std::size_t>(d + k.radius)] : 0.0f;
      if (std::abs(d) > k.radius) {
        EXPECT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << size << " at " << d;
      } else {
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], expected, 1e-6) << size << " at " << d;
      }
    }
  }
}

TEST(FxTent, SinglePixelSpreadsToTheTent) {
  for (std::size_t side : {41u, 300u}) {  // calling thread only, and rows on threads
    Map map = Map::new_(side, side);
    const std::size_t c = side / 2;
    map.data[c * side + c] = 1.0f;
    tent(map, 6.0f);
    const TentKernel k = tent_kernel(6.0f);
    double sum = 0.0;
    for (std::size_t y = 0; y < side; ++y) {
      for (std::size_t x = 0; x < side; ++x) {
        const float v = map.data[y * side + x];
        sum += v;
        const auto dx = static_cast<std::int32_t>(x) - static_cast<std::int32_t>(c);
        const auto dy = static_cast<std::int32_t>(y) - static_cast<std::int32_t>(c);
        if (std::abs(dx) > k.radius || std::abs(dy) > k.radius) {
          ASSERT_EQ(v, 0.0f) << side << ": " << x << ", " << y;
        } else {
          ASSERT_NEAR(v,
                      k.taps[static_cast<std::size_t>(dx + k.radius)] *
                          k.taps[static_cast<std::size_t>(dy + k.radius)],
                      1e-7);
        }
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-5) << side;
  }
}

TEST(FxTent, NoBlurLeavesTheMap) {
  Map map = Map::new_(5, 3);
  for (std::size_t i = 0; i < map.data.size(); ++i) map.data[i] = static_cast<float>(i) * 0.1f;
  const Map before = map;
  for (float size : {1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    tent(map, size);
    EXPECT_EQ(map.data, before.data) << size;
  }
  // Non-square maps keep their size and read 0 beyond their edges.
  Map ones = Map::new_(7, 3);
  std::fill(ones.data.begin(), ones.data.end(), 1.0f);
  tent(ones, 3.0f);
  EXPECT_EQ(ones.width, 7u);
  EXPECT_EQ(ones.data.size(), 21u);
  EXPECT_LT(ones.data[0], ones.data[7 + 3]);
}

}  // namespace
}  // namespace marblewick_compose::effects
