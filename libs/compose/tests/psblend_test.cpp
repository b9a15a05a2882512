#include "libs/compose/psblend.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libs/color/convert.hpp"

namespace marblewick_compose::psblend {
namespace {

using marblewick_color::blend::blend_mode_count;
using marblewick_color::blend::to_name;

// One case of testdata/psblend_table.txt, whose expected values a numpy
// float32 script beside it computes step by step from the formulas.
struct Case {
  char op = 'c';  // c composite, g composite_gamma, f composite_fill
  BlendMode mode = BlendMode::Normal;
  std::string depth;
  Pixel backdrop{}, source{};
  float opacity = 1, fill = 1, gamma = 1;
  Pixel want{};
  int line = 0;
};

float from_bits(const std::string& hex) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
}

std::vector<Case> read_table() {
  std::ifstream in("testdata/psblend_table.txt");
  EXPECT_TRUE(in) << "testdata/psblend_table.txt not found (tests run in libs/compose)";
  std::vector<Case> cases;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    Case c;
    c.line = line;
    int mode = 0;
    std::string h[15];
    words >> c.op >> mode >> c.depth;
    for (std::string& w : h) words >> w;
    EXPECT_TRUE(words && mode >= 0 && mode < static_cast<int>(blend_mode_count)) << line;
    c.mode = static_cast<BlendMode>(mode);
    for (int i = 0; i < 4; ++i) {
      c.backdrop[i] = from_bits(h[i]);
      c.source[i] = from_bits(h[4 + i]);
      c.want[i] = from_bits(h[11 + i]);
    }
    c.opacity = from_bits(h[8]);
    c.fill = from_bits(h[9]);
    c.gamma = from_bits(h[10]);
    cases.push_back(c);
  }
  return cases;
}

bool same_bits(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint32_t>(a) ==
                                                 std::bit_cast<std::uint32_t>(b);
}

// Distance in units in the last place between two finite floats of one sign.
std::int64_t ulps(float a, float b) {
  return std::abs(static_cast<std::int64_t>(std::bit_cast<std::int32_t>(a)) -
                  std::bit_cast<std::int32_t>(b));
}

std::string show(const Pixel& p) {
  std::ostringstream s;
  s.precision(9);
  s << "(" << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3] << ")";
  return s.str();
}

TEST(Psblend, TableOfEdgeRowsMatchesTheReference) {
  const std::vector<Case> cases = read_table();
  ASSERT_GT(cases.size(), 1000u);
  std::vector<bool> modes_seen(blend_mode_count);
  int failures = 0;
  for (const Case& c : cases) {
    modes_seen[static_cast<std::size_t>(c.mode)] = true;
    const Flags flags{false, c.depth == "F32"};
    Pixel got;
    switch (c.op) {
      case 'c': got = composite(c.mode, c.backdrop, c.source, c.opacity, flags); break;
      case 'g': got = composite_gamma(c.mode, c.backdrop, c.source, c.opacity, c.gamma, flags); break;
      default: got = composite_fill(c.mode, c.backdrop, c.source, c.opacity, c.fill, c.gamma, flags);
    }
    // The power function of the reference's maths library may round a last
    // bit differently from ours; rows through a gamma allow that much.
    const bool through_gamma = c.gamma != 1.0f && c.op != 'c';
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
      ok = ok && (same_bits(got[i], c.want[i]) ||
                  (through_gamma && !std::isnan(got[i]) && ulps(got[i], c.want[i]) <= 4));
    }
    if (!ok && ++failures <= 20) {
      ADD_FAILURE() << "line " << c.line << ": " << c.op << " " << to_name(c.mode) << " "
                    << c.depth << " B" << show(c.backdrop) << " S" << show(c.source) << " o "
                    << c.opacity << " fill " << c.fill << " gamma " << c.gamma << ": got "
                    << show(got) << ", want " << show(c.want);
    }
  }
  EXPECT_EQ(failures, 0);
  for (std::size_t m = 0; m < blend_mode_count; ++m) EXPECT_TRUE(modes_seen[m]) << m;
}

TEST(Psblend, ZeroCoverageLeavesTheBackdropBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Pixel backdrop{0.1f, -0.0f, nan, 0.0f};
  const Pixel source{1.0f, 0.5f, 0.25f, 1.0f};
  for (std::size_t m = 0; m < blend_mode_count; ++m) {
    const auto mode = static_cast<BlendMode>(m);
    for (const Flags flags : {Flags{false, false}, Flags{true, true}}) {
      for (const Pixel& got : {composite(mode, backdrop, source, 0.0f, flags),
                               composite_gamma(mode, backdrop, source, 0.0f, 1.45f, flags),
                               composite_fill(mode, backdrop, source, 0.0f, 0.5f, 1.0f, flags),
                               composite(mode, backdrop, Pixel{1, 1, 1, 0}, 1.0f, flags)}) {
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(same_bits(got[i], backdrop[i])) << to_name(mode);
      }
    }
  }
}

