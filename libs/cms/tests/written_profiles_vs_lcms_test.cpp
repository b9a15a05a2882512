// Conversions through lookup profiles that the writer makes here, compared
// with lcms2's unoptimised double-precision evaluation of the same bytes:
// a high-dynamic-range output whose media white sits far below full code,
// and Lab spaces whose 16-bit lookups hold legacy-encoded device Lab.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "libs/cms/builtin.hpp"
#include "libs/cms/tests/memory_profiles.hpp"
#include "libs/cms/transform.hpp"
#include "libs/cms/write.hpp"
#include "libs/testing/lcms/lcms.hpp"
#include "libs/cms/tests/mat3_inverse.hpp"

namespace marblewick_cms::transform {
namespace {

using namespace memory_profiles;
using builtin::Builtin;
using marblewick_testing::lcms::delta_e2000;
using marblewick_testing::lcms::kReference;
using LcmsProfile = marblewick_testing::lcms::Profile;
using LcmsTransform = marblewick_testing::lcms::Transform;

constexpr TransformOptions kRelative{Intent::RelativeColorimetric, false, false};
// The largest XYZ value of the 16-bit lookup encoding (65535 / 32768).
constexpr double kXyzMax = 65535.0 / 32768.0;

// The profile as written and read back, so that both engines see one image.
Profile written(const Profile& p) {
  const std::vector<std::uint8_t> bytes = write::encode(p);
  return Profile::parse(bytes).value();
}

using marblewick_cms::testing::inverse;

// A table of `size` nodes per input, node values `f` of the node position.
clut::Clut sampled_clut(std::uint32_t size, std::uint32_t outputs,
                        const std::function<void(const std::array<double, 3>&, float*)>& f) {
  std::vector<float> data(std::size_t{size} * size * size * outputs);
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < size; ++i) {
    for (std::uint32_t j = 0; j < size; ++j) {
      for (std::uint32_t k = 0; k < size; ++k, at += outputs) {
        const double d = size - 1;
        f({i / d, j / d, k / d}, &data[at]);
      }
    }
  }
  return clut::Clut(std::vector<std::uint32_t>(3, size), outputs, std::move(data));
}

Curve sampled_curve(const std::function<double(double)>& f) {
  std::vector<float> samples(4096);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    samples[k] = static_cast<float>(std::clamp(f(k / 4095.0), 0.0, 1.0));
  }
  return Curve::table(std::move(samples));
}

Lut mft2(Curve in, clut::Clut table, Curve out) {
  return Lut{{Stage(Stage::Curves{std::vector<Curve>(3, in)}), Stage(Stage::Clut{std::move(table)}),
              Stage(Stage::Curves{std::vector<Curve>(3, out)})},
             3,
             3,
             LutKind::Lut16};
}

// ---- A high-dynamic-range output ----------------------------------------------

// The perceptual quantiser: absolute luminance / 10000 cd/m² to code and back.
double pq(double y) {
  const double m1 = 2610.0 / 16384.0, m2 = 2523.0 / 4096.0 * 128.0;
  const double c1 = 3424.0 / 4096.0, c2 = 2413.0 / 4096.0 * 32.0, c3 = 2392.0 / 4096.0 * 32.0;
  const double p = std::pow(std::max(y, 0.0), m1);
  return std::pow((c1 + c2 * p) / (1.0 + c3 * p), m2);
}
double pq_inverse(double e) {
  const double m1 = 2610.0 / 16384.0, m2 = 2523.0 / 4096.0 * 128.0;
  const double c1 = 3424.0 / 4096.0, c2 = 2413.0 / 4096.0 * 32.0, c3 = 2392.0 / 4096.0 * 32.0;
  const double p = std::pow(e, 1.0 / m2);
  return std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
}

