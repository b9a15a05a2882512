// Property: random effect lists written by either writer and read back are
// equal to what was written.

#include "libs/doc/tests/effects_samples.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace marblewick_doc::effects::testing {
namespace {

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  std::uint64_t bits() { return engine_(); }
  bool flag() { return bits() & 1; }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(bits() % n); }

  // Any finite float, often a plain one, sometimes an extreme bit pattern
  // (subnormals, -0, the largest magnitudes).
  float number() {
    switch (below(4)) {
      case 0: return static_cast<float>(static_cast<std::int64_t>(below(2001)) - 1000) / 8.0f;
      case 1: return std::uniform_real_distribution<float>(-2.0f, 2.0f)(engine_);
      default: {
        float f;
        do {
          f = std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
        } while (!std::isfinite(f));
        return f;
      }
    }
  }

  std::string text() {
    static constexpr std::string_view pieces[] = {"a", "Z", " ", "\"", "\\", "\t", "\n", "\x01",
                                                  "é", "層", "🙂", "/", "{}", "0"};
    std::string s;
    for (std::size_t n = below(6); n > 0; --n) s += pieces[below(std::size(pieces))];
    return s;
  }

  template <typename E, std::size_t N>
  E pick() {
    return static_cast<E>(below(N));
  }

  Color color() {
    return {pick<ColorMode, 8>(), {number(), number(), number(), number()}, number()};
  }

  FxCommon common() { return {flag(), pick<BlendMode, 34>(), number()}; }

  Contour contour() {
    if (flag()) return LinearContour{};
    CustomContour c;
    c.name = text();
    for (std::size_t n = below(5); n > 0; --n) c.points.push_back({number(), number()});
    for (std::size_t n = below(4); n > 0; --n) c.corners.push_back(flag());
    return c;
  }

  GradientStyle style() {
    switch (below(8)) {
      case 0: return LinearStyle{};
      case 1: return RadialStyle{};
      case 2: return AngleStyle{};
      case 3: return ReflectedStyle{};
      case 4: return DiamondStyle{};
      case 5: return EllipticalStyle{static_cast<std::uint16_t>(bits())};
      case 6: return SpiralStyle{static_cast<std::int16_t>(bits())};
      default:
        return NoiseStyle{bits(), static_cast<std::uint16_t>(bits()),
                          static_cast<std::uint8_t>(bits()), flag(), flag()};
    }
  }

  Gradient gradient() {
    Gradient g;
    for (std::size_t n = below(4); n > 0; --n) g.stops.push_back({number(), color()});
    for (std::size_t n = below(3); n > 0; --n) g.opacity_stops.push_back({number(), number()});
    g.style = style();
    g.angle = number();
    g.scale = number();
    g.reverse = flag();
    g.align = flag();
    g.offset = {number(), number()};
    return g;
  }

  FxPaint paint() {
    switch (below(3)) {
      case 0: return ColorPaint{color()};
      case 1: return GradientPaint{gradient()};
      default: return PatternPaint{text(), text(), number()};
    }
  }

  Shadow shadow() {
    return {common(), color(), number(), flag(), number(), number(),
            number(), contour(), flag(), number(), flag()};
  }

  Glow glow() {
    return {common(), paint(), pick<GlowTechnique, 2>(), number(), number(), contour(),
            flag(), number(), number(), number(), pick<GlowSource, 2>()};
  }

  Bevel bevel() {
    Bevel b{flag(), pick<BevelStyle, 5>(), pick<BevelTechnique, 3>(), number(), flag(), number(),
            number(), number(), number(), flag(), contour(), flag(), common(), color(),
            common(), color(), std::nullopt, std::nullopt};
    if (flag()) b.contour = BevelContour{contour(), number(), flag()};
    if (flag()) {
      b.texture = BevelTexture{text(), text(), number(), number(), flag(), flag(),
                               {number(), number()}};
    }
    return b;
  }

  Effect effect() {
    switch (below(10)) {
      case 0: return DropShadowEffect{shadow()};
      case 1: return InnerShadowEffect{shadow()};
      case 2: return OuterGlowEffect{glow()};
      case 3: return InnerGlowEffect{glow()};
      case 4:
        return StrokeEffect{StrokeFx{common(), number(), pick<StrokePosition, 3>(), paint(), flag()}};
      case 5: return ColorOverlayEffect{common(), color()};
      case 6: return GradientOverlayEffect{common(), gradient(), flag()};
      case 7:
        return PatternOverlayEffect{common(), text(), text(), number(), number(), flag(),
                                    {number(), number()}};
      case 8:
        return SatinEffect{Satin{common(), color(), number(), number(), number(), contour(),
                                 flag(), flag()}};
      default: return BevelEmbossEffect{bevel()};
    }
  }

 private:
  std::mt19937_64 engine_;
};

TEST(EffectsRoundTrip, RandomListsThroughBothWriters) {
  Random random(20240611);
  for (int round = 0; round < 300; ++round) {
    std::vector<Effect> list;
    for (std::size_t n = random.below(5); n > 0; --n) list.push_back(random.effect());

    // Value tree in memory, document writer in both layouts.
    expect_round_trips(list);
    // Value tree printed.
    const nlohmann::json value = json::to_value(list);
    EXPECT_EQ(read<std::vector<Effect>>(value.dump()).value(), list) << value.dump();
    if (HasFailure()) return;  // one failing list is enough
  }
}

}  // namespace
}  // namespace marblewick_doc::effects::testing
