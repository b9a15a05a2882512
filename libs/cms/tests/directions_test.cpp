// A profile's two directions as stage lists: which lookup each intent takes,
// the connection-space decoding around lookups, the matrix/TRC, grey and
// identity lists, their errors, the destination test and grey as RGB.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "libs/cms/profile.hpp"
#include "libs/cms/tests/memory_profiles.hpp"

namespace marblewick_cms::profile {
namespace {

using namespace memory_profiles;
using pipeline::Stage;
using Kind = Stage::Kind;

// The gamma marker of a lookup made by `marked_lut`.
double marker_of(const Stage& s) {
  const auto* curves = s.get_if<Stage::Curves>();
  if (!curves || curves->curves.empty()) return -1.0;
  const auto* g = curves->curves[0].get_if<Curve::Gamma>();
  return g ? g->g : -1.0;
}

Pipeline as_pipeline(const Profile::Direction& d, std::uint32_t in, std::uint32_t out) {
  return Pipeline{d.stages, in, out};
}

TEST(Directions, IntentPicksLookupAbsoluteSharesRelative) {
  Profile p = identity_space(ColorSpace::Cmyk, Pcs::Lab);
  for (int k = 0; k < 3; ++k) {
    p.a2b[k] = marked_lut(10.0 + k, 4, 3);
    p.b2a[k] = marked_lut(20.0 + k, 3, 4);
  }
  const struct {
    Intent intent;
    int index;
  } cases[] = {{Intent::Perceptual, 0},
               {Intent::RelativeColorimetric, 1},
               {Intent::Saturation, 2},
               {Intent::AbsoluteColorimetric, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.intent.number()));
    const auto fwd = p.device_to_pcs(c.intent);
    ASSERT_TRUE(fwd);
    EXPECT_EQ(marker_of(fwd->stages.front()), 10.0 + c.index);
    const auto back = p.pcs_to_device(c.intent);
    ASSERT_TRUE(back);
    EXPECT_EQ(marker_of(back->stages[1]), 20.0 + c.index);
  }
}

TEST(Directions, MissingLookupFallsBackToLookupZeroThenColourSpace) {
  // Lookup 0 stands in for a missing lookup of the intent.
  Profile p = identity_space(ColorSpace::Cmyk, Pcs::Lab);
  p.a2b[0] = marked_lut(10.0, 4, 3);
  p.b2a[0] = marked_lut(20.0, 3, 4);
  for (const Intent intent : {Intent::RelativeColorimetric, Intent::Saturation,
                              Intent::AbsoluteColorimetric}) {
    EXPECT_EQ(marker_of(p.device_to_pcs(intent)->stages.front()), 10.0);
    EXPECT_EQ(marker_of(p.pcs_to_device(intent)->stages[1]), 20.0);
  }

  // Only A2B1: intents 1 and 3 use it, 0 and 2 fall to the colour space's
  // own rules (matrix/TRC for RGB, an error for CMYK).
  Profile rgb = rgb_matrix();
  rgb.a2b[1] = marked_lut(11.0, 3, 3);
  Profile cmyk = identity_space(ColorSpace::Cmyk, Pcs::Lab);
  cmyk.a2b[1] = marked_lut(11.0, 4, 3);
  for (const Intent intent : {Intent::RelativeColorimetric, Intent::AbsoluteColorimetric}) {
    EXPECT_EQ(marker_of(rgb.device_to_pcs(intent)->stages.front()), 11.0);
    EXPECT_EQ(marker_of(cmyk.device_to_pcs(intent)->stages.front()), 11.0);
  }
  for (const Intent intent : {Intent::Perceptual, Intent::Saturation}) {
    EXPECT_EQ(kinds(rgb.device_to_pcs(intent)->stages),
              (std::vector<Kind>{Kind::Curves, Kind::Matrix}));
    const auto err = cmyk.device_to_pcs(intent);
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error(), CmsError::unsupported("Cmyk profile without AToB tags"));
  }
}