// An RGB display that encodes absolute luminance with the quantiser: media
// white (Y = 1) is 100 cd/m², code pq(0.01) = 0.508; lookups reach 200 cd/m².
// Between the quantiser curves the tables hold linear RGB / 2.
Profile pq_display() {
  const math::Mat3 to_rgb = inverse(kColorants);
  Profile p = rgb_matrix();
  p.colorants.reset();
  p.rgb_trc.reset();
  p.a2b[0] = mft2(sampled_curve([](double e) { return pq_inverse(e) * 50.0; }),
                  sampled_clut(2, 3,
                               [](const std::array<double, 3>& half, float* xyz) {
                                 for (int r = 0; r < 3; ++r) {
                                   double v = 0.0;
                                   for (int c = 0; c < 3; ++c) v += kColorants[3 * r + c] * half[c];
                                   xyz[r] = static_cast<float>(2.0 * v / kXyzMax);
                                 }
                               }),
                  Curve::identity());
  p.b2a[0] = mft2(Curve::identity(),
                  sampled_clut(33, 3,
                               [&](const std::array<double, 3>& n, float* half) {
                                 for (int r = 0; r < 3; ++r) {
                                   double v = 0.0;
                                   for (int c = 0; c < 3; ++c) v += to_rgb[3 * r + c] * n[c];
                                   half[r] =
                                       static_cast<float>(std::clamp(v * kXyzMax / 2.0, 0.0, 1.0));
                                 }
                               }),
                  sampled_curve([](double half) { return pq(half / 50.0); }));
  return written(p);
}

std::vector<std::array<std::uint8_t, 3>> rgb_grid_and_white_ramp() {
  std::vector<std::array<std::uint8_t, 3>> out;
  for (int r = 0; r <= 256; r += 32)
    for (int g = 0; g <= 256; g += 32)
      for (int b = 0; b <= 256; b += 32) {
        out.push_back({static_cast<std::uint8_t>(std::min(r, 255)),
                       static_cast<std::uint8_t>(std::min(g, 255)),
                       static_cast<std::uint8_t>(std::min(b, 255))});
      }
  for (int v = 224; v <= 255; ++v) {
    const auto u = static_cast<std::uint8_t>(v);
    out.push_back({u, u, u});
    out.push_back({255, u, u});
  }
  return out;
}

