#include "libs/vector/feather.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace marblewick_vector::feather {
namespace {

std::vector<float> random_values(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = dist(rng);
  return v;
}

TEST(FeatherKernel, BoxRadiusAndEdgeWeight) {
  struct Case {
    float radius;
    Kernel want;
  };
  for (const Case& c :
       {Case{1.0f, {0, 0.25f}}, Case{2.0f, {1, 0.375f}}, Case{10.0f, {9, 0.475f}},
        Case{1000.0f, {999, kernel(1000.0f).alpha}}, Case{5000.0f, kernel(1000.0f)}}) {
    const Kernel k = kernel(c.radius);
    EXPECT_EQ(k.n, c.want.n) << c.radius;
    EXPECT_FLOAT_EQ(k.alpha, c.want.alpha) << c.radius;
  }
  EXPECT_EQ(kernel(1000.0f).n, 999u);
}

TEST(FeatherLine, RadiusOneIsThreeQuarterWeightPasses) {
  // Weights 0.25, 1, 0.25 over 1.5, three times, ends repeated.
  std::vector<double> want{0, 0, 0, 1, 0, 0, 0, 0};
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<double> next(want.size());
    const auto at = [&](std::ptrdiff_t j) {
      return want[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(j, 0, 7))];
    };
    for (std::ptrdiff_t k = 0; k < 8; ++k) {
      next[static_cast<std::size_t>(k)] = (0.25 * at(k - 1) + at(k) + 0.25 * at(k + 1)) / 1.5;
    }
    want = next;
  }
  std::vector<float> line{0, 0, 0, 1, 0, 0, 0, 0};
  std::vector<float> copy(8);
  blur_line(line, copy, kernel(1.0f));
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(line[i], want[i], 1e-7) << i;
}

TEST(FeatherLine, PassesMatchTheDirectWindowSum) {
  // Lines shorter and longer than the kernel's reach.
  for (const auto& [length, radius] :
       {std::pair<std::size_t, float>{5, 10.0f}, {40, 2.0f}, {40, 10.0f}, {300, 10.0f}}) {
    const Kernel k = kernel(radius);
    std::vector<float> line = random_values(length, 7);
    std::vector<double> want(line.begin(), line.end());
    const auto len = static_cast<std::ptrdiff_t>(length);
    for (int pass = 0; pass < 3; ++pass) {
      const std::vector<double> src = want;
      const auto at = [&](std::ptrdiff_t j) {
        return src[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(j, 0, len - 1))];
      };
      const auto n = static_cast<std::ptrdiff_t>(k.n);
      for (std::ptrdiff_t i = 0; i < len; ++i) {
        double sum = k.alpha * (at(i - n - 1) + at(i + n + 1));
        for (std::ptrdiff_t j = i - n; j <= i + n; ++j) sum += at(j);
        want[static_cast<std::size_t>(i)] = sum / (2.0 * n + 1.0 + 2.0 * k.alpha);
      }
    }
    std::vector<float> copy(length);
    blur_line(line, copy, k);
    for (std::size_t i = 0; i < length; ++i)
      EXPECT_NEAR(line[i], want[i], 1e-6) << length << " " << i;
  }
}

TEST(FeatherGaussian, ConstantBufferIsUnchanged) {
  for (float radius : {0.5f, 1.0f, 3.7f, 50.0f, 1000.0f, 2000.0f}) {
    std::vector<float> values(37 * 23, 0.3f);
    gaussian(values, 37, 23, radius);
    for (float v : values) ASSERT_EQ(v, 0.3f) << radius;
  }
}

TEST(FeatherGaussian, GuardsLeaveTheBufferAlone) {
  const std::vector<float> original = random_values(12 * 9, 1);
  struct Case {
    std::size_t width;
    std::size_t height;
    float radius;
  };
  constexpr float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : {Case{12, 9, 0.0f}, Case{12, 9, -2.0f}, Case{12, 9, inf},
                        Case{12, 9, std::numeric_limits<float>::quiet_NaN()}, Case{0, 9, 2.0f},
                        Case{12, 0, 2.0f}, Case{12, 8, 2.0f}, Case{13, 9, 2.0f},
                        Case{std::size_t{1} << 40, std::size_t{1} << 40, 2.0f}}) {
    std::vector<float> values = original;
    gaussian(values, c.width, c.height, c.radius);
    EXPECT_EQ(values, original) << c.width << "x" << c.height << " r " << c.radius;
  }
}

TEST(FeatherGaussian, RadiusAbove1000BlursAs1000) {
  std::vector<float> a = random_values(40 * 30, 2);
  std::vector<float> b = a;
  gaussian(a, 40, 30, 1000.0f);
  gaussian(b, 40, 30, 123456.0f);
  EXPECT_EQ(a, b);
}

TEST(FeatherGaussian, SingleRowBlursAlongTheRowOnly) {
  std::vector<float> row = random_values(50, 3);
  std::vector<float> alone = row;
  std::vector<float> copy(50);
  gaussian(row, 50, 1, 2.5f);
  blur_line(alone, copy, kernel(2.5f));
  EXPECT_EQ(row, alone);
}

TEST(FeatherGaussian, PooledEqualsSequentialAndOneThread) {
  // Above 65535 values the rows run on the pool.
  constexpr std::size_t w = 301, h = 257;
  const std::vector<float> original = random_values(w * h, 4);
  std::vector<float> pooled = original;
  gaussian(pooled, w, h, 6.0f);
  std::vector<float> sequential = original;
  gaussian_sequential(sequential, w, h, kernel(6.0f));
  EXPECT_EQ(pooled, sequential);
  std::vector<float> one = original;
  {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 1);
    gaussian(one, w, h, 6.0f);
  }
  EXPECT_EQ(pooled, one);
  EXPECT_NE(pooled, original);
}

TEST(FeatherTranspose, MovesEveryValue) {
  constexpr std::size_t w = 33, h = 70;
  const std::vector<float> src = random_values(w * h, 5);
  std::vector<float> dst(w * h);
  transpose_into(src, w, h, dst);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) ASSERT_EQ(dst[x * h + y], src[y * w + x]);
  }
}

}  // namespace
}  // namespace marblewick_vector::feather