TEST(Directions, ConnectionSideDecodingFollowsPcsAndTagType) {
  const struct {
    Pcs pcs;
    LutKind kind;
    Kind decode, encode;
  } cases[] = {
      {Pcs::Lab, LutKind::Lut16, Kind::DecodeLabV2, Kind::EncodeLabV2},
      {Pcs::Lab, LutKind::Lut8, Kind::DecodeLabV4, Kind::EncodeLabV4},
      {Pcs::Lab, LutKind::LutAB, Kind::DecodeLabV4, Kind::EncodeLabV4},
      {Pcs::Xyz, LutKind::Lut16, Kind::DecodeXyz, Kind::EncodeXyz},
      {Pcs::Xyz, LutKind::Lut8, Kind::DecodeXyz, Kind::EncodeXyz},
      {Pcs::Xyz, LutKind::LutAB, Kind::DecodeXyz, Kind::EncodeXyz},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind) + 10 * static_cast<int>(c.pcs));
    Profile p = identity_space(ColorSpace::Cmyk, c.pcs);
    p.a2b[0] = marked_lut(10.0, 4, 3, c.kind);
    p.b2a[0] = marked_lut(20.0, 3, 4, c.kind);
    const auto fwd = p.device_to_pcs(Intent::Perceptual);
    ASSERT_TRUE(fwd);
    EXPECT_EQ(kinds(fwd->stages), (std::vector<Kind>{Kind::Curves, c.decode}));
    EXPECT_EQ(fwd->pcs, c.pcs);
    const auto back = p.pcs_to_device(Intent::Perceptual);
    ASSERT_TRUE(back);
    EXPECT_EQ(kinds(back->stages), (std::vector<Kind>{c.encode, Kind::Curves}));
    EXPECT_EQ(back->pcs, c.pcs);
  }
}

TEST(Directions, IdentitySpacesWithoutLookups) {
  const auto xyz = identity_space(ColorSpace::Xyz, Pcs::Lab);
  EXPECT_EQ(kinds(xyz.device_to_pcs(Intent::Perceptual)->stages),
            std::vector<Kind>{Kind::DecodeXyz});
  EXPECT_EQ(xyz.device_to_pcs(Intent::Perceptual)->pcs, Pcs::Xyz);
  EXPECT_EQ(kinds(xyz.pcs_to_device(Intent::Saturation)->stages),
            std::vector<Kind>{Kind::EncodeXyz});
  EXPECT_EQ(xyz.pcs_to_device(Intent::Saturation)->pcs, Pcs::Xyz);

  const auto lab = identity_space(ColorSpace::Lab, Pcs::Xyz);
  EXPECT_EQ(kinds(lab.device_to_pcs(Intent::Perceptual)->stages),
            std::vector<Kind>{Kind::DecodeLabV4});
  EXPECT_EQ(lab.device_to_pcs(Intent::Perceptual)->pcs, Pcs::Lab);
  EXPECT_EQ(kinds(lab.pcs_to_device(Intent::Perceptual)->stages),
            std::vector<Kind>{Kind::EncodeLabV4});
  EXPECT_EQ(lab.pcs_to_device(Intent::Perceptual)->pcs, Pcs::Lab);
}