TEST(Psblend, GuardsAndFloatDocuments) {
  const Flags u8{false, false};
  const Flags f32{false, true};
  const Rgb b{0.99995f, 0.00005f, 0.8f};
  EXPECT_EQ(blend_rgb(BlendMode::ColorBurn, b, Rgb{0.3f, 0.3f, 0.3f}, u8)[0], 1.0f);
  EXPECT_EQ(blend_rgb(BlendMode::ColorDodge, b, Rgb{0.3f, 0.3f, 0.3f}, u8)[1], 0.0f);
  EXPECT_EQ(blend_rgb(BlendMode::HardMix, Rgb{0.5f, 0.5f, 0.5f}, Rgb{0.5f, 0.5f, 0.5f}, u8)[0],
            1.0f);
  // Hard Mix's threshold is the float 0.499999 (0.49999899), not 0.5: with
  // s = 0.5 the Vivid Light value is b itself.
  const float threshold = 0.499999f;
  const float below = std::nextafter(threshold, 0.0f);
  EXPECT_EQ(blend_rgb(BlendMode::HardMix, Rgb{threshold, below, 0.4999995f},
                      Rgb{0.5f, 0.5f, 0.5f}, u8),
            (Rgb{1.0f, 0.0f, 1.0f}));
  // Linear Dodge 0.8 + 0.5: bounded by white 1 unless the document is float.
  EXPECT_EQ(blend_rgb(BlendMode::LinearDodge, b, Rgb{0.5f, 0.5f, 0.5f}, u8)[2], 1.0f);
  EXPECT_EQ(blend_rgb(BlendMode::LinearDodge, b, Rgb{0.5f, 0.5f, 0.5f}, f32)[2], 0.8f + 0.5f);
  // The guarded four stay within 0..1 in float documents.
  // (Vivid Light has no guard on the backdrop: a backdrop above 1 can
  // take it above 1.)
  for (const BlendMode mode : {BlendMode::ColorBurn, BlendMode::ColorDodge,
                               BlendMode::VividLight, BlendMode::HardMix}) {
    for (const float s : {0.0f, 0.2f, 0.7f, 1.0f, 1.5f, 3.0f}) {
      for (const float v : blend_rgb(mode, Rgb{0.0f, 0.5f, 1.0f}, Rgb{s, s, s}, f32)) {
        EXPECT_GE(v, 0.0f) << to_name(mode);
        EXPECT_LE(v, 1.0f) << to_name(mode);
      }
    }
  }
  // Whole-colour modes clip against an unbounded white in float documents.
  const Rgb lum =
      blend_rgb(BlendMode::Luminosity, Rgb{0.0f, 0.0f, 1.0f}, Rgb{1.0f, 1.0f, 1.0f}, f32);
  EXPECT_GT(lum[2], 1.5f);
}

TEST(Psblend, NormalOverTransparentGivesTheSourceAlsoWhenMixingInLab) {
  const Pixel source{0.9f, 0.2f, 0.4f, 0.8f};
  for (const bool lab : {false, true}) {
    const Pixel got = composite(BlendMode::Normal, Pixel{0.5f, 0.5f, 0.5f, 0.0f}, source, 0.5f,
                                Flags{lab, false});
    // The colour is multiplied by 1/alpha, which may round it by a last bit.
    for (int i = 0; i < 3; ++i) EXPECT_LE(ulps(got[i], source[i]), 1) << lab;
    EXPECT_EQ(got[3], 0.4f);
  }
}

TEST(Psblend, LabMixingMixesLabCoordinatesWithTheOverWeights) {
  namespace convert = marblewick_color::convert;
  const Pixel backdrop{0.1f, 0.8f, 0.3f, 1.0f};
  const Pixel source{0.9f, 0.1f, 0.6f, 0.5f};
  const Pixel got = composite(BlendMode::Normal, backdrop, source, 1.0f, Flags{true, false});
  const auto ls = convert::srgb_to_lab({0.9f, 0.1f, 0.6f});
  const auto lb = convert::srgb_to_lab({0.1f, 0.8f, 0.3f});
  const auto want = convert::lab_to_srgb(
      {ls[0] * 0.5f + lb[0] * 0.5f, ls[1] * 0.5f + lb[1] * 0.5f, ls[2] * 0.5f + lb[2] * 0.5f});
  EXPECT_EQ(got, (Pixel{want[0], want[1], want[2], 1.0f}));
  // RGB mixing of the same pair differs, and the gamma path never mixes in Lab.
  const Pixel rgb = composite(BlendMode::Normal, backdrop, source, 1.0f, Flags{false, false});
  EXPECT_NE(got, rgb);
  EXPECT_EQ(composite_normal_rgb(backdrop, source), rgb);
  EXPECT_EQ(composite_gamma(BlendMode::Normal, backdrop, source, 1.0f, 1.0001f, Flags{true, false}),
            composite_gamma(BlendMode::Normal, backdrop, source, 1.0f, 1.0001f, Flags{false, false}));
}

