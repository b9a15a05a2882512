#include "libs/base/json/entry.hpp"
#include "libs/doc/adjust.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace marblewick_doc::adjust {
namespace {

namespace json = marblewick_base::json;
using json::Layout;
using marblewick_testing::json::read;

// Random records of every kind whose floats are any finite 32-bit value
// (subnormals and the extremes included), so the shortest float texts and
// the widened value tree are both put to the test.
class RandomAdjustments {
 public:
  explicit RandomAdjustments(std::uint32_t seed) : rng_(seed) {}

  Adjustment make(std::size_t kind) {
    switch (kind) {
      case 0: return BrightnessContrast{f(), f(), b()};
      case 1: return Levels{channel(), {channel(), channel(), channel()}, space(), channel()};
      case 2: return Curves{curve(), {curve(), curve(), curve()}, space(), curve(), b()};
      case 3: return Exposure{f(), f(), f()};
      case 4: return Vibrance{f(), f()};
      case 5: {
        HueSaturation h{f(), f(), f(), b()};
        for (auto& r : h.ranges) r = HueRange{f(), f(), f(), {f(), f(), f(), f()}};
        return h;
      }
      case 6: return ColorBalance{{f(), f(), f()}, {f(), f(), f()}, {f(), f(), f()}, b()};
      case 7: {
        BlackWhite bw{{f(), f(), f(), f(), f(), f()}, std::nullopt};
        if (b()) bw.tint = std::array{f(), f(), f()};
        return bw;
      }
      case 8: return ZovovFilter{{f(), f(), f()}, f(), b()};
      case 9: return ChannelMixer{{{{f(), f(), f(), f()}, {f(), f(), f(), f()}, {f(), f(), f(), f()}}}, b()};
      case 10: {
        ColorLookup c{"look \"" + std::to_string(u()) + "\"\n", std::nullopt, u(), b(), b()};
        if (b()) {
          std::vector<float> values(u() % 40);
          for (auto& v : values) v = f();
          c.lut = LutTable(std::move(values));
        }
        return c;
      }
      case 11: return Invert{};
      case 12: return Posterize{u()};
      case 13: return Threshold{f()};
      case 14: {
        GradientMap g{{}, b(), b()};
        for (std::uint32_t i = u() % 5; i > 0; --i) g.stops.push_back({f(), {f(), f(), f()}});
        return g;
      }
      case 15: {
        SelectiveColor s{b(), {}};
        for (auto& row : s.adjustments) row = {f(), f(), f(), f()};
        return s;
      }
      default: {
        Unsupported x{"\x01\xff\x7f!", {}};  // not UTF-8: written with a replacement character
        if (b()) x.psd_key = "mixr";
        for (std::uint32_t i = u() % 9; i > 0; --i) x.raw.push_back(static_cast<std::uint8_t>(u()));
        return x;
      }
    }
  }

 private:
  float f() {
    for (;;) {
      const float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng_()));
      if (std::isfinite(v)) return v;
    }
  }
  bool b() { return rng_() & 1u; }
  std::uint32_t u() { return static_cast<std::uint32_t>(rng_()); }
  ToneSpace space() { return static_cast<ToneSpace>(u() % 3); }
  LevelsChannel channel() { return {f(), f(), f(), f(), f()}; }
  std::vector<CurvePoint> curve() {
    std::vector<CurvePoint> points(u() % 4);
    for (auto& p : points) p = {f(), f()};
    return points;
  }

  std::mt19937 rng_;
};

TEST(AdjustRoundTrip, RandomRecordsThroughEveryWriterAndBack) {
  RandomAdjustments random(20240517);
  for (int round = 0; round < 40; ++round) {
    for (std::size_t kind = 0; kind < std::variant_size_v<Adjustment>; ++kind) {
      Adjustment a = random.make(kind);
      if (auto* x = std::get_if<Unsupported>(&a); x && !x->psd_key.starts_with("mixr")) {
        // A key that is not UTF-8 cannot come back byte for byte.
        const auto back = read<Adjustment>(json::to_text<Adjustment>(a, Layout::Compact));
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(std::get<Unsupported>(*back).psd_key, "\x01\xEF\xBF\xBD\x7F!");
        continue;
      }
      for (const Layout layout : {Layout::Compact, Layout::Pretty}) {
        const std::string text = json::to_text<Adjustment>(a, layout);
        const auto back = read<Adjustment>(text);
        ASSERT_TRUE(back.has_value()) << back.error() << "\n" << text;
        EXPECT_EQ(*back, a) << text;
      }
      const auto from_value = json::read<Adjustment>(json::to_value<Adjustment>(a));
      ASSERT_TRUE(from_value.has_value()) << from_value.error();
      EXPECT_EQ(*from_value, a) << kind;
      EXPECT_EQ(first_non_finite(a), std::nullopt);
    }
  }
}

}  // namespace
}  // namespace marblewick_doc::adjust