// Lab device values are the version 4 encoding: neutral a and b sit at
// 128/255, so (1, 0.5, 0.5) is half a unit off neutral.
TEST(Directions, LabDeviceValuesUseTheVersionFourEncoding) {
  const auto lab = identity_space(ColorSpace::Lab, Pcs::Lab);
  const Pipeline fwd{lab.device_to_pcs(Intent::Perceptual)->stages, 3, 3};
  const Pipeline back{lab.pcs_to_device(Intent::Perceptual)->stages, 3, 3};
  std::array<float, 3> out{};
  fwd.eval(std::array<float, 3>{1.0f, 128.0f / 255.0f, 128.0f / 255.0f}, out);
  EXPECT_FLOAT_EQ(out[0], 100.0f);
  EXPECT_NEAR(out[1], 0.0f, 1e-5f);
  EXPECT_NEAR(out[2], 0.0f, 1e-5f);
  fwd.eval(std::array<float, 3>{1.0f, 0.5f, 0.5f}, out);
  EXPECT_FLOAT_EQ(out[1], -0.5f);
  back.eval(std::array<float, 3>{100.0f, 0.0f, 0.0f}, out);
  EXPECT_FLOAT_EQ(out[1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(out[2], 128.0f / 255.0f);
}

TEST(Directions, RgbMatrixTrcStagesConnectInXyzWhateverTheHeader) {
  Profile p = rgb_matrix(Curve::gamma(1.8));
  p.pcs = Pcs::Lab;
  p.colorants = math::Mat3{2.0, 0.0, 0.0, 0.0, 4.0, 0.0, 0.0, 0.0, 5.0};
  const std::vector<Curve> trc(3, Curve::gamma(1.8));

  const auto fwd = p.device_to_pcs(Intent::Saturation);
  ASSERT_TRUE(fwd);
  EXPECT_EQ(fwd->pcs, Pcs::Xyz);
  ASSERT_EQ(fwd->stages.size(), 2u);
  EXPECT_EQ(fwd->stages[0], Stage(Stage::Curves{trc}));
  EXPECT_EQ(fwd->stages[1],
            Stage(Stage::Matrix{{2.0, 0.0, 0.0, 0.0, 4.0, 0.0, 0.0, 0.0, 5.0}, {0, 0, 0}, 3, 3}));

  const auto back = p.pcs_to_device(Intent::Saturation);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pcs, Pcs::Xyz);
  ASSERT_EQ(back->stages.size(), 2u);
  EXPECT_EQ(back->stages[0], Stage::matrix3({0.5, 0.0, 0.0, 0.0, 0.25, 0.0, 0.0, 0.0, 0.2}));
  EXPECT_EQ(back->stages[1], Stage(Stage::InverseCurves{trc}));
}

TEST(Directions, InverseColorantMatrixIsTheAdjugateOverTheDeterminant) {
  const Profile p = rgb_matrix();
  const auto back = p.pcs_to_device(Intent::Perceptual);
  ASSERT_TRUE(back);
  const auto* inv = back->stages[0].get_if<Stage::Matrix>();
  ASSERT_NE(inv, nullptr);
  const math::Mat3 m = kColorants;
  math::Mat3 inverse{};
  std::copy(inv->coefficients.begin(), inv->coefficients.end(), inverse.begin());
  const math::Mat3 product = math::multiply(inverse, m);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(product[k], k % 4 == 0 ? 1.0 : 0.0, 1e-12) << k;
  // One entry written out: (m4 m8 - m5 m7) / det.
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  EXPECT_EQ(inverse[0], (m[4] * m[8] - m[5] * m[7]) / det);
}

TEST(Directions, GrayStagesForEachConnectionSpace) {
  const Curve trc = Curve::table({0.0f, 0.8f});
  const Profile lab = gray(Pcs::Lab, trc);
  const auto fwd = lab.device_to_pcs(Intent::Perceptual);
  ASSERT_TRUE(fwd);
  EXPECT_EQ(fwd->pcs, Pcs::Lab);
  ASSERT_EQ(fwd->stages.size(), 2u);
  EXPECT_EQ(fwd->stages[0], Stage(Stage::Curves{{trc}}));
  EXPECT_EQ(fwd->stages[1], Stage(Stage::Matrix{{100.0, 0.0, 0.0}, {0, 0, 0}, 3, 1}));
  // Grey 1 gives L = 100 times the curve at 1, neutral.
  std::array<float, 3> out{};
  as_pipeline(*fwd, 1, 3).eval(std::array<float, 1>{1.0f}, out);
  EXPECT_FLOAT_EQ(out[0], 80.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  const auto back = lab.pcs_to_device(Intent::Perceptual);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pcs, Pcs::Lab);
  EXPECT_EQ(back->stages[0], Stage(Stage::Matrix{{0.01, 0.0, 0.0}, {0}, 1, 3}));
  EXPECT_EQ(back->stages[1], Stage(Stage::InverseCurves{{trc}}));

  const Profile xyz = gray(Pcs::Xyz, trc);
  const auto fx = xyz.device_to_pcs(Intent::Perceptual);
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->pcs, Pcs::Xyz);
  EXPECT_EQ(fx->stages[1], Stage(Stage::Matrix{{0.9642, 1.0, 0.8249}, {0, 0, 0}, 3, 1}));
  const auto bx = xyz.pcs_to_device(Intent::Perceptual);
  ASSERT_TRUE(bx);
  EXPECT_EQ(bx->pcs, Pcs::Xyz);
  EXPECT_EQ(bx->stages[0], Stage(Stage::Matrix{{0.0, 1.0, 0.0}, {0}, 1, 3}));
}

