// The gamut test: its two pipelines, the table grid per source colour space,
// the clamped table lookup, the per-call path without a table, in- and
// out-of-gamut colours through the built-in coated CMYK (cross-checked with
// lcms2's round trip) and the linking errors.

#include "libs/cms/gamut.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/cms/builtin.hpp"
#include "libs/cms/tests/memory_profiles.hpp"
#include "libs/cms/transform/link.hpp"

namespace marblewick_cms::gamut {
namespace {

using namespace memory_profiles;
using pipeline::Stage;

GamutCheck check_of(const Profile& src, const Profile& proofing, float threshold = 2.0f) {
  auto check = GamutCheck::new_(src, proofing, threshold);
  EXPECT_TRUE(check) << check.error().message();
  return check ? std::move(*check) : GamutCheck{};
}

// A source of any colour space with n channels, connected to Lab through a
// table: L from the mean of the channels, a from channel 0, b neutral.
Profile lut_source(ColorSpace space) {
  const std::uint32_t n = space.channels();
  Profile p;
  p.profile_class = ProfileClass::Input;
  p.color_space = space;
  p.pcs = Pcs::Lab;
  p.version = {4, 0x30};
  p.a2b[0] = clut_lut(linear_clut(n, 3, [n](std::span<const float> in, std::span<float> out) {
    float sum = 0.0f;
    for (std::uint32_t c = 0; c < n; ++c) sum += in[c];
    out[0] = sum / static_cast<float>(n);
    out[1] = 0.3f + 0.4f * in[0];
    out[2] = 128.0f / 255.0f;
  }));
  return p;
}

// ---- Structure ----------------------------------------------------------

TEST(GamutCheckBuild, TableGridPerSourceSpace) {
  const Profile proofing = rgb_matrix();
  const struct {
    const char* name;
    ColorSpace space;
    std::vector<std::uint32_t> grid;  // empty: no table
  } cases[] = {
      {"RGB", ColorSpace::Rgb, {33, 33, 33}},
      {"Lab", ColorSpace::Lab, {33, 33, 33}},
      {"CMY", ColorSpace::Cmy, {33, 33, 33}},
      {"3 colours", ColorSpace::color(3), {33, 33, 33}},
      {"CMYK", ColorSpace::Cmyk, {17, 17, 17, 17}},
      {"4 colours", ColorSpace::color(4), {17, 17, 17, 17}},
      {"grey", ColorSpace::Gray, {256}},
      {"1 colour", ColorSpace::color(1), {256}},
      {"2 colours", ColorSpace::color(2), {}},
      {"5 colours", ColorSpace::color(5), {}},
      {"15 colours", ColorSpace::color(15), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GamutCheck check = check_of(lut_source(c.space), proofing, 3.5f);
    EXPECT_EQ(check.threshold, 3.5f);
    EXPECT_EQ(check.reference.inputs, c.space.channels());
    EXPECT_EQ(check.round_trip.inputs, c.space.channels());
    EXPECT_EQ(check.reference.outputs, 3u);
    EXPECT_EQ(check.round_trip.outputs, 3u);
    if (c.grid.empty()) {
      EXPECT_FALSE(check.table);
      continue;
    }
    ASSERT_TRUE(check.table);
    EXPECT_EQ(check.table->grid(), c.grid);
    EXPECT_EQ(check.table->outputs(), 1u);
    EXPECT_EQ(check.table_inputs, c.grid.size());
  }
}

TEST(GamutCheckBuild, PipelinesAreTheRelativeLinksWithAClampBetween) {
  const Profile src = rgb_matrix(Curve::gamma(2.2));
  const Profile proofing = cmyk_lut({0.2f, 0.2f, 0.2f, 0.9f});
  const Profile& lab = Builtin::profile(Builtin::LabD50);
  const GamutCheck check = check_of(src, proofing);
  using transform::link_stages;
  EXPECT_EQ(check.reference.stages,
            *link_stages(src, lab, Intent::RelativeColorimetric, false));
  auto to_proof = *link_stages(src, proofing, Intent::RelativeColorimetric, false);
  auto back = *link_stages(proofing, lab, Intent::RelativeColorimetric, false);
  to_proof.emplace_back(Stage::Clamp{});
  to_proof.insert(to_proof.end(), back.begin(), back.end());
  EXPECT_EQ(check.round_trip.stages, to_proof);
}

// ---- Evaluation ---------------------------------------------------------

// The distance of the two pipelines on `color`, computed here.
float direct_delta_e(const GamutCheck& check, std::span<const float> color) {
  std::array<float, 16> p{}, q{};
  check.reference.eval(color, p);
  check.round_trip.eval(color, q);
  const double dl = 100.0 * (p[0] - q[0]), da = 255.0 * (p[1] - q[1]),
               db = 255.0 * (p[2] - q[2]);
  return static_cast<float>(std::sqrt(dl * dl + da * da + db * db));
}

TEST(GamutCheckEval, TableNodesHoldTheRoundTripDistance) {
  const GamutCheck check =
      check_of(Builtin::profile(Builtin::Srgb), Builtin::profile(Builtin::CoatedCmyk));
  ASSERT_TRUE(check.table);
  // Grid nodes: (i / 32) is exact in f32 for the points below.
  for (const std::array<float, 3>& node :
       {std::array<float, 3>{0, 0, 1}, {1, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.25f, 0.75f, 0.125f}}) {
    EXPECT_NEAR(check.delta_e(node), direct_delta_e(check, node), 1e-3f);
  }
  // Without the table the same distance comes from the two pipelines.
  GamutCheck untabled = check;
  untabled.table.reset();
  for (const std::array<float, 3>& c :
       {std::array<float, 3>{0, 0, 1}, {0.3f, 0.6f, 0.2f}, {0.9f, 0.1f, 0.45f}}) {
    EXPECT_NEAR(untabled.delta_e(c), direct_delta_e(check, c), 1e-3f);
  }
}

TEST(GamutCheckEval, InAndOutOfTheCoatedCmykGamut) {
  const Profile& srgb = Builtin::profile(Builtin::Srgb);
  const GamutCheck check = check_of(srgb, Builtin::profile(Builtin::CoatedCmyk), 5.0f);
  const struct {
    const char* name;
    std::array<float, 3> rgb;
    bool out_of_gamut;
  } cases[] = {
      {"mid grey", {0.5f, 0.5f, 0.5f}, false},
      {"light grey", {0.8f, 0.8f, 0.8f}, false},
      {"skin", {0.8f, 0.6f, 0.5f}, false},
      {"muted green", {0.4f, 0.5f, 0.35f}, false},
      {"blue primary", {0.0f, 0.0f, 1.0f}, true},
      {"green primary", {0.0f, 1.0f, 0.0f}, true},
      {"red primary", {1.0f, 0.0f, 0.0f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const float de = check.delta_e(c.rgb);
    if (c.out_of_gamut) {
      EXPECT_GT(de, 10.0f);
      EXPECT_GT(de, check.threshold);
    } else {
      EXPECT_LT(de, 1.5f);
      EXPECT_LE(de, check.threshold);
    }
  }
}

TEST(GamutCheckEval, TableInputsAreClamped) {
  const GamutCheck check =
      check_of(Builtin::profile(Builtin::Srgb), Builtin::profile(Builtin::CoatedCmyk));
  const std::array<float, 3> over{1.2f, 0.3f, 0.1f}, at{1.0f, 0.3f, 0.1f};
  EXPECT_EQ(check.delta_e(over), check.delta_e(at));
  const std::array<float, 3> under{-0.4f, 0.3f, 0.1f}, zero{0.0f, 0.3f, 0.1f};
  EXPECT_EQ(check.delta_e(under), check.delta_e(zero));
  EXPECT_GT(check.delta_e(at), 0.0f);
}

TEST(GamutCheckEval, GreyAndFiveColourSources) {
  // Grey: 256 nodes, so v = k / 255 lands on node k.
  const GamutCheck grey = check_of(gray(Pcs::Xyz), cmyk_lut({0.2f, 0.2f, 0.2f, 0.9f}));
  ASSERT_TRUE(grey.table);
  for (const int k : {0, 100, 255}) {
    const std::array<float, 1> v{static_cast<float>(k) / 255.0f};
    EXPECT_NEAR(grey.delta_e(v), direct_delta_e(grey, v), 1e-4f) << k;
  }
  // Five colours: no table, both pipelines per call (hypotenuse form).
  const GamutCheck five = check_of(lut_source(ColorSpace::color(5)), rgb_matrix());
  ASSERT_FALSE(five.table);
  const std::array<float, 5> c{0.1f, 0.9f, 0.4f, 0.3f, 0.7f};
  EXPECT_NEAR(five.delta_e(c), direct_delta_e(five, c), 1e-4f);
}

TEST(GamutCheckEval, ShortColourStops) {
  const GamutCheck check = check_of(lut_source(ColorSpace::Cmyk), rgb_matrix());
  const std::array<float, 3> three{0.1f, 0.2f, 0.3f};
  EXPECT_THROW(check.delta_e(three), marblewick_base::Panic);
}

// lcms2's own round trip (sRGB → coated CMYK → Lab against sRGB → Lab, both
// relative colorimetric, float) gives the same CIE 1976 distances, within
// 0.5 (the table interpolation and the engines' separation differences):
// this pins the 100 and 255 scales of the Lab identity profile's values.
TEST(GamutCheckLcms2, DistancesMatchLcms2RoundTrip) {
  const Profile& srgb = Builtin::profile(Builtin::Srgb);
  const Profile& cmyk = Builtin::profile(Builtin::CoatedCmyk);
  const GamutCheck check = check_of(srgb, cmyk);
  cmsHPROFILE l_srgb = cmsOpenProfileFromMem(srgb.bytes->data(),
                                             static_cast<cmsUInt32Number>(srgb.bytes->size()));
  cmsHPROFILE l_cmyk = cmsOpenProfileFromMem(cmyk.bytes->data(),
                                             static_cast<cmsUInt32Number>(cmyk.bytes->size()));
  cmsHPROFILE l_lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM to_lab = cmsCreateTransform(l_srgb, TYPE_RGB_FLT, l_lab, TYPE_Lab_FLT,
                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  // The proofing profile twice: once as output, once as input.
  cmsHPROFILE chain[4] = {l_srgb, l_cmyk, l_cmyk, l_lab};
  cmsHTRANSFORM round = cmsCreateMultiprofileTransform(
      chain, 4, TYPE_RGB_FLT, TYPE_Lab_FLT, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  ASSERT_TRUE(to_lab && round);
  for (const std::array<float, 3>& c :
       {std::array<float, 3>{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 0, 1}, {0.5f, 0.5f, 0.5f},
        {0.8f, 0.6f, 0.5f}, {0.2f, 0.7f, 0.9f}}) {
    std::array<float, 3> a{}, b{};
    cmsDoTransform(to_lab, c.data(), a.data(), 1);
    cmsDoTransform(round, c.data(), b.data(), 1);
    const float theirs = std::hypot(std::hypot(a[0] - b[0], a[1] - b[1]), a[2] - b[2]);
    EXPECT_NEAR(check.delta_e(c), theirs, 0.5f)
        << c[0] << " " << c[1] << " " << c[2];
  }
  cmsDeleteTransform(round);
  cmsDeleteTransform(to_lab);
  cmsCloseProfile(l_lab);
  cmsCloseProfile(l_cmyk);
  cmsCloseProfile(l_srgb);
}

// ---- Errors -------------------------------------------------------------

TEST(GamutCheckBuild, LinkingErrorsComeBackUnchanged) {
  Profile link = rgb_matrix();
  link.profile_class = ProfileClass::Abstract;
  const std::string message =
      "unsupported ICC feature: Abstract profiles cannot be used as a source or destination";
  auto as_source = GamutCheck::new_(link, rgb_matrix(), 2.0f);
  ASSERT_FALSE(as_source);
  EXPECT_EQ(as_source.error().message(), message);
  auto as_proof = GamutCheck::new_(rgb_matrix(), link, 2.0f);
  ASSERT_FALSE(as_proof);
  EXPECT_EQ(as_proof.error().message(), message);
  // A lookup-table proofing profile without the relative colorimetric
  // tables fails in its direction, unchanged.
  Profile no_tables = cmyk_lut({0.2f, 0.2f, 0.2f, 0.9f});
  for (auto& lut : no_tables.b2a) lut.reset();
  auto expected = transform::link_stages(rgb_matrix(), no_tables,
                                         Intent::RelativeColorimetric, false);
  ASSERT_FALSE(expected);
  auto missing = GamutCheck::new_(rgb_matrix(), no_tables, 2.0f);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), expected.error());
}

}  // namespace
}  // namespace marblewick_cms::gamut
