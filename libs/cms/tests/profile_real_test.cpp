// Profiles installed by the system's ICC packages, read by Profile::parse and
// checked against lcms2's reading of the same bytes. A missing file skips its
// test.

#include "libs/cms/profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/cms/pipeline.hpp"
#include "libs/cms/tests/icc_fixture.hpp"
#include "libs/testing/lcms/lcms.hpp"

namespace marblewick_cms::profile {
namespace {

using LcmsProfile = marblewick_testing::lcms::Profile;

const char* const kIccDir = "/usr/share/color/icc/";

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every profile of the two packages that the tests compare.
const std::vector<std::string> kProfiles = {
    "sRGB.icc",
    "Gray.icc",
    "Gray-CIE_L.icc",
    "compatibleWithAdobeRGB1998.icc",
    "LStar-RGB.icc",
    "CineonLog_M.icc",
    "CineLogCurve.icc",
    "ITULab.icc",
    "LCMSLABI.ICM",
    "LCMSXYZI.ICM",
    "colord/sRGB.icc",
    "colord/AdobeRGB1998.icc",
    "colord/ProPhotoRGB.icc",
    "colord/Rec709.icc",
    "colord/Bluish.icc",
    "colord/WideGamutRGB.icc",
};

std::string lcms_text(cmsHPROFILE h, cmsInfoType info) {
  char buf[1024] = {};
  cmsGetProfileInfoASCII(h, info, "en", "US", buf, sizeof buf);
  std::string s(buf);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

void expect_xyz(const math::Xyz& ours, const cmsCIEXYZ* theirs, const std::string& what) {
  ASSERT_NE(theirs, nullptr) << what;
  EXPECT_NEAR(ours[0], theirs->X, 1e-9) << what;
  EXPECT_NEAR(ours[1], theirs->Y, 1e-9) << what;
  EXPECT_NEAR(ours[2], theirs->Z, 1e-9) << what;
}

// Our stages against lcms2's pipeline of the same tag, on a grid of inputs.
// Both evaluate normalised values in single precision; lcms2 routes 16-bit
// tables through 16-bit interpolation, hence the tolerance of a few codes.
void expect_lut_matches(const Lut& lut, const cmsPipeline* theirs, const std::string& what) {
  ASSERT_NE(theirs, nullptr) << what;
  ASSERT_EQ(cmsPipelineInputChannels(theirs), lut.inputs) << what;
  ASSERT_EQ(cmsPipelineOutputChannels(theirs), lut.outputs) << what;
  const Pipeline ours{lut.stages, lut.inputs, lut.outputs};
  std::array<float, 16> in{}, a{}, b{};
  double worst = 0.0;
  for (int i = 0; i < 200; ++i) {
    for (std::uint32_t c = 0; c < lut.inputs; ++c) {
      in[c] = static_cast<float>(((i * (c * 7 + 3)) % 41) / 40.0);
    }
    ours.eval(in, a);
    cmsPipelineEvalFloat(in.data(), b.data(), theirs);
    for (std::uint32_t c = 0; c < lut.outputs; ++c) {
      worst = std::max(worst, static_cast<double>(std::fabs(a[c] - b[c])));
    }
  }
  EXPECT_LT(worst, 4.0 / 65535.0) << what;
}

TEST(RealProfiles, ParseMatchesLcms) {
  int compared = 0;
  for (const std::string& name : kProfiles) {
    const std::string path = kIccDir + name;
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(name);
    const auto bytes = read_file(path);
    auto p = Profile::parse(bytes);
    ASSERT_TRUE(p) << p.error().message();
    LcmsProfile theirs(bytes);
    ASSERT_TRUE(theirs.handle);
    cmsHPROFILE h = theirs.handle;
    ++compared;

    EXPECT_EQ(p->color_space.signature(), static_cast<std::uint32_t>(cmsGetColorSpace(h)));
    EXPECT_EQ(p->profile_class.signature(), static_cast<std::uint32_t>(cmsGetDeviceClass(h)));
    EXPECT_EQ(p->pcs == Pcs::Lab, cmsGetPCS(h) == cmsSigLabData);
    EXPECT_EQ(p->intent, cmsGetHeaderRenderingIntent(h));
    EXPECT_EQ(p->version[0], static_cast<std::uint8_t>(cmsGetEncodedICCversion(h) >> 24));
    EXPECT_EQ(p->bytes->size(), bytes.size());
    EXPECT_EQ(p->description, lcms_text(h, cmsInfoDescription));
    EXPECT_EQ(p->copyright, lcms_text(h, cmsInfoCopyright));

    if (cmsIsTag(h, cmsSigMediaWhitePointTag)) {
      expect_xyz(p->white_point,
                 static_cast<const cmsCIEXYZ*>(cmsReadTag(h, cmsSigMediaWhitePointTag)), "wtpt");
    }
    EXPECT_EQ(p->black_point.has_value(), cmsIsTag(h, cmsSigMediaBlackPointTag) != 0);
    if (p->black_point) {
      expect_xyz(*p->black_point,
                 static_cast<const cmsCIEXYZ*>(cmsReadTag(h, cmsSigMediaBlackPointTag)), "bkpt");
    }
    if (p->chad) {
      const auto* m = static_cast<const cmsFloat64Number*>(
          cmsReadTag(h, cmsSigChromaticAdaptationTag));
      ASSERT_NE(m, nullptr);
      for (int k = 0; k < 9; ++k) EXPECT_NEAR((*p->chad)[k], m[k], 1e-9) << "chad " << k;
    }
    EXPECT_EQ(p->colorants.has_value(), cmsIsTag(h, cmsSigRedColorantTag) != 0);
    if (p->colorants) {
      const cmsTagSignature sigs[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                       cmsSigBlueColorantTag};
      for (int c = 0; c < 3; ++c) {
        const auto* col = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, sigs[c]));
        ASSERT_NE(col, nullptr);
        const math::Mat3& m = *p->colorants;
        expect_xyz({m[c], m[3 + c], m[6 + c]}, col, "colorant " + std::to_string(c));
      }
    }

    std::vector<std::pair<const curve::Curve*, cmsTagSignature>> curves;
    if (p->rgb_trc) {
      curves = {{&(*p->rgb_trc)[0], cmsSigRedTRCTag},
                {&(*p->rgb_trc)[1], cmsSigGreenTRCTag},
                {&(*p->rgb_trc)[2], cmsSigBlueTRCTag}};
    }
    if (p->gray_trc) curves.push_back({&*p->gray_trc, cmsSigGrayTRCTag});
    for (const auto& [ours, tag] : curves) {
      const auto* theirs_curve = static_cast<const cmsToneCurve*>(cmsReadTag(h, tag));
      ASSERT_NE(theirs_curve, nullptr);
      for (int i = 0; i <= 64; ++i) {
        const float x = static_cast<float>(i) / 64.0f;
        // lcms2 quantises x to 16 bits before it interpolates a table, which
        // costs a few codes on steep curves.
        EXPECT_NEAR(ours->eval64(x), cmsEvalToneCurveFloat(theirs_curve, x), 8.0 / 65535) << x;
      }
    }

    const cmsTagSignature a2b[3] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag};
    const cmsTagSignature b2a[3] = {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(p->a2b[k].has_value(), cmsIsTag(h, a2b[k]) != 0);
      EXPECT_EQ(p->b2a[k].has_value(), cmsIsTag(h, b2a[k]) != 0);
      if (p->a2b[k]) {
        expect_lut_matches(*p->a2b[k], static_cast<const cmsPipeline*>(cmsReadTag(h, a2b[k])),
                           "A2B" + std::to_string(k));
      }
      if (p->b2a[k]) {
        expect_lut_matches(*p->b2a[k], static_cast<const cmsPipeline*>(cmsReadTag(h, b2a[k])),
                           "B2A" + std::to_string(k));
      }
    }
  }
  if (compared == 0) GTEST_SKIP() << "no profiles under " << kIccDir;
}