// The second direction undoes the first for matrix/TRC and grey profiles,
// up to the precision of the curve inversion.
TEST(Directions, BackDirectionUndoesForward) {
  const struct {
    const char* name;
    Profile profile;
    std::uint32_t channels;
  } cases[] = {
      {"rgb gamma", rgb_matrix(Curve::gamma(2.2)), 3},
      {"rgb table", rgb_matrix(Curve::table({0.0f, 0.1f, 0.3f, 0.6f, 1.0f})), 3},
      {"gray xyz", gray(Pcs::Xyz), 1},
      {"gray lab", gray(Pcs::Lab, Curve::parametric(1, {2.4, 1.0 / 1.055, 0.055 / 1.055})), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fwd = c.profile.device_to_pcs(Intent::Perceptual);
    const auto back = c.profile.pcs_to_device(Intent::Perceptual);
    ASSERT_TRUE(fwd && back);
    std::vector<Stage> both = fwd->stages;
    both.insert(both.end(), back->stages.begin(), back->stages.end());
    const Pipeline round{both, c.channels, c.channels};
    for (int i = 1; i <= 10; ++i) {
      std::array<float, 3> in{}, out{};
      for (std::uint32_t ch = 0; ch < c.channels; ++ch) in[ch] = 0.1f * i - 0.03f * ch;
      round.eval(in, out);
      for (std::uint32_t ch = 0; ch < c.channels; ++ch) EXPECT_NEAR(out[ch], in[ch], 2e-4);
    }
  }
}

TEST(Directions, ErrorsNameWhatIsMissing) {
  Profile rgb_no_trc = rgb_matrix();
  rgb_no_trc.rgb_trc.reset();
  Profile rgb_no_colorants = rgb_matrix();
  rgb_no_colorants.colorants.reset();
  Profile gray_no_trc = gray(Pcs::Xyz);
  gray_no_trc.gray_trc.reset();
  const struct {
    const char* name;
    Profile profile;
    std::string forward, back;  // messages; empty when the direction works
  } cases[] = {
      {"rgb no trc", rgb_no_trc,
       "unsupported ICC feature: RGB profile without matrix/TRC or AToB tags",
       "unsupported ICC feature: RGB profile without matrix/TRC or BToA tags"},
      {"rgb no colorants", rgb_no_colorants,
       "unsupported ICC feature: RGB profile without matrix/TRC or AToB tags",
       "unsupported ICC feature: RGB profile without matrix/TRC or BToA tags"},
      {"gray", gray_no_trc, "unsupported ICC feature: gray profile without kTRC",
       "unsupported ICC feature: gray profile without kTRC"},
      {"cmyk", identity_space(ColorSpace::Cmyk, Pcs::Lab),
       "unsupported ICC feature: Cmyk profile without AToB tags",
       "unsupported ICC feature: Cmyk profile without BToA tags"},
      {"5 colours", identity_space(ColorSpace::color(5), Pcs::Lab),
       "unsupported ICC feature: Color(5) profile without AToB tags",
       "unsupported ICC feature: Color(5) profile without BToA tags"},
      {"hsv", identity_space(ColorSpace::Hsv, Pcs::Xyz),
       "unsupported ICC feature: Hsv profile without AToB tags",
       "unsupported ICC feature: Hsv profile without BToA tags"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 4; ++i) {
      const Intent intent = static_cast<Intent::Value>(i);
      const auto fwd = c.profile.device_to_pcs(intent);
      ASSERT_FALSE(fwd);
      EXPECT_EQ(fwd.error().message(), c.forward);
      const auto back = c.profile.pcs_to_device(intent);
      ASSERT_FALSE(back);
      EXPECT_EQ(back.error().message(), c.back);
    }
    EXPECT_FALSE(c.profile.can_be_destination());
  }
}

TEST(Directions, SingularColorantMatrixFailsOnlyTheBackDirection) {
  const struct {
    const char* name;
    math::Mat3 colorants;
  } cases[] = {
      // The blue column is the sum of the other two.
      {"dependent columns", {0.4, 0.3, 0.7, 0.2, 0.7, 0.9, 0.0, 0.1, 0.1}},
      {"determinant below 1e-12", {1e-5, 0, 0, 0, 1e-5, 0, 0, 0, 1e-5}},
      {"not finite", {std::nan(""), 0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Profile p = rgb_matrix();
    p.colorants = c.colorants;
    EXPECT_TRUE(p.device_to_pcs(Intent::Perceptual));
    const auto back = p.pcs_to_device(Intent::Perceptual);
    ASSERT_FALSE(back);
    EXPECT_EQ(back.error(), CmsError::invalid("singular colorant matrix"));
    EXPECT_FALSE(p.can_be_destination());
  }
  // Just above the threshold still inverts.
  Profile p = rgb_matrix();
  p.colorants = math::Mat3{2e-4, 0, 0, 0, 2e-4, 0, 0, 0, 2e-4};
  EXPECT_TRUE(p.pcs_to_device(Intent::Perceptual));
}

TEST(Directions, CanBeDestinationNeedsIntentsZeroToTwo) {
  EXPECT_TRUE(rgb_matrix().can_be_destination());
  EXPECT_TRUE(gray(Pcs::Lab).can_be_destination());
  EXPECT_TRUE(identity_space(ColorSpace::Lab, Pcs::Lab).can_be_destination());

  // B2A0 alone covers every intent; B2A1 alone leaves perceptual without.
  Profile only0 = identity_space(ColorSpace::Cmyk, Pcs::Lab);
  only0.b2a[0] = marked_lut(20.0, 3, 4);
  EXPECT_TRUE(only0.can_be_destination());
  Profile only1 = identity_space(ColorSpace::Cmyk, Pcs::Lab);
  only1.b2a[1] = marked_lut(21.0, 3, 4);
  only1.b2a[2] = marked_lut(22.0, 3, 4);
  EXPECT_FALSE(only1.can_be_destination());
  // A source-only lookup does not make a destination.
  Profile a2b_only = identity_space(ColorSpace::Cmyk, Pcs::Lab);
  a2b_only.a2b[0] = marked_lut(10.0, 4, 3);
  EXPECT_FALSE(a2b_only.can_be_destination());
}

TEST(Directions, GrayAsRgbCopiesWithAThirdOfTheWhitePerChannel) {
  Profile g = gray(Pcs::Xyz, Curve::gamma(2.2));
  g.description = "Dot Gain 20%";
  g.copyright = "none";
  g.profile_class = ProfileClass::Output;
  g.intent = 2;
  g.version = {2, 0x20};
  g.white_point = {0.95, 1.0, 1.08};
  g.black_point = math::Xyz{0.01, 0.01, 0.01};
  g.chad = math::Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1};
  g.a2b[0] = marked_lut(10.0, 1, 3);
  g.b2a[0] = marked_lut(20.0, 3, 1);
  g.bytes = std::make_shared<const std::vector<std::uint8_t>>(200, 0);
  g.hash.fill(42);

  const auto rgb = g.gray_as_rgb();
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->color_space, ColorSpace::Rgb);
  EXPECT_EQ(rgb->description, "Dot Gain 20% (as RGB)");
  const double x = 0.32139999999999996, y = 0.3333333333333333, z = 0.27496666666666664;
  EXPECT_EQ(*rgb->colorants, (math::Mat3{x, x, x, y, y, y, z, z, z}));
  EXPECT_EQ(*rgb->rgb_trc, (std::array<Curve, 3>{*g.gray_trc, *g.gray_trc, *g.gray_trc}));
  EXPECT_FALSE(rgb->gray_trc);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(rgb->a2b[k] || rgb->b2a[k]) << k;
  EXPECT_EQ(rgb->bytes, nullptr);
  EXPECT_FALSE(rgb->hash.get());
  // Everything else carried over.
  EXPECT_EQ(rgb->profile_class, g.profile_class);
  EXPECT_EQ(rgb->pcs, Pcs::Xyz);
  EXPECT_EQ(rgb->intent, 2);
  EXPECT_EQ(rgb->version, g.version);
  EXPECT_EQ(rgb->copyright, "none");
  EXPECT_EQ(rgb->white_point, g.white_point);
  EXPECT_EQ(rgb->black_point, g.black_point);
  EXPECT_EQ(rgb->chad, g.chad);
  // The source is untouched.
  EXPECT_EQ(g.hash.get(), 42u);
  EXPECT_TRUE(g.gray_trc);
}

TEST(Directions, GrayAsRgbConvertsNeutralsAsTheGrayValue) {
  Profile g = gray(Pcs::Xyz, Curve::parametric(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92,
                                                   0.04045}));
  const auto rgb = g.gray_as_rgb();
  ASSERT_TRUE(rgb);
  const Pipeline from_gray{g.device_to_pcs(Intent::Perceptual)->stages, 1, 3};
  const Pipeline from_rgb{rgb->device_to_pcs(Intent::Perceptual)->stages, 3, 3};
  for (int i = 0; i <= 20; ++i) {
    const float v = i / 20.0f;
    std::array<float, 3> a{}, b{};
    from_gray.eval(std::array<float, 1>{v}, a);
    from_rgb.eval(std::array<float, 3>{v, v, v}, b);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-6) << v;
  }
}