TEST(WrittenVsLcms, SrgbWhiteOnAQuantiserDisplayStaysAtMediaWhite) {
  const Profile srgb = Builtin::profile(Builtin::Srgb);
  const Profile display = pq_display();
  const Transform t = Transform::with_options(srgb, display, kRelative).value();
  ASSERT_EQ(t.core.kind(), Core::Kind::Clut);

  const LcmsProfile lsrgb(*srgb.bytes), ldisplay(*display.bytes), lab = LcmsProfile::lab4();
  const LcmsTransform theirs(lsrgb, TYPE_RGB_DBL, ldisplay, TYPE_RGB_DBL,
                             INTENT_RELATIVE_COLORIMETRIC, kReference);
  const LcmsTransform shown(ldisplay, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                            INTENT_RELATIVE_COLORIMETRIC, kReference);
  ASSERT_TRUE(theirs.handle && shown.handle);

  const auto grid = rgb_grid_and_white_ramp();
  std::vector<std::uint8_t> src8;
  std::vector<std::uint16_t> src16;
  for (const auto& p : grid) {
    for (const std::uint8_t v : p) {
      src8.push_back(v);
      src16.push_back(static_cast<std::uint16_t>(v * 257));
    }
  }
  std::vector<std::uint8_t> dst8(src8.size());
  std::vector<std::uint16_t> dst16(src16.size());
  t.convert_u8(src8, 3, dst8, 3, false);
  t.convert_bytes_many(
      Transform::SampleFormat::U16,
      {{std::span(reinterpret_cast<const std::uint8_t*>(src16.data()), src16.size() * 2),
        std::span(reinterpret_cast<std::uint8_t*>(dst16.data()), dst16.size() * 2)}},
      3, 3, false);

  const auto colour = [&](const std::array<double, 3>& device) {
    cmsCIELab lab_value;
    cmsDoTransform(shown.handle, device.data(), &lab_value, 1);
    return lab_value;
  };
  double worst_float = 0.0, worst8 = 0.0, worst16 = 0.0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const std::array<double, 3> in{grid[i][0] / 255.0, grid[i][1] / 255.0, grid[i][2] / 255.0};
    std::array<double, 3> expected{};
    cmsDoTransform(theirs.handle, in.data(), expected.data(), 1);
    const cmsCIELab reference = colour(expected);

    std::array<float, 3> fast{};
    const std::array<float, 3> in_f{static_cast<float>(in[0]), static_cast<float>(in[1]),
                                    static_cast<float>(in[2])};
    t.eval_fast(in_f, fast);
    std::array<double, 3> got_float{}, got8{}, got16{}, expected8{};
    for (int c = 0; c < 3; ++c) {
      got_float[c] = std::clamp(fast[c], 0.0f, 1.0f);
      got8[c] = dst8[3 * i + c] / 255.0;
      expected8[c] = std::round(expected[c] * 255.0) / 255.0;
      got16[c] = dst16[3 * i + c] / 65535.0;
      // Near white, within a code of the reference at 8 bits (darker colours
      // differ by a few codes where the quantiser is steep, far below 1 in
      // colour).
      if (grid[i][0] >= 224 && grid[i][1] >= 224 && grid[i][2] >= 224) {
        EXPECT_NEAR(dst8[3 * i + c], expected[c] * 255.0, 1.0) << i << " channel " << c;
      }
    }
    worst_float = std::max(worst_float, delta_e2000(colour(got_float), reference));
    // Near black one 8-bit code of the quantiser is itself more than 1 in
    // colour: the 8-bit result is held against the reference's own codes.
    worst8 = std::max(worst8, delta_e2000(colour(got8), colour(expected8)));
    worst16 = std::max(worst16, delta_e2000(colour(got16), reference));
  }
  EXPECT_LT(worst_float, 1.0);
  EXPECT_LT(worst8, 1.0);
  EXPECT_LT(worst16, 1.0);

  // sRGB white lands at 100 cd/m², not at full code.
  const std::size_t white = std::find(grid.begin(), grid.end(),
                                      std::array<std::uint8_t, 3>{255, 255, 255}) -
                            grid.begin();
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(dst16[3 * white + c] / 65535.0, pq(0.01), 1.0 / 255.0);
  }
}

// ---- Legacy-encoded device Lab --------------------------------------------------

// A Lab colour space whose "mft2" lookups darken and desaturate: device L =
// 100 (L / 100)^1.25 and a, b scaled by 0.8 on the way in, the inverse on the
// way out. Both tables hold the legacy encoding on both sides, as their tag
// type asks; each output depends on one input only, so any interpolation
// gives the same values between nodes.
Profile legacy_lab_space() {
  // Legacy 16-bit Lab, normalised: L / 100 and (a + 128) / 256, times
  // 65280 / 65535.
  constexpr double kScale = 65280.0 / 65535.0;
  const auto to_real = [&](const std::array<double, 3>& n) {
    return std::array<double, 3>{n[0] / kScale * 100.0, n[1] / kScale * 256.0 - 128.0,
                                 n[2] / kScale * 256.0 - 128.0};
  };
  const auto to_code = [&](const std::array<double, 3>& lab, float* out) {
    out[0] = static_cast<float>(std::clamp(lab[0] / 100.0 * kScale, 0.0, 1.0));
    out[1] = static_cast<float>(std::clamp((lab[1] + 128.0) / 256.0 * kScale, 0.0, 1.0));
    out[2] = static_cast<float>(std::clamp((lab[2] + 128.0) / 256.0 * kScale, 0.0, 1.0));
  };
  Profile p = identity_space(ColorSpace::Lab, Pcs::Lab);
  p.a2b[0] = mft2(Curve::identity(),
                  sampled_clut(33, 3,
                               [&](const std::array<double, 3>& n, float* out) {
                                 const auto lab = to_real(n);
                                 to_code({100.0 * std::pow(lab[0] / 100.0, 0.8), lab[1] / 0.8,
                                          lab[2] / 0.8},
                                         out);
                               }),
                  Curve::identity());
  p.b2a[0] = mft2(Curve::identity(),
                  sampled_clut(33, 3,
                               [&](const std::array<double, 3>& n, float* out) {
                                 const auto lab = to_real(n);
                                 to_code({100.0 * std::pow(lab[0] / 100.0, 1.25), lab[1] * 0.8,
                                          lab[2] * 0.8},
                                         out);
                               }),
                  Curve::identity());
  return written(p);
}

