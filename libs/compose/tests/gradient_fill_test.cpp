// Gradient fills: stop ordering, ramp values at exact positions, the row
// loop's dither and quantisation, and the CMYK render.

#include "libs/compose/gradient_fill.hpp"

#include "libs/color/dither.hpp"
#include "libs/compose/buffer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace marblewick_compose::gradient_fill {
namespace {

namespace fx = marblewick_doc::effects;
using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_doc::Fill;
using marblewick_geom::Rect;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Color rgb(float r, float g, float b, float a = 1.0f) { return {ColorMode::Rgb, {r, g, b, 0}, a}; }
Color cmyk(float c, float m, float y, float k, float a = 1.0f) {
  return {ColorMode::Cmyk, {c, m, y, k}, a};
}

Fill gradient(std::vector<fx::ColorStop> stops, std::vector<fx::OpacityStop> opacity = {},
              std::vector<float> midpoints = {}) {
  Fill::Gradient g;
  g.stops = std::move(stops);
  g.opacity_stops = std::move(opacity);
  g.midpoints = std::move(midpoints);
  g.style = fx::LinearStyle{};
  g.scale = 1.0f;
  return Fill{g};
}

RgbRamp ramp_of(const Fill& fill) { return *RgbRamp::new_(fill); }

TEST(GradientRamp, StopsSortStablyInTotalOrder) {
  const Color a = rgb(1, 0, 0), b = rgb(0, 1, 0), c = rgb(0, 0, 1), d = rgb(1, 1, 1);
  // Equal positions keep their stored order; -0 sorts before +0; negative
  // NaN comes first and positive NaN last.
  const RgbRamp ramp = ramp_of(gradient({{0.5f, a},
                                         {kNaN, b},
                                         {0.0f, c},
                                         {0.5f, d},
                                         {-0.0f, a},
                                         {-kNaN, c},
                                         {0.5f, b}}));
  std::vector<float> positions;
  for (const auto& stop : ramp.stops) positions.push_back(stop.first);
  ASSERT_EQ(positions.size(), 7u);
  EXPECT_TRUE(std::isnan(positions[0]) && std::signbit(positions[0]));
  EXPECT_TRUE(std::signbit(positions[1]) && positions[1] == 0.0f);
  EXPECT_TRUE(!std::signbit(positions[2]) && positions[2] == 0.0f);
  EXPECT_EQ(ramp.stops[1].second[0], 1.0f);  // the -0 stop (a), stored fifth
  EXPECT_EQ(ramp.stops[2].second[2], 1.0f);  // the +0 stop (c)
  EXPECT_EQ(ramp.stops[3].second, (std::array<float, 4>{1, 0, 0, 1}));  // 0.5: a, d, b
  EXPECT_EQ(ramp.stops[4].second, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(ramp.stops[5].second, (std::array<float, 4>{0, 1, 0, 1}));
  EXPECT_TRUE(std::isnan(positions[6]) && !std::signbit(positions[6]));

  // Stops stored descending give the same ramp as stored ascending, and the
  // midpoints stay with the sorted segments.
  const RgbRamp down = ramp_of(gradient({{1, d}, {0.5f, b}, {0, a}}, {{1, 0}, {0, 1}}, {0.2f}));
  const RgbRamp up = ramp_of(gradient({{0, a}, {0.5f, b}, {1, d}}, {{0, 1}, {1, 0}}, {0.2f}));
  EXPECT_EQ(down.stops, up.stops);
  EXPECT_EQ(down.opacity_stops, up.opacity_stops);
  EXPECT_EQ(down.midpoints, (std::vector<float>{0.2f}));
  EXPECT_FALSE(RgbRamp::new_(Fill{Fill::Solid{rgb(1, 1, 1)}}));
}

TEST(GradientRamp, EvaluatesAtExactValues) {
  const Color black = rgb(0, 0, 0), white = rgb(1, 1, 1);
  struct Case {
    const char* what;
    Fill fill;
    float t;
    std::array<float, 4> expected;
  };
  const Case cases[] = {
      {"no stops, whatever the opacity", gradient({}, {{0, 1}}), 0.5f, {0, 0, 0, 0}},
      {"one stop times opacity", gradient({{0.3f, rgb(0.2f, 0.4f, 0.6f, 0.5f)}}, {{0, 1}, {1, 0}}),
       0.75f, {0.2f, 0.4f, 0.6f, 0.125f}},
      {"before the first stop", gradient({{0.2f, black}, {1, white}}), 0.1f, {0, 0, 0, 1}},
      {"after the last stop", gradient({{0, black}, {0.8f, white}}), 0.9f, {1, 1, 1, 1}},
      {"linear without midpoints", gradient({{0, black}, {1, white}}), 0.25f, {0.25f, 0.25f, 0.25f, 1}},
      {"midpoint 0 acts as 0.05", gradient({{0, black}, {1, white}}, {}, {0.0f}), 0.05f,
       {0.5f, 0.5f, 0.5f, 1}},
      {"midpoint 1 acts as 0.95", gradient({{0, black}, {1, white}}, {}, {1.0f}), 0.95f,
       {0.5f, 0.5f, 0.5f, 1}},
      {"midpoint 0.25 bends", gradient({{0, black}, {1, white}}, {}, {0.25f}), 0.625f,
       {0.75f, 0.75f, 0.75f, 1}},
      {"midpoint within 1e-6 of 0.5 is linear",
       gradient({{0, black}, {1, white}}, {}, {0.5000005f}), 0.3f, {0.3f, 0.3f, 0.3f, 1}},
      {"segment without midpoint is linear",
       gradient({{0, black}, {0.5f, white}, {1, black}}, {}, {0.1f}), 0.75f,
       {0.5f, 0.5f, 0.5f, 1}},
      {"at a doubled stop, the first", gradient({{0, black}, {0.5f, white}, {0.5f, black}, {1, white}}),
       0.5f, {1, 1, 1, 1}},
      {"opacity interpolates", gradient({{0, black}}, {{0, 1}, {1, 0}}), 0.25f, {0, 0, 0, 0.75f}},
      {"opacity before its first stop", gradient({{0, black}}, {{0.5f, 0.2f}, {1, 0}}), 0.25f,
       {0, 0, 0, 0.2f}},
      {"alpha of the stops times opacity",
       gradient({{0, rgb(0, 0, 0, 0)}, {1, rgb(0, 0, 0, 1)}}, {{0, 0.5f}, {1, 0.5f}}), 0.5f,
       {0, 0, 0, 0.25f}},
  };
  for (const Case& c : cases) {
    const auto v = ramp_of(c.fill).sample(c.t);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v[k], c.expected[k]) << c.what << " [" << k << "]";
  }
  // Just above a doubled stop the second one starts the next segment.
  const auto above = ramp_of(gradient({{0, black}, {0.5f, white}, {0.5f, black}, {1, white}}))
                         .sample(0.5f + 1e-6f);
  EXPECT_LT(above[0], 1e-4f);
}

Fill black_to_white(bool dither) {
  Fill fill = gradient({{0, rgb(0, 0, 0)}, {1, rgb(1, 1, 1)}});
  std::get<Fill::Gradient>(fill.value).dither = dither;
  return fill;
}

TEST(GradientRender, LinearPixelsAtPixelCentres) {
  const Buffer out = render_quantized(black_to_white(false), {0, 0, 100, 1}, {0, 0, 100, 1}, 255.0f);
  ASSERT_EQ(out.pixels.size(), 100u);
  EXPECT_EQ(out.pixels[0], (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_FLOAT_EQ(out.pixels[99][0], 0.99f);
  EXPECT_FLOAT_EQ(out.pixels[37][1], 0.37f);  // not quantised without dither
  EXPECT_NE(std::floor(out.pixels[37][1] * 255.0f + 0.5f) / 255.0f, out.pixels[37][1]);

  // Not a gradient, or an empty target: transparent.
  const Buffer solid = render_quantized(Fill{Fill::Solid{rgb(1, 0, 0)}}, {0, 0, 3, 2}, {0, 0, 3, 2}, {});
  EXPECT_EQ(solid.pixels, (std::vector<std::array<float, 4>>(6, {0, 0, 0, 0})));
  EXPECT_TRUE(render_quantized(black_to_white(false), {5, 5, 5, 9}, {0, 0, 9, 9}, {}).pixels.empty());
}

TEST(GradientRender, LinearLayoutIsSnappedBeforeRendering) {
  // Ends at 25.3 and 75.3 snap to 25 and 75: the render equals the centred
  // gradient's, pixel for pixel.
  Fill moved = black_to_white(false);
  auto& g = std::get<Fill::Gradient>(moved.value);
  g.scale = 0.5f;
  g.offset = {0.003f, 0.0f};
  Fill centred = moved;
  std::get<Fill::Gradient>(centred.value).offset = {0.0f, 0.0f};
  const Rect frame{0, 0, 100, 4};
  const Buffer a = render_quantized(moved, frame, frame, {});
  const Buffer b = render_quantized(centred, frame, frame, {});
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    ASSERT_NEAR(a.pixels[i][0], b.pixels[i][0], 1e-6f) << i;
  }
  EXPECT_EQ(a.pixels[24][0], 0.0f);
  EXPECT_EQ(a.pixels[75][0], 1.0f);
}

TEST(GradientRender, DitherStaysWithinHalfAStepAndQuantises) {
  const Rect frame{-40, -30, 260, 90};
  const Rect target{-40, -30, 260, 90};
  const Buffer plain = render_quantized(black_to_white(false), target, frame, {});
  const Buffer noisy = render_quantized(black_to_white(true), target, frame, {});
  const Buffer u8 = render_quantized(black_to_white(true), target, frame, 255.0f);
  const Buffer u16 = render_quantized(black_to_white(true), target, frame, 32768.0f);
  for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
    const auto x = static_cast<std::int32_t>(target.x0 + static_cast<std::int64_t>(i % 300));
    const auto y = static_cast<std::int32_t>(target.y0 + static_cast<std::int64_t>(i / 300));
    const float n = marblewick_color::dither_noise(x, y);
    ASSERT_LE(std::fabs(n), 0.5f / 255.0f);
    for (int k = 0; k < 3; ++k) {
      const float expected = std::fmin(std::fmax(plain.pixels[i][k] + n, 0.0f), 1.0f);
      ASSERT_EQ(noisy.pixels[i][k], expected) << i;
      ASSERT_EQ(u8.pixels[i][k], std::floor(expected * 255.0f + 0.5f) / 255.0f) << i;
      ASSERT_EQ(u16.pixels[i][k], std::floor(expected * 32768.0f + 0.5f) / 32768.0f) << i;
      const float steps = u8.pixels[i][k] * 255.0f;
      ASSERT_NEAR(steps, std::round(steps), 1e-3f);
    }
    // Alpha is never dithered.
    ASSERT_EQ(noisy.pixels[i][3], plain.pixels[i][3]);
    ASSERT_EQ(u8.pixels[i][3], 1.0f);
  }
}

TEST(GradientRender, SamePixelSameValueInAnyRectangle) {
  const Rect frame{0, 0, 512, 300};
  const Buffer whole = render_quantized(black_to_white(true), frame, frame, 255.0f);
  const Rect part{100, 37, 260, 61};
  const Buffer piece = render_quantized(black_to_white(true), part, frame, 255.0f);
  for (std::int32_t y = part.y0; y < part.y1; ++y) {
    for (std::int32_t x = part.x0; x < part.x1; ++x) {
      ASSERT_EQ(piece.pixels[static_cast<std::size_t>((y - part.y0) * 160 + (x - part.x0))],
                whole.pixels[static_cast<std::size_t>(y * 512 + x)]);
    }
  }
}

TEST(DitherNoise, KnownValuesAndBounds) {
  EXPECT_EQ(marblewick_color::dither_noise(0, 0), -0.5f / 255.0f);
  float lo = 1, hi = -1;
  for (std::int32_t y = -64; y < 64; ++y) {
    for (std::int32_t x = -64; x < 64; ++x) {
      const float n = marblewick_color::dither_noise(x, y);
      lo = std::fmin(lo, n);
      hi = std::fmax(hi, n);
    }
  }
  EXPECT_GE(lo, -0.5f / 255.0f);
  EXPECT_LE(hi, 0.5f / 255.0f);
  EXPECT_LT(lo, -0.45f / 255.0f);  // the noise spreads over the whole range
  EXPECT_GT(hi, 0.45f / 255.0f);
}

TEST(GradientCmyk, InterpolatesInksAndDithersAllFour) {
  using marblewick_color::SampleType;
  const Rect frame{0, 0, 100, 1};
  Fill fill = gradient({{0, cmyk(0, 0.2f, 0, 0)}, {1, cmyk(1, 0.2f, 0, 0.6f, 0.5f)}});
  auto surface = render_cmyk_fill(fill, frame, frame, SampleType::F32);
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->format(), (marblewick_color::PixelFormat{ColorMode::Cmyk, SampleType::F32, true}));
  float px[5];
  surface->read_pixel(50, 0, px);
  EXPECT_FLOAT_EQ(px[0], 0.5f);
  EXPECT_FLOAT_EQ(px[1], 0.2f);
  EXPECT_FLOAT_EQ(px[2], 0.0f);
  EXPECT_FLOAT_EQ(px[3], 0.3f);
  EXPECT_FLOAT_EQ(px[4], 0.75f);

