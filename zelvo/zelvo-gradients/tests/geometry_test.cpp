#include "zelvo/zelvo-gradients/gradients.hpp"

#include <cmath>
#include <limits>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using zelvo_gradients::geometry::coordinate;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

struct Case {
  std::string_view shape;
  float x, y, aspect, turns;
  float expected;
};

TEST(GradientCoordinate, ShapesAtKnownPoints) {
  const Case cases[] = {
      {"linear", -1, 0, 1, 1, 0.0f},
      {"linear", 1, 0, 1, 1, 1.0f},
      {"linear", 0, 0, 1, 1, 0.5f},
      {"linear", 3, 0, 1, 1, 1.0f},  // clamped
      {"radial", 0.6f, 0.8f, 1, 1, 1.0f},
      {"diamond", 0.25f, -0.25f, 1, 1, 0.5f},
      {"reflected", -0.5f, 7, 1, 1, 0.5f},
      {"angle", 1, 0, 1, 1, 0.0f},
      {"angle", 0, 1, 1, 1, 0.25f},
      {"angle", 0, -1, 1, 1, 0.75f},
      {"conic", 0, -1, 1, 1, 0.75f},
      {"spiral", 0, 0, 1, 1, 0.0f},
      {"spiral", 1e-8f, 0, 1, 1, 0.0f},  // inside the centre's dead zone
      {"elliptical", 0, 0.5f, 2, 1, 1.0f},
      {"elliptical", 0, 0.5f, 100, 1, 1.0f},  // aspect clamped to 10
      {"elliptical", 0, 0.5f, NaN, 1, 0.5f},  // aspect 1
      {"elliptical", 0, 0.05f, 0.001f, 1, 0.005f},  // aspect clamped to 0.1
      {"shapeBurst", 0, 0, 1, 1, 0.5f},
      {"Linear", 1, 0, 1, 1, 1.0f},  // names are case-sensitive: linear anyway
      {"radial", NaN, 0, 1, 1, 0.0f},
      {"linear", 0, INF, 1, 1, 0.0f},
      {"radial", 3e38f, 3e38f, 1, 1, 0.0f},  // overflowing result
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(coordinate(c.shape, c.x, c.y, c.aspect, c.turns), c.expected)
        << c.shape << " at (" << c.x << ", " << c.y << ")";
  }
}

TEST(GradientCoordinate, SpiralTurnsWithDistance) {
  // On the positive x axis the angle term is 0, so the position is turns × r
  // wrapped into 0..1, keeping the sign before adding 1.
  EXPECT_FLOAT_EQ(coordinate("spiral", 0.25f, 0, 1, 1), 0.25f);
  EXPECT_FLOAT_EQ(coordinate("spiral", 0.25f, 0, 1, 2), 0.5f);
  EXPECT_FLOAT_EQ(coordinate("spiral", 0.25f, 0, 1, -1), 0.75f);
  EXPECT_FLOAT_EQ(coordinate("spiral", 0.25f, 0, 1, 40), coordinate("spiral", 0.25f, 0, 1, 10));
  EXPECT_FLOAT_EQ(coordinate("spiral", 0.25f, 0, 1, INF), 0.25f);  // turns 1
}

}  // namespace