// lutAtoB and lutBtoA with every element (parametric and sampled curves,
// matrix with offsets, 8- and 16-bit CLUTs) against lcms2's reading.
TEST(HandBuiltProfiles, LutAbMatchesLcms) {
  using namespace icc_fixture;
  std::vector<double> clut_a(16 * 3), clut_b(8 * 4);
  for (std::size_t k = 0; k < clut_a.size(); ++k) clut_a[k] = static_cast<double>(k % 5) / 4.0;
  for (std::size_t k = 0; k < clut_b.size(); ++k) clut_b[k] = static_cast<double>(k % 7) / 6.0;
  const Bytes srgb = para(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045});
  const Bytes atob = lut_ab(
      "mAB ", 4, 3,
      {std::vector<Bytes>(3, para(0, {1.8})), std::vector<Bytes>(3, srgb),
       std::vector<Bytes>(4, curv({0, 20000, 65535})),
       ab_matrix({0.8, 0.1, 0.1, 0.05, 0.9, 0.05, 0.0, 0.2, 0.7, 0.01, -0.02, 0.03}),
       ab_clut({2, 2, 2, 2}, 3, 1, clut_a)});
  const Bytes btoa = lut_ab(
      "mBA ", 3, 4,
      {std::vector<Bytes>(3, curv({})), std::vector<Bytes>(3, para(2, {2.2, 1.0, 0.0, 0.1})),
       std::vector<Bytes>(4, curv({0x0180})),
       ab_matrix({1.1, -0.1, 0.0, 0.0, 1.0, 0.0, 0.05, 0.0, 0.95, 0.0, 0.0, 0.0}),
       ab_clut({2, 2, 2}, 4, 2, clut_b)});
  ProfileLayout layout;
  layout.device_class = "prtr";
  layout.color_space = "CMYK";
  layout.pcs = "Lab ";
  layout.tags = {{"A2B0", atob}, {"B2A0", btoa}};
  const Bytes bytes = build(layout);
  auto p = Profile::parse(bytes);
  ASSERT_TRUE(p) << p.error().message();
  LcmsProfile theirs(bytes);
  ASSERT_TRUE(theirs.handle);
  expect_lut_matches(*p->a2b[0],
                     static_cast<const cmsPipeline*>(cmsReadTag(theirs.handle, cmsSigAToB0Tag)),
                     "A2B0");
  expect_lut_matches(*p->b2a[0],
                     static_cast<const cmsPipeline*>(cmsReadTag(theirs.handle, cmsSigBToA0Tag)),
                     "B2A0");
}

