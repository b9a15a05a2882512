#include "libs/text/render/kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace marblewick_text::render {
namespace {

using marblewick_color::SampleType;
using marblewick_doc::text::AntiAlias;

TEST(ShapeAntialiasCoverage, Curves) {
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::None, 0.5f), 0.0f);
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::None, 0.50001f), 1.0f);
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::None, 0.49f), 0.0f);
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::Smooth, 0.3f), 0.3f);
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::Sharp, 0.5f), std::pow(0.5f, 2.2f));
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::Windows, 0.5f), std::pow(0.5f, 2.2f));
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::WindowsLcd, 0.5f), std::pow(0.5f, 2.2f));
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::Crisp, 0.5f), std::pow(0.5f, 1.35f));
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::Strong, 0.5f), std::pow(0.5f, 0.55f));
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::Smooth, 7.0f), 1.0f);
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::Smooth, -1.0f), 0.0f);
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::Smooth, std::nanf("")), 0.0f);
  EXPECT_EQ(shape_antialias_coverage(AntiAlias::None, std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(Composite, LaterColoursLieOverEarlierOnes) {
  // Blue then red at coverage 0.5 each on one RGB pixel.
  std::vector<float> px(4, 0.0f);
  const float blue[] = {0, 0, 1}, red[] = {1, 0, 0};
  const float half[] = {0.5f};
  composite(px, half, 3, AntiAlias::Smooth, 1.0f, blue);
  composite(px, half, 3, AntiAlias::Smooth, 1.0f, red);
  EXPECT_EQ(px, (std::vector<float>{0.5f, 0, 0.25f, 0.75f}));
  unpremultiply(px, 3, SampleType::U8);
  EXPECT_FLOAT_EQ(px[0], 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(px[2], 1.0f / 3.0f);
  EXPECT_EQ(px[3], 0.75f);

  std::vector<float> full(4, 0.0f);
  const float one[] = {1.0f};
  composite(full, one, 3, AntiAlias::Smooth, 1.0f, blue);
  composite(full, one, 3, AntiAlias::Smooth, 1.0f, red);
  EXPECT_EQ(full, (std::vector<float>{1, 0, 0, 1}));
}

TEST(Composite, HalfAlphaUnpremultipliesToTheColour) {
  std::vector<float> px(2, 0.0f);
  const float grey[] = {0.3f};
  const float one[] = {1.0f};
  composite(px, one, 1, AntiAlias::Smooth, 0.5f, grey);
  EXPECT_EQ(px[1], 0.5f);
  unpremultiply(px, 1, SampleType::U16);
  EXPECT_FLOAT_EQ(px[0], 0.3f);
  std::vector<float> untouched(4, 0.0f);
  unpremultiply(untouched, 3, SampleType::F32);
  EXPECT_EQ(untouched, std::vector<float>(4, 0.0f));
}

TEST(Unpremultiply, WideValuesStayForFloatTargetsOnly) {
  std::vector<float> f = {1.5f, 0.5f};
  unpremultiply(f, 1, SampleType::F32);
  EXPECT_EQ(f[0], 3.0f);
  std::vector<float> u = {1.5f, 0.5f};
  unpremultiply(u, 1, SampleType::U8);
  EXPECT_EQ(u[0], 1.0f);
  std::vector<float> inf = {std::numeric_limits<float>::infinity(), 0.5f};
  unpremultiply(inf, 1, SampleType::F32);
  EXPECT_EQ(inf[0], 1.0f);
}

}  // namespace
}  // namespace marblewick_text::render
