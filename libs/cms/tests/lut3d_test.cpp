// Display lookup tables: entry order (red fastest), sampling through the full
// pipeline, grey transforms, unclamped values, RGBA8 packing and the two
// contract checks.

#include "libs/cms/lut3d.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/cms/builtin.hpp"
#include "libs/testing/panic/panic.hpp"

namespace marblewick_cms::lut3d {
namespace {

using marblewick_testing::panic_message;
using pipeline::Stage;
using transform::Transform;
using transform::TransformOptions;

// A 3 → rows transform of one matrix stage (kept as the pipeline after
// optimisation unless it is the identity).
Transform matrix_transform(std::vector<double> coefficients, std::vector<double> offsets,
                           std::uint32_t rows) {
  Stage m{Stage::Matrix{std::move(coefficients), std::move(offsets), rows, 3}};
  return Transform::from_pipeline(pipeline::Pipeline{{m}, 3, rows}, TransformOptions{});
}

// Channel c scaled by c + 2 with a small offset: every entry says where it
// was sampled.
Transform distinct_rgb() {
  return matrix_transform({2, 0, 0, 0, 3, 0, 0, 0, 4}, {0.01, 0.02, 0.03}, 3);
}

std::array<float, 4> entry_of(const Transform& t, std::array<float, 3> in) {
  std::array<float, 16> out{};
  t.pipeline.eval(in, out);
  return {out[0], out[1], out[2], 1.0f};
}

TEST(Lut3d, SizeTwoCorners) {
  const Transform t = distinct_rgb();
  const Lut3d lut = Lut3d::from_transform(t, 2);
  EXPECT_EQ(lut.size, 2u);
  ASSERT_EQ(lut.data.size(), 8u);
  EXPECT_EQ(lut.data[0], entry_of(t, {0, 0, 0}));
  EXPECT_EQ(lut.data[1], entry_of(t, {1, 0, 0}));
  EXPECT_EQ(lut.data[2], entry_of(t, {0, 1, 0}));
  EXPECT_EQ(lut.data[4], entry_of(t, {0, 0, 1}));
  EXPECT_EQ(lut.data[7], entry_of(t, {1, 1, 1}));
  // Values are stored unclamped: 4 + 0.03 in blue at (0, 0, 1).
  EXPECT_FLOAT_EQ(lut.data[4][2], 4.03f);
  EXPECT_EQ(lut.data[1], (std::array<float, 4>{2.01f, 0.02f, 0.03f, 1.0f}));
}

TEST(Lut3d, EntryIndexIsBlueGreenRed) {
  const Transform t = distinct_rgb();
  const std::uint32_t n = 5;
  const Lut3d lut = Lut3d::from_transform(t, n);
  ASSERT_EQ(lut.data.size(), 125u);
  for (std::uint32_t b = 0; b < n; ++b) {
    for (std::uint32_t g = 0; g < n; ++g) {
      for (std::uint32_t r = 0; r < n; ++r) {
        const std::array<float, 3> in{static_cast<float>(r) / 4.0f, static_cast<float>(g) / 4.0f,
                                      static_cast<float>(b) / 4.0f};
        ASSERT_EQ(lut.data[b * n * n + g * n + r], entry_of(t, in)) << r << g << b;
      }
    }
  }
}

TEST(Lut3d, GreyTransformGivesGreyEntries) {
  const Transform t = matrix_transform({0.25, 0.5, 0.25}, {0.0}, 1);
  ASSERT_EQ(t.out_channels, 1u);
  const Lut3d lut = Lut3d::from_transform(t, 3);
  for (const auto& e : lut.data) {
    EXPECT_EQ(e[0], e[1]);
    EXPECT_EQ(e[0], e[2]);
    EXPECT_EQ(e[3], 1.0f);
  }
  EXPECT_FLOAT_EQ(lut.data[1][0], 0.125f);  // (0.5, 0, 0)
  EXPECT_FLOAT_EQ(lut.data[3][0], 0.25f);   // (0, 0.5, 0)
  EXPECT_FLOAT_EQ(lut.data[26][0], 1.0f);   // (1, 1, 1)
}

TEST(Lut3d, SamplesTheFullPipelineNotTheFastForm) {
  // sRGB to Rec. 2020 runs its fast form through sampled output curves;
  // the display table must hold the pipeline's own values.
  auto t = Transform::with_options(Builtin::profile(Builtin::Srgb),
                                   Builtin::profile(Builtin::Rec2020),
                                   TransformOptions{Intent::RelativeColorimetric, false, true});
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->output_curves);
  const std::uint32_t n = 9;
  const Lut3d lut = Lut3d::from_transform(*t, n);
  bool fast_differs = false;
  for (std::uint32_t i = 0; i < lut.data.size(); ++i) {
    const std::array<float, 3> in{static_cast<float>(i % n) / 8.0f,
                                  static_cast<float>(i / n % n) / 8.0f,
                                  static_cast<float>(i / (n * n)) / 8.0f};
    ASSERT_EQ(lut.data[i], entry_of(*t, in)) << i;
    std::array<float, 3> fast{};
    t->eval_fast(in, fast);
    for (int c = 0; c < 3; ++c) fast_differs |= fast[c] != lut.data[i][c];
  }
  EXPECT_TRUE(fast_differs);
}

TEST(Lut3d, ToRgba8RoundsAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Lut3d lut;
  lut.size = 2;
  lut.data = {{0.5f, -1.0f, 2.0f, 1.0f},  {0.0f, 1.0f, 0.2f, 1.0f},
              {nan, 0.998f, 0.002f, 1.0f}, {1.0f / 255.0f, 0.5f / 255.0f, 0.49f / 255.0f, 1.0f},
              {}, {}, {}, {}};
  const std::vector<std::uint8_t> bytes = lut.to_rgba8();
  ASSERT_EQ(bytes.size(), 32u);
  const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 16);
  EXPECT_EQ(head, (std::vector<std::uint8_t>{128, 0, 255, 255,  //
                                             0, 255, 51, 255,   //
                                             0, 254, 1, 255,    //
                                             1, 1, 0, 255}));
}

