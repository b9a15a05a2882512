#include "libs/geom/affine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace marblewick_geom {
namespace {

constexpr Affine kTranslate10{{1, 0, 0, 1, 10, 0}};
constexpr Affine kScale2{{2, 0, 0, 2, 0, 0}};

// Usable in constant expressions, like the other geometry values.
static_assert(kTranslate10.then(kScale2).apply({0, 0}) == Point{20, 0});

TEST(GeomAffine, ThenAppliesThisFirst) {
  EXPECT_EQ(kTranslate10.then(kScale2).apply({0, 0}), (Point{20, 0}));
  EXPECT_EQ(kScale2.then(kTranslate10).apply({0, 0}), (Point{10, 0}));
  EXPECT_EQ(kTranslate10.then(kScale2).apply({1, 1}), (Point{22, 2}));
  EXPECT_EQ(kScale2.then(kTranslate10).apply({1, 1}), (Point{12, 2}));
  EXPECT_EQ(Affine::identity().m, (std::array<double, 6>{1, 0, 0, 1, 0, 0}));
}

// Every coefficient distinct, so a swapped term shows: composing must equal
// mapping through one and then the other.
TEST(GeomAffine, ThenMatchesMappingTwice) {
  const Affine p{{2, 3, 5, 7, 11, 13}};
  const Affine q{{17, 19, 23, 29, 31, 37}};
  const Point x{-1.5, 4.25};
  EXPECT_EQ(p.then(q).apply(x), q.apply(p.apply(x)));
  EXPECT_EQ(p.then(q).m, (std::array<double, 6>{2 * 17 + 3 * 23, 2 * 19 + 3 * 29, 5 * 17 + 7 * 23,
                                                  5 * 19 + 7 * 29, 11 * 17 + 13 * 23 + 31,
                                                  11 * 19 + 13 * 29 + 37}));
  EXPECT_EQ(p.then(Affine::identity()), p);
  EXPECT_EQ(Affine::identity().then(p), p);
}

TEST(GeomAffine, InverseThreshold) {
  // Determinant 1e-13: absent.
  EXPECT_FALSE((Affine{{1e-7, 0, 0, 1e-6, 0, 0}}).inverse());
  // Determinant exactly 1e-12 in 64-bit floating point: present.
  const Affine tiny{{1e-6, 0, 0, 1e-6, 5, 5}};
  ASSERT_EQ(1e-6 * 1e-6, 1e-12);
  const auto inv = tiny.inverse();
  ASSERT_TRUE(inv);
  const Point back = inv->apply({5, 5});
  EXPECT_NEAR(back.x, 0.0, 1e-9);
  EXPECT_NEAR(back.y, 0.0, 1e-9);
  EXPECT_FALSE((Affine{{1, 2, 2, 4, 0, 0}}).inverse());  // singular
  EXPECT_FALSE((Affine{{0, 0, 0, 0, 1, 1}}).inverse());
}

TEST(GeomAffine, InverseUndoesTheMap) {
  const Affine p{{2, 3, 5, 7, 11, 13}};  // det = -1
  const auto inv = p.inverse();
  ASSERT_TRUE(inv);
  EXPECT_EQ(inv->m, (std::array<double, 6>{-7, 3, 5, -2, -(5 * 13 - 7 * 11), -(3 * 11 - 2 * 13)}));
  const Point x{3.5, -8};
  const Point round = inv->apply(p.apply(x));
  EXPECT_NEAR(round.x, x.x, 1e-12);
  EXPECT_NEAR(round.y, x.y, 1e-12);
  const Affine both = p.then(*inv);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(both.m[i], Affine::identity().m[i], 1e-12) << i;
}

TEST(GeomAffine, NaNDeterminantGivesNaNTransform) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto inv = (Affine{{nan, 0, 0, 1, 0, 0}}).inverse();
  ASSERT_TRUE(inv);
  for (double v : inv->m) EXPECT_TRUE(std::isnan(v));
}

}  // namespace
}  // namespace marblewick_geom