TEST(Directions, GrayAsRgbRefusesLabConnectionAndMissingCurve) {
  EXPECT_FALSE(gray(Pcs::Lab).gray_as_rgb());
  Profile no_trc = gray(Pcs::Xyz);
  no_trc.gray_trc.reset();
  EXPECT_FALSE(no_trc.gray_as_rgb());
  // Any profile with a grey curve and XYZ connection qualifies.
  Profile rgb_with_k = rgb_matrix();
  rgb_with_k.gray_trc = Curve::gamma(1.0);
  EXPECT_TRUE(rgb_with_k.gray_as_rgb());
}

TEST(Directions, InstalledProfilesGiveTheirStageLists) {
  const struct {
    const char* file;
    std::vector<Kind> forward, back;
    Pcs pcs;
  } cases[] = {
      {"/usr/share/color/icc/sRGB.icc", {Kind::Curves, Kind::Matrix},
       {Kind::Matrix, Kind::InverseCurves}, Pcs::Xyz},
      {"/usr/share/color/icc/Gray.icc", {Kind::Curves, Kind::Matrix},
       {Kind::Matrix, Kind::InverseCurves}, Pcs::Xyz},
      {"/usr/share/color/icc/Gray-CIE_L.icc", {Kind::Curves, Kind::Matrix},
       {Kind::Matrix, Kind::InverseCurves}, Pcs::Lab},
  };
  int seen = 0;
  for (const auto& c : cases) {
    if (!std::filesystem::exists(c.file)) continue;
    SCOPED_TRACE(c.file);
    ++seen;
    const auto p = Profile::parse(read_file(c.file));
    ASSERT_TRUE(p) << p.error().message();
    for (int i = 0; i < 4; ++i) {
      const auto fwd = p->device_to_pcs(static_cast<Intent::Value>(i));
      const auto back = p->pcs_to_device(static_cast<Intent::Value>(i));
      ASSERT_TRUE(fwd && back);
      EXPECT_EQ(kinds(fwd->stages), c.forward);
      EXPECT_EQ(kinds(back->stages), c.back);
      EXPECT_EQ(fwd->pcs, c.pcs);
    }
    EXPECT_TRUE(p->can_be_destination());
  }
  if (seen == 0) GTEST_SKIP() << "no installed profiles";
}

}  // namespace
}  // namespace marblewick_cms::profile
