// The soft-proofing transform: the chain it builds (clamp between the two
// links, intents of each link), the paper simulation, its options, the
// errors passed through from linking, and its colours against lcms2's
// proofing transforms through the built-in coated CMYK.

#include "libs/cms/transform/proof.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "libs/cms/builtin.hpp"
#include "libs/cms/tests/memory_profiles.hpp"
#include "libs/cms/transform.hpp"
#include "libs/cms/transform/link.hpp"
#include "libs/testing/lcms/lcms.hpp"

namespace marblewick_cms::transform {
namespace {

using LcmsProfile = marblewick_testing::lcms::Profile;

using namespace memory_profiles;
using pipeline::Stage;

using Rgb = std::array<float, 3>;

Rgb eval(const Transform& t, Rgb in) {
  Rgb out{};
  t.pipeline.eval(in, out);
  return out;
}

Transform proof_of(const Profile& src, const Profile& proofing, const Profile& display,
                   Intent intent, bool bpc, bool simulate_paper) {
  auto t = Transform::proof(src, proofing, display, intent, bpc, simulate_paper);
  EXPECT_TRUE(t) << t.error().message();
  return t ? std::move(*t) : Transform{};
}

// An RGB output device whose table pushes every channel past its range:
// device = 1.5 * encoded L - 0.25, so the darkest and lightest colours
// overflow it and only the clamp between the links keeps them in.
Profile overflowing_rgb_device() {
  Profile p;
  p.profile_class = ProfileClass::Output;
  p.color_space = ColorSpace::Rgb;
  p.pcs = Pcs::Lab;
  p.version = {4, 0x30};
  const auto a2b = linear_clut(3, 3, [](std::span<const float> in, std::span<float> out) {
    out[0] = (in[0] + in[1] + in[2]) / 3.0f;
    out[1] = out[2] = 128.0f / 255.0f;
  });
  const auto b2a = linear_clut(3, 3, [](std::span<const float> in, std::span<float> out) {
    for (int c = 0; c < 3; ++c) out[c] = 1.5f * in[0] - 0.25f;
  });
  for (int k = 0; k < 3; ++k) {
    p.a2b[k] = clut_lut(a2b);
    p.b2a[k] = clut_lut(b2a);
  }
  return p;
}

// ---- The chain --------------------------------------------------------------

TEST(ProofChain, ClampSitsBetweenTheTwoLinksAndCountsAreWalked) {
  const Profile src = rgb_matrix(Curve::gamma(2.2));
  const Profile proofing = cmyk_lut({0.2f, 0.2f, 0.2f, 0.9f});
  const Profile grey = gray(Pcs::Xyz);
  auto first = link_stages(src, proofing, Intent::Perceptual, false);
  auto second = link_stages(proofing, grey, Intent::RelativeColorimetric, false);
  ASSERT_TRUE(first && second);
  auto chain = proof_chain(src, proofing, grey, Intent::Perceptual, false,
                           Intent::RelativeColorimetric, false);
  ASSERT_TRUE(chain) << chain.error().message();
  ASSERT_EQ(chain->stages.size(), first->size() + 1 + second->size());
  EXPECT_TRUE(std::equal(first->begin(), first->end(), chain->stages.begin()));
  EXPECT_EQ(chain->stages[first->size()].kind(), Stage::Kind::Clamp);
  EXPECT_TRUE(std::equal(second->begin(), second->end(),
                         chain->stages.begin() + static_cast<std::ptrdiff_t>(first->size() + 1)));
  EXPECT_EQ(chain->inputs, 3u);
  EXPECT_EQ(chain->outputs, 1u);  // walked to the grey destination
}

TEST(ProofTransform, OptionsAndNoWhitePatch) {
  const Transform t =
      proof_of(rgb_matrix(), cmyk_lut({0.2f, 0.2f, 0.2f, 0.9f}), rgb_matrix(Curve::gamma(1.8)),
               Intent::Saturation, true, false);
  EXPECT_EQ(t.options, (TransformOptions{Intent::Saturation, true, true}));
  EXPECT_EQ(t.in_channels, 3u);
  EXPECT_EQ(t.out_channels, 3u);
}

TEST(ProofTransform, ProofingValuesAreClampedToTheDevice) {
  // Through the overflowing device, black and white both leave its range;
  // without the clamp the proof of black would come back below black.
  const Profile src = rgb_matrix(Curve::gamma(1.0));
  const Profile device = overflowing_rgb_device();
  const Profile display = rgb_matrix(Curve::gamma(1.0));
  const Transform t = proof_of(src, device, display, Intent::RelativeColorimetric, false, false);

  auto unclamped = link_stages(src, device, Intent::RelativeColorimetric, false);
  ASSERT_TRUE(unclamped);
  pipeline::Pipeline to_device{*unclamped, 3, 3};
  Rgb device_black{};
  to_device.eval(Rgb{0, 0, 0}, device_black);
  EXPECT_LT(device_black[0], 0.0f);  // the case the clamp exists for

  for (const Rgb& in : {Rgb{0, 0, 0}, Rgb{1, 1, 1}, Rgb{0.02f, 0.02f, 0.02f}}) {
    Rgb device_value{};
    to_device.eval(in, device_value);
    for (float& v : device_value) v = std::clamp(v, 0.0f, 1.0f);
    auto back = link_stages(device, display, Intent::RelativeColorimetric, true);
    ASSERT_TRUE(back);
    Rgb expected{};
    pipeline::Pipeline{*back, 3, 3}.eval(device_value, expected);
    const Rgb got = eval(t, in);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 1e-5f) << c;
  }
}

// ---- Paper simulation through the built-in coated CMYK -------------------

TEST(ProofTransform, SimulatedPaperTintsTheDisplayWhite) {
  const Profile& srgb = Builtin::profile(Builtin::Srgb);
  const Profile& cmyk = Builtin::profile(Builtin::CoatedCmyk);
  const Rgb white{1, 1, 1};

  const Rgb plain = eval(proof_of(srgb, cmyk, srgb, Intent::RelativeColorimetric, false, false),
                         white);
  for (float v : plain) EXPECT_NEAR(v, 1.0f, 0.005f);

  const Rgb paper = eval(proof_of(srgb, cmyk, srgb, Intent::RelativeColorimetric, false, true),
                         white);
  // The paper white (0.8448, 0.8762, 0.7457) is about 88% of D50's
  // luminance and a little bluer: the display shows a dimmer, cooler white.
  for (float v : paper) EXPECT_LT(v, 0.97f);
  EXPECT_GT(paper[2], paper[0] + 0.01f);
}

TEST(ProofTransform, CompensationTakesTheProofBlackToDisplayBlack) {
  // Relative colorimetric to the display compensates the paper's black (Y
  // about 0.008) to the display's; the uncompensated chain shows it grey.
  const Profile& srgb = Builtin::profile(Builtin::Srgb);
  const Profile& cmyk = Builtin::profile(Builtin::CoatedCmyk);
  const Rgb black{0, 0, 0};
  const Rgb compensated =
      eval(proof_of(srgb, cmyk, srgb, Intent::RelativeColorimetric, false, false), black);
  auto plain = proof_chain(srgb, cmyk, srgb, Intent::RelativeColorimetric, false,
                           Intent::RelativeColorimetric, false);
  ASSERT_TRUE(plain);
  Rgb uncompensated{};
  plain->eval(black, uncompensated);
  for (int c = 0; c < 3; ++c) {
    EXPECT_LT(std::abs(compensated[c]), 0.02f) << c;
    EXPECT_GT(uncompensated[c], 0.07f) << c;
  }
}

// ---- Errors -------------------------------------------------------------------

TEST(ProofTransform, LinkingErrorsComeBackUnchanged) {
  Profile link = rgb_matrix();
  link.profile_class = ProfileClass::DeviceLink;
  Profile bad_white = rgb_matrix();
  bad_white.white_point = {0.9642, 0.0, 0.8249};
  const Profile src = rgb_matrix();
  const Profile cmyk = cmyk_lut({0.2f, 0.2f, 0.2f, 0.9f});
  const struct {
    const char* name;
    const Profile &source, &proofing, &display;
    bool simulate_paper;
    std::string message;
  } cases[] = {
      {"device link source", link, cmyk, src, false,
       "unsupported ICC feature: DeviceLink profiles cannot be used as a source or destination"},
      {"device link proofing", src, link, src, false,
       "unsupported ICC feature: DeviceLink profiles cannot be used as a source or destination"},
      {"device link display", src, cmyk, link, false,
       "unsupported ICC feature: DeviceLink profiles cannot be used as a source or destination"},
      // Only paper simulation links the display absolutely and reads whites.
      {"zero display white, paper", src, cmyk, bad_white, true,
       "invalid ICC profile: absolute colorimetric needs a positive media white point (source "
       "[0.9642, 1.0, 0.8249], destination [0.9642, 0.0, 0.8249])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = Transform::proof(c.source, c.proofing, c.display, Intent::RelativeColorimetric, false,
                              c.simulate_paper);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message(), c.message);
  }
  EXPECT_TRUE(Transform::proof(src, cmyk, bad_white, Intent::RelativeColorimetric, false, false));
}