TEST(Psblend, GammaOneMixesEncodedValuesAndGammaAboveOneNearlyLinearLight) {
  const Pixel backdrop{0.0f, 1.0f, 0.2f, 1.0f};
  const Pixel source{1.0f, 0.0f, 0.2f, 0.5f};
  const Flags flags{};
  const Pixel encoded = composite_gamma(BlendMode::Normal, backdrop, source, 1.0f, 1.0f, flags);
  const Pixel linear = composite_gamma(BlendMode::Normal, backdrop, source, 1.0f, 1.0001f, flags);
  EXPECT_EQ(encoded, composite(BlendMode::Normal, backdrop, source, 1.0f, flags));
  EXPECT_FLOAT_EQ(encoded[0], 0.5f);
  EXPECT_NEAR(linear[0], 0.7353f, 0.001f);  // half of linear 1 re-encoded
  EXPECT_NEAR(linear[2], 0.2f, 1e-5f);
}

TEST(Psblend, FillInTheEightModes) {
  const Flags flags{};
  const Pixel opaque{0.2f, 0.5f, 0.9f, 1.0f};
  const Pixel clear{0.2f, 0.5f, 0.9f, 0.0f};
  const Pixel source{0.7f, 0.3f, 1.0f, 1.0f};
  int special = 0;
  for (std::size_t m = 0; m < blend_mode_count; ++m) {
    const auto mode = static_cast<BlendMode>(m);
    if (!fill_is_special(mode)) continue;
    ++special;
    const Pixel kept = composite_fill(mode, opaque, source, 1.0f, 0.0f, 1.0f, flags);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(kept[i], opaque[i], 1e-6f) << to_name(mode);
    // Over transparency fill 0 adds nothing: the result alpha is the backdrop's.
    EXPECT_EQ(composite_fill(mode, clear, source, 1.0f, 0.0f, 1.0f, flags)[3], 0.0f);
  }
  EXPECT_EQ(special, 8);
  // Linear Dodge at fill 0.5 over transparency: the source at half its alpha.
  const Pixel half = composite_fill(BlendMode::LinearDodge, Pixel{0, 0, 0, 0},
                                    Pixel{0.7f, 0.3f, 1.0f, 0.8f}, 1.0f, 0.5f, 1.0f, flags);
  EXPECT_EQ(half, (Pixel{0.7f, 0.3f, 1.0f, 0.4f}));
  // Multiply at fill 0 goes through composite_gamma at opacity 0.
  EXPECT_EQ(composite_fill(BlendMode::Multiply, opaque, source, 1.0f, 0.0f, 1.0f, flags), opaque);
}

TEST(Psblend, FlagsAreScopedPerThreadAndFollowPoolWork) {
  EXPECT_FALSE(current_flags().hdr);
  EXPECT_FALSE(current_flags().lab_mix);
  {
    auto hdr = HDR().scoped(true);
    EXPECT_TRUE(current_flags().hdr);
    EXPECT_FALSE(current_flags().lab_mix);
    std::vector<int> seen(64, 0);
    marblewick_base::parallel_for(0, 64, 1, [&](std::int64_t lo, std::int64_t hi) {
      for (std::int64_t i = lo; i < hi; ++i) seen[i] = HDR().get() ? 1 : 0;
    });
    for (int v : seen) EXPECT_EQ(v, 1);
    // The one-off overloads read the thread's flags.
    EXPECT_EQ(blend_rgb(BlendMode::LinearDodge, Rgb{0.8f, 0, 0}, Rgb{0.5f, 0, 0})[0], 1.3f);
  }
  EXPECT_FALSE(current_flags().hdr);
  EXPECT_EQ(blend_rgb(BlendMode::LinearDodge, Rgb{0.8f, 0, 0}, Rgb{0.5f, 0, 0})[0], 1.0f);
}

TEST(Psblend, TextGammaSettingIsClamped) {
  struct Row {
    float in, stored;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Row r : {Row{3.0f, 2.2f}, Row{0.5f, 1.0f}, Row{1.7f, 1.7f},
                      Row{std::numeric_limits<float>::quiet_NaN(), 1.45f}, Row{inf, 1.45f},
                      Row{-inf, 1.45f}}) {
    set_text_gamma_setting(r.in);
    EXPECT_EQ(TEXT_GAMMA_SETTING.load(), r.stored) << r.in;
  }
  set_text_gamma_setting(1.45f);
}

}  // namespace
}  // namespace marblewick_compose::psblend
