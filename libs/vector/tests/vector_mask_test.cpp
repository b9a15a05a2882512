#include "libs/vector/vector_mask.hpp"

#include "libs/vector/coverage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace marblewick_vector {
namespace {

using marblewick_doc::vector::Knot;
using marblewick_doc::vector::Subpath;
using marblewick_geom::Point;

VectorMask square_mask() {
  Subpath s;
  s.closed = true;
  for (const Point p : {Point{2, 2}, Point{6, 2}, Point{6, 6}, Point{2, 6}}) s.knots.push_back(Knot{p, p, p});
  VectorMask mask;
  mask.path.subpaths = {s};
  return mask;
}

const Rect RECT{0, 0, 8, 8};

std::vector<float> filled(float v) { return std::vector<float>(RECT.area(), v); }

TEST(VectorMask, DisabledShowsEverything) {
  VectorMask mask = square_mask();
  mask.enabled = false;
  mask.path.inverted = true;
  mask.density = 0.5f;
  const CompiledVectorMask compiled = CompiledVectorMask::new_(mask);
  EXPECT_FALSE(compiled.apply_density);
  EXPECT_EQ(compiled.render(RECT), filled(1));
  EXPECT_EQ(compiled.render_sequential(RECT), filled(1));
}

TEST(VectorMask, EmptyPathShowsOrHides) {
  VectorMask mask;
  mask.path.subpaths = {Subpath{}, Subpath{}};
  EXPECT_EQ(vector_mask_values(mask, RECT), filled(1));
  mask.path.inverted = true;
  EXPECT_EQ(vector_mask_values(mask, RECT), filled(0));
  mask.density = 0.4f;
  EXPECT_EQ(vector_mask_values(mask, RECT), filled(1.0f - (1.0f - 0.0f) * 0.4f));
  EXPECT_FLOAT_EQ(vector_mask_values(mask, RECT)[0], 0.6f);
}

TEST(VectorMask, PathCoverageWithDensity) {
  VectorMask mask = square_mask();
  const std::vector<float> plain = vector_mask_values(mask, RECT);
  EXPECT_EQ(plain, path_coverage(mask.path, RECT));
  EXPECT_EQ(plain[3 * 8 + 3], 1.0f);
  EXPECT_EQ(plain[0], 0.0f);
  // Density 0 shows everything; 1, above 1 or NaN leave the coverage.
  mask.density = 0.0f;
  EXPECT_EQ(vector_mask_values(mask, RECT), filled(1));
  for (const float d : {1.0f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
    mask.density = d;
    EXPECT_EQ(vector_mask_values(mask, RECT), plain) << d;
  }
  mask.density = 0.25f;
  const std::vector<float> dense = vector_mask_values(mask, RECT);
  EXPECT_EQ(dense[0], 0.75f);
  EXPECT_EQ(dense[3 * 8 + 3], 1.0f);
  // A feather is not applied here.
  mask.feather = 12.0f;
  EXPECT_EQ(vector_mask_values(mask, RECT), dense);
}

TEST(VectorMask, SequentialEqualsPooledAndEmptyRectangle) {
  VectorMask mask = square_mask();
  mask.path.inverted = true;
  mask.density = 0.5f;
  const CompiledVectorMask compiled = CompiledVectorMask::new_(mask);
  const Rect big{-50, -40, 300, 260};
  EXPECT_EQ(compiled.render(big), compiled.render_sequential(big));
  EXPECT_TRUE(compiled.render({5, 5, 5, 10}).empty());
  EXPECT_TRUE(compiled.render_sequential({5, 5, 5, 10}).empty());
}

}  // namespace
}  // namespace marblewick_vector
