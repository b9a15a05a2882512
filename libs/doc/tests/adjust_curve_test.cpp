#include "libs/doc/adjust.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace marblewick_doc::adjust {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

float input(int i) { return static_cast<float>(i) / 255.0f; }

std::vector<float> outputs_of(const std::vector<CurvePoint>& points) {
  std::vector<float> out;
  for (const auto& p : points) out.push_back(p.output);
  return out;
}

TEST(AdjustCurveMap, InputsAreExactlyIOver255) {
  const auto points = curve_map({});
  ASSERT_EQ(points.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(points[i].input, input(i)) << i;
  EXPECT_EQ(points[255].input, 1.0f);
}

TEST(AdjustCurveMap, OutputsCarryTheLastFiniteLevel) {
  EXPECT_EQ(outputs_of(curve_map({})), std::vector<float>(256, 0.0f));

  const float odd[] = {0.2f, kNaN, 1.7f};
  std::vector<float> expected(256, 1.0f);
  expected[0] = expected[1] = 0.2f;
  EXPECT_EQ(outputs_of(curve_map(odd)), expected);

  // Non-finite at the start repeats 0; negatives clamp to 0.
  const float start[] = {kInf, -0.5f, 0.25f};
  const auto from_start = outputs_of(curve_map(start));
  EXPECT_EQ(from_start[0], 0.0f);
  EXPECT_EQ(from_start[1], 0.0f);
  EXPECT_EQ(from_start[255], 0.25f);

  // Levels beyond the 256th are ignored.
  std::vector<float> long_list(300, 0.75f);
  long_list[255] = 0.5f;
  EXPECT_EQ(curve_map(long_list)[255].output, 0.5f);
}

TEST(AdjustCurveMapOutputs, FewerThanTwoFinitePointsGiveTheIdentity) {
  const std::vector<std::vector<CurvePoint>> cases = {
      {},
      {{0.5f, 0.9f}},
      {{kNaN, 0.0f}, {1.0f, kInf}},
      {{0.2f, 0.3f}, {0.4f, kNaN}},
  };
  for (const auto& points : cases) {
    const auto out = curve_map_outputs(points);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(out[i], input(i)) << i;
    EXPECT_EQ(out[255], 1.0f);
  }
}

TEST(AdjustCurveMapOutputs, WorkedExamples) {
  const auto inverse = curve_map_outputs(std::vector<CurvePoint>{{0, 1}, {1, 0}});
  for (int i = 0; i < 256; ++i) EXPECT_EQ(inverse[i], 1.0f - input(i)) << i;
  EXPECT_EQ(inverse[0], 1.0f);
  EXPECT_EQ(inverse[255], 0.0f);

  const auto flat = curve_map_outputs(std::vector<CurvePoint>{{0.25f, 0.5f}, {0.75f, 0.5f}});
  for (float v : flat) EXPECT_EQ(v, 0.5f);

  // A point with a NaN output is dropped; the rest is the identity line.
  const auto dropped = curve_map_outputs(std::vector<CurvePoint>{{0, 0}, {0.5f, kNaN}, {1, 1}});
  for (int i = 0; i < 256; ++i) EXPECT_EQ(dropped[i], input(i)) << i;
}

TEST(AdjustCurveMapOutputs, OrderOfPointsDoesNotMatter) {
  const std::vector<CurvePoint> ascending = {{0.0f, 0.1f}, {0.3f, 0.6f}, {0.7f, 0.65f}, {1.0f, 0.9f}};
  const std::vector<CurvePoint> descending(ascending.rbegin(), ascending.rend());
  EXPECT_EQ(curve_map_outputs(ascending), curve_map_outputs(descending));
}

TEST(AdjustCurveMapOutputs, FlatBeyondOutermostPoints) {
  const auto out = curve_map_outputs(std::vector<CurvePoint>{{0.5f, 0.25f}, {0.75f, 0.75f}});
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(out[127], 0.25f);
  EXPECT_EQ(out[192], 0.75f);
  EXPECT_EQ(out[255], 0.75f);
  EXPECT_GT(out[150], 0.25f);
  EXPECT_LT(out[150], 0.75f);
}

TEST(AdjustCurveMapOutputs, ClampsToUnitRange) {
  // y = 3x - 1: 0 up to the input 1/3, 1 from the input 2/3.
  const auto out = curve_map_outputs(std::vector<CurvePoint>{{0, -1}, {1, 2}});
  for (int i = 0; i <= 85; ++i) EXPECT_EQ(out[i], 0.0f) << i;
  EXPECT_GT(out[86], 0.0f);
  EXPECT_LT(out[169], 1.0f);
  for (int i = 170; i < 256; ++i) EXPECT_EQ(out[i], 1.0f) << i;
  for (int i = 1; i < 256; ++i) EXPECT_GE(out[i], out[i - 1]) << i;
}

TEST(AdjustCurveMapOutputs, EqualInputsMakeAStepInGivenOrder) {
  // Below 0.5 the curve heads for the first of the two points at 0.5, above
  // it starts from the last; the sort is stable, so the given order decides.
  const auto up = curve_map_outputs(std::vector<CurvePoint>{{0, 0}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 1}});
  EXPECT_NEAR(up[127], 0.2f * input(127) / 0.5f, 1e-6f);
  EXPECT_NEAR(up[128], 0.8f + (input(128) - 0.5f) * 0.4f, 1e-6f);
  const auto down = curve_map_outputs(std::vector<CurvePoint>{{0, 0}, {0.5f, 0.8f}, {0.5f, 0.2f}, {1, 1}});
  EXPECT_NEAR(down[127], 0.8f * input(127) / 0.5f, 1e-6f);
  EXPECT_NEAR(down[128], 0.2f + (input(128) - 0.5f) * 1.6f, 1e-6f);
}