TEST(Lut3d, ToRgba8OfATableHasAlways255Alpha) {
  const Lut3d lut = Lut3d::from_transform(distinct_rgb(), 4);
  const std::vector<std::uint8_t> bytes = lut.to_rgba8();
  ASSERT_EQ(bytes.size(), 4u * 64u);
  for (std::size_t i = 3; i < bytes.size(); i += 4) ASSERT_EQ(bytes[i], 255) << i;
  // Entry 3, of (1, 0, 0), is (2.01, 0.02, 0.03): red clamps, the others
  // round.
  EXPECT_EQ(bytes[12], 255);
  EXPECT_EQ(bytes[13], 5);  // 0.02 * 255 + 0.5 = 5.6
  EXPECT_EQ(bytes[14], 8);  // 0.03 * 255 + 0.5 = 8.15
}

TEST(Lut3d, ContractChecksStop) {
  const std::string shape = "display LUTs need a 3→3 or 3→1 transform";
  const Transform four_out =
      matrix_transform({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0}, 4);
  const Transform two_out = matrix_transform({1, 0, 0, 0, 1, 0}, {0, 0}, 2);
  const Transform one_in = Transform::from_pipeline(
      pipeline::Pipeline{{Stage(Stage::Matrix{{1, 1, 1}, {0, 0, 0}, 3, 1})}, 1, 3},
      TransformOptions{});
  EXPECT_EQ(panic_message([&] { Lut3d::from_transform(four_out, 17); }), shape);
  EXPECT_EQ(panic_message([&] { Lut3d::from_transform(two_out, 17); }), shape);
  EXPECT_EQ(panic_message([&] { Lut3d::from_transform(one_in, 17); }), shape);
  EXPECT_EQ(panic_message([&] { Lut3d::from_transform(distinct_rgb(), 1); }), "LUT size");
  EXPECT_EQ(panic_message([&] { Lut3d::from_transform(distinct_rgb(), 0); }), "LUT size");
  // The shape is checked first.
  EXPECT_EQ(panic_message([&] { Lut3d::from_transform(four_out, 0); }), shape);
  EXPECT_THROW(Lut3d::from_transform(four_out, 17), marblewick_base::Panic);
}

}  // namespace
}  // namespace marblewick_cms::lut3d