  std::get<Fill::Gradient>(fill.value).stops = {{0, cmyk(0.5f, 0.5f, 0.5f, 0.5f)}};
  std::get<Fill::Gradient>(fill.value).dither = true;
  surface = render_cmyk_fill(fill, frame, frame, SampleType::F32);
  for (std::int32_t x = 0; x < 100; ++x) {
    surface->read_pixel(x, 0, px);
    const float n = marblewick_color::dither_noise(x, 0);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(px[k], 0.5f + n) << x;  // never rounded
    ASSERT_EQ(px[4], 1.0f);
  }

  // Solid fills fill the target; pattern and generator fills give nothing.
  const Rect target{3, 4, 7, 6};
  auto solid = render_cmyk_fill(Fill{Fill::Solid{cmyk(0.1f, 0.2f, 0.3f, 0.4f, 0.5f)}}, target,
                                frame, SampleType::F32);
  ASSERT_TRUE(solid);
  solid->read_pixel(6, 5, px);
  EXPECT_EQ((std::array<float, 5>{px[0], px[1], px[2], px[3], px[4]}),
            (std::array<float, 5>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
  solid->read_pixel(7, 5, px);
  EXPECT_EQ(px[4], 0.0f);
  EXPECT_FALSE(render_cmyk_fill(Fill{Fill::Pattern{}}, target, frame, SampleType::U8));
  EXPECT_FALSE(render_cmyk_fill(Fill{Fill::Generator{}}, target, frame, SampleType::U8));

  // A transparent gradient leaves no tiles.
  auto clear = render_cmyk_fill(gradient({{0, cmyk(0, 0, 0, 0, 0)}}), {0, 0, 300, 300},
                                {0, 0, 300, 300}, SampleType::U16);
  EXPECT_TRUE(clear->tiles().empty());
}

}  // namespace
}  // namespace marblewick_compose::gradient_fill
