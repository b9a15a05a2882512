// Gradient geometry: the coordinate of each shape at hand-computed points,
// pixel snapping of linear layouts, and handles both ways.

#include "libs/compose/effects/gradient_t.hpp"
#include "libs/compose/fill_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace marblewick_compose {
namespace {

namespace fx = marblewick_doc::effects;
using fill_layout::Handles;
using fill_layout::Layout;
using marblewick_geom::Rect;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(GradientT, LinearEndsSitHalfAPixelIn) {
  const Rect frame{0, 0, 100, 1};
  const fx::GradientStyle linear = fx::LinearStyle{};
  EXPECT_FLOAT_EQ(effects::gradient_t(linear, false, frame, 0, 1, 0, 0, 0.5f, 0.5f), 0.0f);
  EXPECT_FLOAT_EQ(effects::gradient_t(linear, false, frame, 0, 1, 0, 0, 99.5f, 0.5f), 0.99f);
  EXPECT_FLOAT_EQ(effects::gradient_t(linear, true, frame, 0, 1, 0, 0, 0.5f, 0.5f), 1.0f);
  EXPECT_NEAR(effects::gradient_t(linear, true, frame, 0, 1, 0, 0, 99.5f, 0.5f), 0.01f, 1e-7f);
  // Past the ends the coordinate stays at 0 and 1.
  EXPECT_EQ(effects::gradient_t(linear, false, frame, 0, 1, 0, 0, -50.0f, 0.5f), 0.0f);
  EXPECT_EQ(effects::gradient_t(linear, false, frame, 0, 1, 0, 0, 500.0f, 0.5f), 1.0f);
  // Noise is laid out like Linear; a NaN point counts as the start.
  EXPECT_FLOAT_EQ(effects::gradient_t(fx::NoiseStyle{}, false, frame, 0, 1, 0, 0, 99.5f, 0.5f),
                  0.99f);
  EXPECT_EQ(effects::gradient_t(linear, false, frame, 0, 1, 0, 0, kNaN, 0.5f), 0.0f);
}

TEST(GradientT, ShapesAtKnownPoints) {
  // A 100 × 100 frame: centre (50, 50); at angle 0 the length is 100, so the
  // normalised radius is the distance over 50.
  const Rect frame{0, 0, 100, 100};
  struct Case {
    const char* what;
    fx::GradientStyle style;
    float angle;
    float px, py;
    float t;
  };
  const Case cases[] = {
      {"angle: right of centre at 0", fx::AngleStyle{}, 0, 51, 50, 0.0f},
      {"angle: right of centre at 90", fx::AngleStyle{}, 90, 51, 50, 0.25f},
      {"angle: above centre at 0", fx::AngleStyle{}, 0, 50, 49, 0.75f},
      {"radial: 25 px out", fx::RadialStyle{}, 0, 75, 50, 0.5f},
      {"radial: beyond", fx::RadialStyle{}, 0, 150, 50, 1.0f},
      {"diamond: 10 + 15", fx::DiamondStyle{}, 0, 60, 65, 0.5f},
      {"reflected: either side", fx::ReflectedStyle{}, 0, 25.5f, 50, 0.5f},
      {"reflected: mirrored", fx::ReflectedStyle{}, 0, 75.5f, 50, 0.5f},
      {"spiral: centre", fx::SpiralStyle{1000}, 0, 50, 50, 0.0f},
      {"spiral: one turn, radius 0.5", fx::SpiralStyle{1000}, 0, 75, 50, 0.5f},
      {"spiral: one turn, radius 0.75", fx::SpiralStyle{1000}, 0, 87.5f, 50, 0.75f},
      {"elliptical: along", fx::EllipticalStyle{1000}, 0, 75, 50, 0.5f},
      {"elliptical: across, aspect 2", fx::EllipticalStyle{2000}, 0, 50, 60, 0.4f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(effects::gradient_t(c.style, false, frame, c.angle, 1, 0, 0, c.px, c.py), c.t,
                2e-6f)
        << c.what;
  }
}

TEST(GradientT, EllipticalAspectIsClampedToATenthAndTen) {
  const Rect frame{0, 0, 100, 100};
  for (float py : {52.0f, 53.0f, 70.0f}) {
    const auto t = [&](std::uint16_t aspect) {
      return effects::gradient_t(fx::EllipticalStyle{aspect}, false, frame, 0, 1, 0, 0, 51, py);
    };
    EXPECT_EQ(t(0), t(100)) << py;
    EXPECT_EQ(t(20000), t(10000)) << py;
  }
}

TEST(GradientLayout, LinearEndsSnapToPixelCorners) {
  const Rect frame{0, 0, 100, 100};
  // Ends at 25.3 and 75.3 floor to 25 and 75: angle 0 and scale 0.5 stay,
  // the offset goes back to 0.
  const Layout snapped =
      fill_layout::gradient_layout(fx::LinearStyle{}, frame, 0.0f, 0.5f, {0.003f, 0.0f});
  EXPECT_EQ(snapped.angle, 0.0f);
  EXPECT_FLOAT_EQ(snapped.scale, 0.5f);
  EXPECT_NEAR(snapped.offset_x, 0.0f, 1e-9f);
  EXPECT_EQ(snapped.offset_y, 0.0f);

  // Reflected keeps its offset; its length runs from the centre.
  const Layout reflected =
      fill_layout::gradient_layout(fx::ReflectedStyle{}, frame, 0.0f, 0.5f, {0.003f, 0.0f});
  EXPECT_EQ(reflected.offset_x, 0.003f);
  EXPECT_NEAR(reflected.scale, 2.0 * (75.0 - 50.3) / 100.0, 1e-6);
}

TEST(GradientLayout, LeftUnchanged) {
  const Rect frame{0, 0, 3, 3};
  const Layout input{30.0f, 0.001f, 0.0f, 0.0f};
  // Snapped length below half a pixel.
  EXPECT_EQ(fill_layout::gradient_layout(fx::LinearStyle{}, frame, 30.0f, 0.001f, {0, 0}), input);
  // Radial-like styles are never snapped.
  const Rect big{0, 0, 100, 100};
  const Layout odd{13.7f, 0.77f, 0.0031f, -0.02f};
  for (const fx::GradientStyle& style :
       {fx::GradientStyle{fx::RadialStyle{}}, fx::GradientStyle{fx::AngleStyle{}},
        fx::GradientStyle{fx::DiamondStyle{}}, fx::GradientStyle{fx::EllipticalStyle{}},
        fx::GradientStyle{fx::SpiralStyle{}}}) {
    EXPECT_EQ(fill_layout::gradient_layout(style, big, 13.7f, 0.77f, {0.0031f, -0.02f}), odd);
  }
  // A setting that is not finite.
  const Layout nan_angle =
      fill_layout::gradient_layout(fx::LinearStyle{}, big, kNaN, 0.77f, {0.0031f, -0.02f});
  EXPECT_TRUE(std::isnan(nan_angle.angle));
  EXPECT_EQ(nan_angle.scale, 0.77f);
}

TEST(GradientHandles, ShapesAndTheWayBack) {
  const Rect frame{10, 20, 110, 70};  // 100 × 50, centre (60, 45)
  // Linear at 0: the chord is the width.
  EXPECT_EQ(fill_layout::handles(fx::LinearStyle{}, frame, 0, 1, {0, 0}),
            (Handles{10, 45, 110, 45}));
  // Radial at 0: half the extent along the angle.
  EXPECT_EQ(fill_layout::handles(fx::RadialStyle{}, frame, 0, 1, {0, 0}),
            (Handles{60, 45, 110, 45}));
  // Reflected at 0 with offset: from the moved centre.
  EXPECT_EQ(fill_layout::handles(fx::ReflectedStyle{}, frame, 0, 0.5f, {0.1f, 0}),
            (Handles{70, 45, 95, 45}));

  for (const fx::GradientStyle& style :
       {fx::GradientStyle{fx::LinearStyle{}}, fx::GradientStyle{fx::ReflectedStyle{}},
        fx::GradientStyle{fx::RadialStyle{}}, fx::GradientStyle{fx::SpiralStyle{}}}) {
    const Handles h = fill_layout::handles(style, frame, 30.0f, 0.8f, {0.1f, -0.2f});
    const Layout back = fill_layout::from_handles(style, h, frame, 0.0f);
    EXPECT_NEAR(back.angle, 30.0f, 1e-3f) << style.index();
    EXPECT_NEAR(back.scale, 0.8f, 1e-5f) << style.index();
    EXPECT_NEAR(back.offset_x, 0.1f, 1e-5f) << style.index();
    EXPECT_NEAR(back.offset_y, -0.2f, 1e-5f) << style.index();
  }
}

TEST(GradientHandles, PointsOnOneSpotKeepTheAngle) {
  const Rect frame{0, 0, 100, 100};
  const Layout back =
      fill_layout::from_handles(fx::LinearStyle{}, Handles{50, 50, 50, 50}, frame, 30.0f);
  EXPECT_EQ(back.angle, 30.0f);
  const float theta = 30.0f * 0.017453292f;
  const float chord = std::fmin(100.0f / std::fabs(std::cos(theta)), 100.0f / std::sin(theta));
  EXPECT_FLOAT_EQ(back.scale, 0.5f / chord);
  EXPECT_EQ(back.offset_x, 0.0f);

  marblewick_doc::Fill solid{marblewick_doc::Fill::Solid{}};
  EXPECT_FALSE(fill_layout::fill_handles(solid, frame));
}

}  // namespace
}  // namespace marblewick_compose