TEST(AdjustCurveMapOutputs, InvertsCurveMapUpToRounding) {
  std::vector<float> levels(256);
  for (int i = 0; i < 256; ++i) levels[i] = std::sqrt(input(i)) * 1.2f - 0.1f;  // leaves 0..1 at both ends
  const auto back = curve_map_outputs(curve_map(levels));
  for (int i = 0; i < 256; ++i) {
    const float clamped = std::fmin(std::fmax(levels[i], 0.0f), 1.0f);
    EXPECT_NEAR(back[i], clamped, 1e-6f) << i;
  }
}

TEST(AdjustHueRange, CanonicalBounds) {
  struct Case {
    std::array<float, 4> in;
    std::array<float, 4> out;
  };
  const Case cases[] = {
      {{-45, -15, 15, 45}, {-45, -15, 15, 45}},
      {{315, 345, 15, 45}, {-45, -15, 15, 45}},
      {{720, 750, 780, 810}, {0, 30, 60, 90}},
      {{300, 320, 340, 360}, {-60, -40, -20, 0}},  // centre 330 moves to -30
      {{10, 20, 30, 500}, {10, 20, 30, 140}},
      {{0, 200, 100, 50}, {0, 200, 359, 359}},  // stops at the limit
      {{10, 5, 0, -5}, {-350, 5, 9, 9}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{kNaN, 0, 0, 0}, {-45, -15, 15, 45}},
      {{0, 0, 0, kInf}, {-45, -15, 15, 45}},
      {{0, -kInf, 0, 0}, {-45, -15, 15, 45}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HueRange::canonical_bounds(c.in), c.out)
        << c.in[0] << ", " << c.in[1] << ", " << c.in[2] << ", " << c.in[3];
  }
}

TEST(AdjustHueRange, StandardRangesAreCanonical) {
  for (const auto& range : standard_hue_ranges()) {
    EXPECT_EQ(HueRange::canonical_bounds(range.bounds), range.bounds);
  }
}

}  // namespace
}  // namespace marblewick_doc::adjust