// Device Lab of the engine (the version 4 encoding) as real Lab.
cmsCIELab real_lab(std::span<const float> v) {
  return {100.0 * v[0], 255.0 * v[1] - 128.0, 255.0 * v[2] - 128.0};
}

TEST(WrittenVsLcms, LegacyLabDeviceSidesInBothDirections) {
  const Profile srgb = Builtin::profile(Builtin::Srgb);
  const Profile space = legacy_lab_space();
  const LcmsProfile lsrgb(*srgb.bytes), lspace(*space.bytes);

  // Into the space: neutrals stay neutral, every colour within reach of lcms2.
  {
    const Transform t = Transform::with_options(srgb, space, kRelative).value();
    const LcmsTransform theirs(lsrgb, TYPE_RGB_DBL, lspace, TYPE_Lab_DBL,
                               INTENT_RELATIVE_COLORIMETRIC, kReference);
    ASSERT_TRUE(theirs.handle);
    double worst_exact = 0.0, worst_fast = 0.0, worst_tint = 0.0;
    for (const auto& p : rgb_grid_and_white_ramp()) {
      const std::array<float, 3> in{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
      const std::array<double, 3> in_d{in[0], in[1], in[2]};
      cmsCIELab expected;
      cmsDoTransform(theirs.handle, in_d.data(), &expected, 1);
      std::array<float, 3> exact{}, fast{};
      t.pipeline.eval(in, exact);
      t.eval_fast(in, fast);
      worst_exact = std::max(worst_exact, delta_e2000(real_lab(exact), expected));
      worst_fast = std::max(worst_fast, delta_e2000(real_lab(fast), expected));
      if (p[0] == p[1] && p[1] == p[2]) {
        const cmsCIELab lab = real_lab(fast);
        worst_tint = std::max({worst_tint, std::abs(lab.a), std::abs(lab.b)});
      }
    }
    EXPECT_LT(worst_exact, 0.05);
    EXPECT_LT(worst_fast, 1.0);
    EXPECT_LT(worst_tint, 0.5);
  }

  // Out of the space: device neutrals become greys.
  {
    const Transform t = Transform::with_options(space, srgb, kRelative).value();
    const LcmsTransform theirs(lspace, TYPE_Lab_DBL, lsrgb, TYPE_RGB_DBL,
                               INTENT_RELATIVE_COLORIMETRIC, kReference);
    ASSERT_TRUE(theirs.handle);
    double worst = 0.0;
    for (int l = 0; l <= 100; l += 10) {
      for (int a = -64; a <= 64; a += 32) {
        for (int b = -64; b <= 64; b += 32) {
          const cmsCIELab lab{static_cast<double>(l), static_cast<double>(a),
                              static_cast<double>(b)};
          std::array<double, 3> expected{};
          cmsDoTransform(theirs.handle, &lab, expected.data(), 1);
          const std::array<float, 3> in{static_cast<float>(l / 100.0),
                                        static_cast<float>((a + 128) / 255.0),
                                        static_cast<float>((b + 128) / 255.0)};
          std::array<float, 3> got{};
          t.eval_fast(in, got);
          for (int c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(std::clamp(got[c], 0.0f, 1.0f) -
                                             std::clamp(expected[c], 0.0, 1.0)));
          }
          if (a == 0 && b == 0) {
            EXPECT_NEAR(got[0], got[1], 1.0 / 255.0) << l;
            EXPECT_NEAR(got[1], got[2], 1.0 / 255.0) << l;
          }
        }
      }
    }
    EXPECT_LT(worst * 255.0, 1.5);
  }
}

}  // namespace
}  // namespace marblewick_cms::transform