// colord's named-colour profiles carry a BToA0 whose M curves (3 of them,
// for 3 inputs) run into the matrix data: the parser refuses the profile.
TEST(RealProfiles, NamedColorProfilesWithBrokenMCurvesAreRefused) {
  for (const char* name : {"colord/Crayons.icc", "colord/x11-colors.icc"}) {
    const std::string path = std::string(kIccDir) + name;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path;
    auto p = Profile::parse(read_file(path));
    ASSERT_FALSE(p) << name;
    EXPECT_EQ(p.error().message(), "unsupported ICC feature: curve type \"\\0\\u{1}\\0\\0\"");
  }
}

TEST(RealProfiles, EveryInstalledProfileParsesOrFailsCleanly) {
  if (!std::filesystem::exists(kIccDir)) GTEST_SKIP() << kIccDir;
  const std::vector<std::string> refused = {"Crayons.icc", "x11-colors.icc"};
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kIccDir)) {
    if (!entry.is_regular_file()) continue;
    const auto bytes = read_file(entry.path().string());
    auto p = Profile::parse(bytes);
    const bool icc =
        bytes.size() >= 40 && std::string(bytes.begin() + 36, bytes.begin() + 40) == "acsp";
    const bool known_bad = std::find(refused.begin(), refused.end(),
                                     entry.path().filename().string()) != refused.end();
    EXPECT_EQ(p.has_value(), icc && !known_bad)
        << entry.path() << (p ? "" : ": " + p.error().message());
    if (!icc) {
      ASSERT_FALSE(p);
      EXPECT_EQ(p.error().kind(), bytes.size() < 132 ? CmsError::Truncated : CmsError::NotIcc);
    }
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace marblewick_cms::profile