// ---- Against lcms2 ----------------------------------------------------------

struct Difference {
  double worst = 0.0, mean = 0.0;
};

// ΔE2000 between our proof and lcms2's float transform over a 9 × 9 × 9 RGB
// grid, both results read as sRGB.
Difference proof_difference(const pipeline::Pipeline& ours, cmsHTRANSFORM theirs) {
  LcmsProfile srgb(*Builtin::profile(Builtin::Srgb).bytes);
  LcmsProfile lab(cmsCreateLab4Profile(nullptr));
  cmsHTRANSFORM to_lab = cmsCreateTransform(srgb.handle, TYPE_RGB_FLT, lab.handle, TYPE_Lab_FLT,
                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  Difference d;
  int count = 0;
  constexpr int kSteps = 9;
  for (int r = 0; r < kSteps; ++r) {
    for (int g = 0; g < kSteps; ++g) {
      for (int b = 0; b < kSteps; ++b) {
        const float step = 1.0f / (kSteps - 1);
        const Rgb in{static_cast<float>(r) * step, static_cast<float>(g) * step,
                     static_cast<float>(b) * step};
        Rgb got{}, reference{};
        ours.eval(in, got);
        cmsDoTransform(theirs, in.data(), reference.data(), 1);
        std::array<float, 3> lab_got{}, lab_ref{};
        cmsDoTransform(to_lab, got.data(), lab_got.data(), 1);
        cmsDoTransform(to_lab, reference.data(), lab_ref.data(), 1);
        const cmsCIELab a{lab_got[0], lab_got[1], lab_got[2]};
        const cmsCIELab e{lab_ref[0], lab_ref[1], lab_ref[2]};
        const double de = cmsCIE2000DeltaE(&a, &e, 1.0, 1.0, 1.0);
        d.worst = std::max(d.worst, de);
        d.mean += de;
        ++count;
      }
    }
  }
  cmsDeleteTransform(to_lab);
  d.mean /= count;
  return d;
}

// Relative colorimetric only: for perceptual, lcms2 adds black-point scaling
// of its own to version 4 profiles. What remains is the separation of
// saturated colours by the coated CMYK table (about 1 ΔE2000 at worst).
constexpr double kWorstDe = 1.5, kMeanDe = 0.3;

TEST(ProofLcms2, SimulatedPaperMatchesLcms2Proofing) {
  const Profile& srgb = Builtin::profile(Builtin::Srgb);
  const Profile& cmyk = Builtin::profile(Builtin::CoatedCmyk);
  LcmsProfile l_srgb(*srgb.bytes), l_cmyk(*cmyk.bytes);
  cmsHTRANSFORM theirs = cmsCreateProofingTransform(
      l_srgb.handle, TYPE_RGB_FLT, l_srgb.handle, TYPE_RGB_FLT, l_cmyk.handle,
      INTENT_RELATIVE_COLORIMETRIC, INTENT_ABSOLUTE_COLORIMETRIC,
      cmsFLAGS_SOFTPROOFING | cmsFLAGS_NOCACHE);
  ASSERT_TRUE(theirs);
  const Transform ours = proof_of(srgb, cmyk, srgb, Intent::RelativeColorimetric, false, true);
  const Difference d = proof_difference(ours.pipeline, theirs);
  cmsDeleteTransform(theirs);
  EXPECT_LE(d.worst, kWorstDe);
  EXPECT_LE(d.mean, kMeanDe);
}

// The chain itself against lcms2's four-profile chain (source, proof, proof,
// display). Without compensation, since the two engines find the coated
// CMYK's relative colorimetric black differently (lcms2 by a round trip).
TEST(ProofLcms2, ChainMatchesLcms2FourProfileChain) {
  const Profile& srgb = Builtin::profile(Builtin::Srgb);
  const Profile& cmyk = Builtin::profile(Builtin::CoatedCmyk);
  LcmsProfile l_srgb(*srgb.bytes), l_cmyk(*cmyk.bytes);
  cmsHPROFILE chain[4] = {l_srgb.handle, l_cmyk.handle, l_cmyk.handle, l_srgb.handle};
  cmsBool bpc[4] = {FALSE, FALSE, FALSE, FALSE};
  cmsUInt32Number intents[4] = {INTENT_RELATIVE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC,
                                INTENT_RELATIVE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC};
  cmsFloat64Number adaptation[4] = {1, 1, 1, 1};
  cmsHTRANSFORM theirs =
      cmsCreateExtendedTransform(nullptr, 4, chain, bpc, intents, adaptation, nullptr, 0,
                                 TYPE_RGB_FLT, TYPE_RGB_FLT, cmsFLAGS_NOCACHE);
  ASSERT_TRUE(theirs);
  auto ours = proof_chain(srgb, cmyk, srgb, Intent::RelativeColorimetric, false,
                          Intent::RelativeColorimetric, false);
  ASSERT_TRUE(ours);
  const Difference d = proof_difference(*ours, theirs);
  cmsDeleteTransform(theirs);
  EXPECT_LE(d.worst, kWorstDe);
  EXPECT_LE(d.mean, kMeanDe);
}

}  // namespace
}  // namespace marblewick_cms::transform
