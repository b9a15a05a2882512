// Linking two profiles (class check, connection-space step, absolute
// colorimetric white scaling, black-point compensation) and black-point
// detection, on profiles built in memory and, against lcms2, on installed
// profiles and on profiles lcms2 itself writes.

#include "libs/cms/transform/link.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "libs/cms/tests/memory_profiles.hpp"
#include "libs/testing/lcms/lcms.hpp"

namespace marblewick_cms::transform {
namespace {

using LcmsProfile = marblewick_testing::lcms::Profile;

using namespace memory_profiles;
using pipeline::Stage;
using Kind = Stage::Kind;

// The stages between the source's and the destination's own.
std::vector<Stage> middle(const std::vector<Stage>& linked, const Profile& src, const Profile& dst,
                          Intent intent) {
  const std::size_t head = src.device_to_pcs(intent)->stages.size();
  const std::size_t tail = dst.pcs_to_device(intent)->stages.size();
  EXPECT_GE(linked.size(), head + tail);
  return {linked.begin() + static_cast<std::ptrdiff_t>(head),
          linked.end() - static_cast<std::ptrdiff_t>(tail)};
}

Profile with_class(Profile p, ProfileClass c) {
  p.profile_class = c;
  return p;
}

Profile lab_with_lookups(ProfileClass c, std::uint32_t a2b_out, std::uint32_t b2a_in) {
  Profile p = identity_space(ColorSpace::Lab, Pcs::Lab);
  p.profile_class = c;
  p.a2b[0] = marked_lut(10.0, 3, a2b_out);
  p.b2a[0] = marked_lut(20.0, b2a_in, 3);
  return p;
}

// A source or destination whose media white counts as measured.
Profile printer_white(math::Xyz white, Pcs pcs = Pcs::Xyz) {
  Profile p = pcs == Pcs::Lab ? gray(Pcs::Lab) : rgb_matrix();
  p.profile_class = ProfileClass::Output;
  p.white_point = white;
  return p;
}

// ---- Class check --------------------------------------------------------

TEST(LinkStages, RefusesLinksAbstractAndNamedColourUnlessPlainLab) {
  const Profile rgb = rgb_matrix();
  const struct {
    const char* name;
    Profile profile;
    const char* refused;  // class name in the message, or null when accepted
  } cases[] = {
      {"device link", with_class(rgb_matrix(), ProfileClass::DeviceLink), "DeviceLink"},
      {"abstract rgb", with_class(rgb_matrix(), ProfileClass::Abstract), "Abstract"},
      {"named colour", with_class(rgb_matrix(), ProfileClass::NamedColor), "NamedColor"},
      {"abstract lab 3-3", lab_with_lookups(ProfileClass::Abstract, 3, 3), nullptr},
      {"link lab 3-3", lab_with_lookups(ProfileClass::DeviceLink, 3, 3), nullptr},
      {"abstract lab a2b 3-4", lab_with_lookups(ProfileClass::Abstract, 4, 3), "Abstract"},
      {"named lab b2a 4-3", lab_with_lookups(ProfileClass::NamedColor, 3, 4), "NamedColor"},
      {"unknown class", with_class(rgb_matrix(), ProfileClass::unknown(0x61626364)), nullptr},
      {"colour space class", with_class(rgb_matrix(), ProfileClass::ColorSpace), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool as_source : {true, false}) {
      const auto linked = as_source ? link_stages(c.profile, rgb, Intent::Perceptual, false)
                                    : link_stages(rgb, c.profile, Intent::Perceptual, false);
      if (!c.refused) {
        EXPECT_TRUE(linked) << linked.error().message();
        continue;
      }
      ASSERT_FALSE(linked);
      EXPECT_EQ(linked.error().kind(), CmsError::Unsupported);
      EXPECT_EQ(linked.error().message(),
                std::string("unsupported ICC feature: ") + c.refused +
                    " profiles cannot be used as a source or destination");
    }
  }
}

TEST(LinkStages, SourceIsCheckedFirstThenDirectionsInOrder) {
  const Profile link = with_class(rgb_matrix(), ProfileClass::DeviceLink);
  const Profile named = with_class(rgb_matrix(), ProfileClass::NamedColor);
  EXPECT_EQ(link_stages(link, named, Intent::Perceptual, false).error().detail(),
            "DeviceLink profiles cannot be used as a source or destination");
  // A refused class wins over a broken direction of the other profile.
  const Profile cmyk_bare = identity_space(ColorSpace::Cmyk, Pcs::Lab);
  EXPECT_EQ(link_stages(cmyk_bare, named, Intent::Perceptual, false).error().detail(),
            "NamedColor profiles cannot be used as a source or destination");
  // Direction errors pass unchanged, the source's first.
  Profile singular = rgb_matrix();
  singular.colorants = math::Mat3{};
  EXPECT_EQ(link_stages(cmyk_bare, singular, Intent::Perceptual, false).error(),
            CmsError::unsupported("Cmyk profile without AToB tags"));
  EXPECT_EQ(link_stages(rgb_matrix(), singular, Intent::Perceptual, false).error(),
            CmsError::invalid("singular colorant matrix"));
  // Singular colorants still work as a source.
  EXPECT_TRUE(link_stages(singular, rgb_matrix(), Intent::Perceptual, false));
}

// ---- Plain connection ---------------------------------------------------

TEST(LinkStages, PlainConnectionConvertsBetweenConnectionSpaces) {
  const Profile xyz = rgb_matrix();            // XYZ both ways
  const Profile lab = gray(Pcs::Lab);          // Lab both ways
  const struct {
    const char* name;
    const Profile& src;
    const Profile& dst;
    std::vector<Kind> between;
  } cases[] = {
      {"xyz to xyz", xyz, xyz, {}},
      {"lab to lab", lab, lab, {}},
      {"lab to xyz", lab, xyz, {Kind::LabToXyz}},
      {"xyz to lab", xyz, lab, {Kind::XyzToLab}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) {
      const Intent intent = static_cast<Intent::Value>(i);
      for (const bool bpc : {false, true}) {
        const auto linked = link_stages(c.src, c.dst, intent, bpc);
        ASSERT_TRUE(linked) << linked.error().message();
        EXPECT_EQ(kinds(middle(*linked, c.src, c.dst, intent)), c.between);
        // Source stages first, destination stages last, unchanged.
        const auto head = c.src.device_to_pcs(intent)->stages;
        const auto tail = c.dst.pcs_to_device(intent)->stages;
        EXPECT_TRUE(std::equal(head.begin(), head.end(), linked->begin()));
        EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), linked->rbegin()));
      }
    }
  }
}

// ---- Absolute colorimetric ----------------------------------------------

TEST(LinkStages, AbsoluteScalesByTheRatioOfMediaWhites) {
  const Profile d50 = printer_white(math::kD50);
  const Profile d65 = printer_white({0.9505, 1.0, 1.089});
  const auto linked = link_stages(d50, d65, Intent::AbsoluteColorimetric, false);
  ASSERT_TRUE(linked);
  const auto between = middle(*linked, d50, d65, Intent::AbsoluteColorimetric);
  ASSERT_EQ(between.size(), 1u);
  const auto* m = between[0].get_if<Stage::Matrix>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->rows, 3u);
  EXPECT_EQ(m->cols, 3u);
  EXPECT_EQ(m->coefficients, (std::vector<double>{0.9642 / 0.9505, 0, 0, 0, 1.0, 0, 0, 0,
                                                  0.8249 / 1.089}));
  EXPECT_NEAR(m->coefficients[0], 1.0144, 1e-4);
  EXPECT_NEAR(m->coefficients[8], 0.7575, 1e-4);
  EXPECT_EQ(m->offsets, (std::vector<double>{0, 0, 0}));

  // Equal whites (within 1e-6 of ratio 1): nothing between the halves.
  const Profile near = printer_white({0.9642 * (1 + 5e-7), 1.0, 0.8249});
  const auto same = link_stages(d50, near, Intent::AbsoluteColorimetric, false);
  EXPECT_TRUE(middle(*same, d50, near, Intent::AbsoluteColorimetric).empty());
}

TEST(LinkStages, AbsoluteWrapsTheScalingInLabConversions) {
  const Profile lab50 = printer_white(math::kD50, Pcs::Lab);
  const Profile lab65 = printer_white({0.9505, 1.0, 1.089}, Pcs::Lab);
  const Profile xyz65 = printer_white({0.9505, 1.0, 1.089});
  const struct {
    const char* name;
    const Profile& src;
    const Profile& dst;
    std::vector<Kind> between;
  } cases[] = {
      {"lab to lab", lab50, lab65, {Kind::LabToXyz, Kind::Matrix, Kind::XyzToLab}},
      {"lab to xyz", lab50, xyz65, {Kind::LabToXyz, Kind::Matrix}},
      {"xyz to lab", xyz65, lab50, {Kind::Matrix, Kind::XyzToLab}},
      {"same white, lab to xyz", lab65, xyz65, {Kind::LabToXyz}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto linked = link_stages(c.src, c.dst, Intent::AbsoluteColorimetric, true);
    ASSERT_TRUE(linked);
    EXPECT_EQ(kinds(middle(*linked, c.src, c.dst, Intent::AbsoluteColorimetric)), c.between);
  }
}

TEST(LinkStages, VersionTwoDisplaysCountAsD50) {
  Profile display = rgb_matrix();
  display.white_point = {0.9505, 1.0, 1.089};
  const Profile d50 = printer_white(math::kD50);

  display.version = {2, 0x10};
  auto linked = link_stages(display, d50, Intent::AbsoluteColorimetric, false);
  ASSERT_TRUE(linked);
  EXPECT_TRUE(middle(*linked, display, d50, Intent::AbsoluteColorimetric).empty());

  display.version = {4, 0x30};
  linked = link_stages(display, d50, Intent::AbsoluteColorimetric, false);
  ASSERT_TRUE(linked);
  EXPECT_EQ(kinds(middle(*linked, display, d50, Intent::AbsoluteColorimetric)),
            std::vector<Kind>{Kind::Matrix});

  // A version 2 display with an unusable white is never asked for it.
  display.version = {2, 0x10};
  display.white_point = {0.0, 0.0, 0.0};
  EXPECT_TRUE(link_stages(d50, display, Intent::AbsoluteColorimetric, false));
}

TEST(LinkStages, AbsoluteNeedsPositiveFiniteWhites) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    math::Xyz source, destination;
    const char* message;
  } cases[] = {
      {math::kD50,
       {0.0, 1.0, 0.8249},
       "invalid ICC profile: absolute colorimetric needs a positive media white point "
       "(source [0.9642, 1.0, 0.8249], destination [0.0, 1.0, 0.8249])"},
      {{0.95, -1.0, 1.0},
       math::kD50,
       "invalid ICC profile: absolute colorimetric needs a positive media white point "
       "(source [0.95, -1.0, 1.0], destination [0.9642, 1.0, 0.8249])"},
      {{nan, 1.0, 1.0},
       {1.0, inf, 2.0},
       "invalid ICC profile: absolute colorimetric needs a positive media white point "
       "(source [NaN, 1.0, 1.0], destination [1.0, inf, 2.0])"},
  };
  for (const auto& c : cases) {
    const auto linked =
        link_stages(printer_white(c.source), printer_white(c.destination),
                    Intent::AbsoluteColorimetric, false);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().kind(), CmsError::Invalid);
    EXPECT_EQ(linked.error().message(), c.message);
  }
  // Other intents never look at the white.
  EXPECT_TRUE(link_stages(printer_white({0, 0, 0}), printer_white(math::kD50),
                          Intent::RelativeColorimetric, true));
}

// ---- Black-point compensation -------------------------------------------

TEST(LinkStages, BlackPointCompensationScalesAboutTheWhite) {
  // A version 4 lookup profile under perceptual has the reference black.
  Profile lut_rgb = rgb_matrix();
  lut_rgb.a2b[0] = clut_lut(linear_clut(3, 3, [](std::span<const float> in, std::span<float> out) {
    for (int c = 0; c < 3; ++c) out[c] = in[c] * 0.5f;
  }));
  const Profile dst = rgb_matrix();
  ASSERT_EQ(black_point(lut_rgb, Intent::Perceptual).value(), 0.0034731);
  ASSERT_EQ(black_point(dst, Intent::Perceptual).value(), 0.0);

  const auto linked = link_stages(lut_rgb, dst, Intent::Perceptual, true);
  ASSERT_TRUE(linked);
  const auto between = middle(*linked, lut_rgb, dst, Intent::Perceptual);
  ASSERT_EQ(between.size(), 1u);
  const auto* m = between[0].get_if<Stage::Matrix>();
  ASSERT_NE(m, nullptr);
  const double s = 1.0 / (1.0 - 0.0034731);
  const math::Xyz& w = math::kD50;
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(m->coefficients[4 * c], s, 1e-15);
    EXPECT_NEAR(m->offsets[c], (1.0 - s) * w[c], 1e-15);
  }
  EXPECT_EQ(m->coefficients[1], 0.0);
  // White stays, the source black goes to zero.
  const Pipeline scale{between, 3, 3};
  std::array<float, 3> out{};
  scale.eval(std::array<float, 3>{0.9642f, 1.0f, 0.8249f}, out);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], w[c], 1e-6);
  const float b = 0.0034731f;
  scale.eval(std::array<float, 3>{b * 0.9642f, b, b * 0.8249f}, out);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], 0.0, 1e-7);

  // Off, or under absolute colorimetric: no scaling.
  const auto off = link_stages(lut_rgb, dst, Intent::Perceptual, false);
  EXPECT_TRUE(middle(*off, lut_rgb, dst, Intent::Perceptual).empty());
  Profile absolute_src = lut_rgb;
  absolute_src.a2b[1] = absolute_src.a2b[0];
  const auto abs = link_stages(absolute_src, dst, Intent::AbsoluteColorimetric, true);
  EXPECT_TRUE(middle(*abs, absolute_src, dst, Intent::AbsoluteColorimetric).empty());
}

TEST(LinkStages, BlackPointCompensationBetweenEqualBlacksAddsNothing) {
  const Profile a = rgb_matrix(Curve::gamma(2.2));
  const Profile b = rgb_matrix(Curve::gamma(1.8));
  const auto linked = link_stages(a, b, Intent::RelativeColorimetric, true);
  ASSERT_TRUE(linked);
  EXPECT_EQ(*linked, *link_stages(a, b, Intent::RelativeColorimetric, false));
}

TEST(LinkStages, BlackPointCompensationInLabTakesSourceBlackToDestinationBlack) {
  // Grey curves lifting black to L 20 and L 10: scale between their Ys.
  const Profile src = gray(Pcs::Lab, Curve::table({0.2f, 1.0f}));
  const Profile dst = gray(Pcs::Lab, Curve::table({0.1f, 1.0f}));
  const double bs = black_point(src, Intent::RelativeColorimetric).value();
  const double bd = black_point(dst, Intent::RelativeColorimetric).value();
  const auto linked = link_stages(src, dst, Intent::RelativeColorimetric, true);
  ASSERT_TRUE(linked);
  const auto between = middle(*linked, src, dst, Intent::RelativeColorimetric);
  EXPECT_EQ(kinds(between), (std::vector<Kind>{Kind::LabToXyz, Kind::Matrix, Kind::XyzToLab}));
  const auto* m = between[1].get_if<Stage::Matrix>();
  for (int c = 0; c < 3; ++c) {
    const double w = math::kD50[c];
    EXPECT_EQ(m->coefficients[4 * c], (w - bd * w) / (w - bs * w));
    EXPECT_EQ(m->offsets[c], (1.0 - m->coefficients[4 * c]) * w);
  }
  // The whole link takes device black to device black.
  const Pipeline whole{*linked, 1, 1};
  std::array<float, 1> out{};
  whole.eval(std::array<float, 1>{0.0f}, out);
  EXPECT_NEAR(out[0], 0.0f, 1e-4);
  whole.eval(std::array<float, 1>{1.0f}, out);
  EXPECT_NEAR(out[0], 1.0f, 1e-4);
}

// ---- Black-point detection ----------------------------------------------

TEST(BlackPoint, IdentitySpacesAndVersionFourLookupsHaveFixedBlacks) {
  for (int i = 0; i < 4; ++i) {
    const Intent intent = static_cast<Intent::Value>(i);
    EXPECT_EQ(black_point(identity_space(ColorSpace::Xyz, Pcs::Xyz), intent).value(), 0.0);
    EXPECT_EQ(black_point(identity_space(ColorSpace::Lab, Pcs::Lab), intent).value(), 0.0);
  }
  // Version 4 with a lookup: the reference medium under perceptual and
  // saturation only.
  const Profile v4 = cmyk_lut({0.9f, 0.8f, 0.7f, 1.0f}, 0.2f, 4);
  EXPECT_EQ(black_point(v4, Intent::Perceptual).value(), 0.0034731);
  EXPECT_EQ(black_point(v4, Intent::Saturation).value(), 0.0034731);
  EXPECT_NE(black_point(v4, Intent::RelativeColorimetric).value(), 0.0034731);
  // Version 2 computes it under every intent.
  const Profile v2 = cmyk_lut({0.9f, 0.8f, 0.7f, 1.0f}, 0.2f, 2);
  EXPECT_NE(black_point(v2, Intent::Perceptual).value(), 0.0034731);
}

// Y of an L value, the CIE way.
double y_of_l(double l) {
  const double f = (l + 16.0) / 116.0;
  return f * f * f > 0.008856451679035631 ? f * f * f : (116.0 * f - 16.0) / 903.2962962962963;
}

TEST(BlackPoint, LookupProfilesSeparateLabBlack) {
  // B2A takes Lab black to (0.9, 0.8, 0.7, 1.0): 3.4 of ink, encoded L
  // 1 - 0.2 * 3.4 = 0.32.
  const Profile p = cmyk_lut({0.9f, 0.8f, 0.7f, 1.0f});
  const double expected = y_of_l(100.0 * (1.0 - 0.2 * 3.4));
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(black_point(p, static_cast<Intent::Value>(i)).value(), expected, 2e-6) << i;
  }

  // Perceptual and absolute separate with the relative table, saturation
  // with its own; the forward table is the intent's.
  Profile q = p;
  q.b2a[0] = cmyk_lut({0.0f, 0.0f, 0.0f, 0.0f}).b2a[0];
  q.b2a[2] = cmyk_lut({0.5f, 0.5f, 0.5f, 0.5f}).b2a[2];
  EXPECT_NEAR(black_point(q, Intent::Perceptual).value(), expected, 2e-6);
  EXPECT_NEAR(black_point(q, Intent::AbsoluteColorimetric).value(), expected, 2e-6);
  EXPECT_NEAR(black_point(q, Intent::Saturation).value(), y_of_l(100.0 * (1.0 - 0.2 * 2.0)),
              2e-6);

  // Without any B2A: full ink.
  Profile r = p;
  r.b2a = {};
  EXPECT_NEAR(black_point(r, Intent::RelativeColorimetric).value(),
              y_of_l(100.0 * (1.0 - 0.2 * 4.0)), 2e-6);
}

TEST(BlackPoint, XyzLookupProfilesSeparateThroughLabToXyz) {
  // XYZ connection: B2A sees EncodeXyz(LabToXyz(0, 0, 0)) = 0, the A2B
  // output's second channel is Y / 1.999969482421875.
  Profile p = identity_space(ColorSpace::Cmyk, Pcs::Xyz);
  p.version = {2, 0};
  p.a2b[1] = clut_lut(linear_clut(4, 3, [](std::span<const float> in, std::span<float> out) {
    out[0] = out[2] = 0.0f;
    out[1] = 0.1f * in[3];
  }));
  p.b2a[1] = clut_lut(linear_clut(3, 4, [](std::span<const float> in, std::span<float> out) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = in[1] == 0.0f ? 0.5f : 0.0f;
  }));
  EXPECT_NEAR(black_point(p, Intent::RelativeColorimetric).value(),
              0.1 * 0.5 * 1.999969482421875, 1e-6);
}

TEST(BlackPoint, MatrixRgbAndGrayUseZeroDeviceValues) {
  // An RGB profile with lookups still starts from device zero, not from its
  // separation of Lab black.
  Profile rgb = rgb_matrix(Curve::table({0.05f, 1.0f}));
  rgb.version = {2, 0x10};
  rgb.b2a[1] = clut_lut(linear_clut(3, 3, [](std::span<const float>, std::span<float> out) {
    out[0] = out[1] = out[2] = 1.0f;
  }));
  rgb.a2b[1] = clut_lut(linear_clut(3, 3, [](std::span<const float> in, std::span<float> out) {
    out[0] = out[2] = 0.0f;
    out[1] = 0.01f + 0.2f * in[0];
  }));
  EXPECT_NEAR(black_point(rgb, Intent::RelativeColorimetric).value(), 0.01 * 1.999969482421875,
              1e-6);
  // Matrix/TRC: Y of the curves at 0 through the colorants' Y row.
  EXPECT_NEAR(black_point(rgb, Intent::Perceptual).value(), 0.05, 1e-6);

  const struct {
    float lift;  // grey curve at 0, in L / 100
    double y;
  } grays[] = {
      {0.10f, y_of_l(10.0)},  // cube segment
      {0.05f, 5.0 / 903.2962962962963},  // linear segment
      {0.0f, 0.0},
  };
  for (const auto& g : grays) {
    EXPECT_NEAR(black_point(gray(Pcs::Lab, Curve::table({g.lift, 1.0f})), Intent::Perceptual)
                    .value(),
                g.y, 1e-7)
        << g.lift;
  }
  EXPECT_NEAR(y_of_l(10.0), 0.011260, 1e-6);
}

TEST(BlackPoint, ClampedToZeroToHalf) {
  const struct {
    Curve trc;
    double y;
  } cases[] = {
      {Curve::table({0.8f, 1.0f}), 0.5},
      {Curve::table({-0.1f, 1.0f}), 0.0},
      {Curve::table({0.6f, 1.0f}), 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(black_point(gray(Pcs::Xyz, c.trc), Intent::RelativeColorimetric).value(), c.y);
    EXPECT_EQ(black_point(rgb_matrix(c.trc), Intent::RelativeColorimetric).value(), c.y);
  }
  // A curve that yields NaN gives no black rather than a NaN scaling.
  Profile broken = rgb_matrix(Curve::table({std::nanf(""), 1.0f}));
  EXPECT_EQ(black_point(broken, Intent::RelativeColorimetric).value(), 0.0);
}

TEST(BlackPoint, FailsOnlyWithTheForwardDirection) {
  Profile only_b2a = identity_space(ColorSpace::Cmyk, Pcs::Lab);
  only_b2a.b2a[0] = cmyk_lut({1, 1, 1, 1}).b2a[0];
  EXPECT_EQ(black_point(only_b2a, Intent::RelativeColorimetric).error(),
            CmsError::unsupported("Cmyk profile without AToB tags"));
  // ... also under version 4 perceptual, whose fixed black needs a lookup.
  only_b2a.version = {4, 0};
  EXPECT_FALSE(black_point(only_b2a, Intent::Perceptual));
  Profile gray_no_trc = gray(Pcs::Xyz);
  gray_no_trc.gray_trc.reset();
  EXPECT_EQ(black_point(gray_no_trc, Intent::Perceptual).error(),
            CmsError::unsupported("gray profile without kTRC"));
  // A lost link under black-point compensation reports it.
  EXPECT_FALSE(link_stages(rgb_matrix(), gray_no_trc, Intent::Perceptual, true));
}

// ---- Against lcms2 ------------------------------------------------------

// lcms2 finds its black through a transform to Lab and back; the two agree
// to about 1e-7 in Y on these profiles (1e-5 is about 0.01 in L near black).
constexpr double kBlackTolerance = 1e-5;

TEST(BlackPointVsLcms, InstalledProfiles) {
  const char* dir = "/usr/share/color/icc";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << dir;
  int compared = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || !(path.ends_with(".icc") || path.ends_with(".ICM"))) continue;
    const auto bytes = read_file(path);
    const auto ours = Profile::parse(bytes);
    if (!ours) continue;  // the parser's own tests cover refusals
    LcmsProfile theirs(bytes);
    ASSERT_TRUE(theirs.handle) << path;
    for (int i = 0; i < 3; ++i) {
      cmsCIEXYZ bp{};
      if (!cmsDetectBlackPoint(&bp, theirs.handle, static_cast<cmsUInt32Number>(i), 0)) continue;
      const auto y = black_point(*ours, static_cast<Intent::Value>(i));
      ASSERT_TRUE(y) << path << ": " << y.error().message();
      EXPECT_NEAR(*y, bp.Y, kBlackTolerance) << path << " intent " << i;
      ++compared;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no profile lcms2 could measure";
}

// Matrix/TRC and grey profiles with a lifted black, written by lcms2.
TEST(BlackPointVsLcms, LiftedBlacks) {
  std::vector<cmsUInt16Number> samples(256);
  for (int k = 0; k < 256; ++k) {
    const double v = 0.03 + 0.97 * std::pow(k / 255.0, 2.2);
    samples[k] = static_cast<cmsUInt16Number>(std::lround(v * 65535.0));
  }
  cmsToneCurve* lifted = cmsBuildTabulatedToneCurve16(nullptr, 256, samples.data());
  ASSERT_NE(lifted, nullptr);
  cmsToneCurve* rgb_curves[3] = {lifted, lifted, lifted};
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  const LcmsProfile rgb(cmsCreateRGBProfile(&d65, &primaries, rgb_curves));
  const LcmsProfile grey(cmsCreateGrayProfile(cmsD50_xyY(), lifted));
  cmsFreeToneCurve(lifted);
  ASSERT_TRUE(rgb.handle && grey.handle);

  for (const LcmsProfile* theirs : {&rgb, &grey}) {
    const auto ours = Profile::parse(theirs->bytes());
    ASSERT_TRUE(ours) << ours.error().message();
    for (int i = 0; i < 3; ++i) {
      cmsCIEXYZ bp{};
      ASSERT_TRUE(cmsDetectBlackPoint(&bp, theirs->handle, static_cast<cmsUInt32Number>(i), 0));
      const auto y = black_point(*ours, static_cast<Intent::Value>(i));
      ASSERT_TRUE(y) << y.error().message();
      EXPECT_NEAR(*y, bp.Y, kBlackTolerance) << "intent " << i;
      EXPECT_GT(*y, 0.002);  // the lift is really seen
    }
  }
}

// A matrix/TRC RGB profile written by lcms2 whose curves lift black to 3%.
std::vector<std::uint8_t> lifted_rgb_bytes() {
  std::vector<cmsUInt16Number> samples(256);
  for (int k = 0; k < 256; ++k) {
    samples[k] = static_cast<cmsUInt16Number>(
        std::lround((0.03 + 0.97 * std::pow(k / 255.0, 2.2)) * 65535.0));
  }
  cmsToneCurve* lifted = cmsBuildTabulatedToneCurve16(nullptr, 256, samples.data());
  cmsToneCurve* curves[3] = {lifted, lifted, lifted};
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  const LcmsProfile rgb(cmsCreateRGBProfile(&d65, &primaries, curves));
  cmsFreeToneCurve(lifted);
  return rgb.bytes();
}

// Our linked pipeline against lcms2's unoptimised float transform of the
// same profiles, on a 5 x 5 x 5 grid of RGB inputs; the worst difference in
// device units (0 ... 1, clipped) or, for a Lab destination, in L, a, b.
double worst_against_lcms(const std::vector<std::uint8_t>& src_bytes,
                          const std::vector<std::uint8_t>& dst_bytes, Intent intent, bool bpc) {
  const auto src = Profile::parse(src_bytes);
  const auto dst = Profile::parse(dst_bytes);
  EXPECT_TRUE(src && dst);
  if (!src || !dst) return 1e9;
  const auto linked = link_stages(*src, *dst, intent, bpc);
  EXPECT_TRUE(linked) << linked.error().message();
  if (!linked) return 1e9;
  const bool to_lab = dst->color_space == ColorSpace::Lab;
  const Pipeline ours{*linked, 3, 3};

  LcmsProfile a(src_bytes), b(dst_bytes);
  cmsHTRANSFORM t = cmsCreateTransform(
      a.handle, TYPE_RGB_FLT, b.handle, to_lab ? TYPE_Lab_DBL : TYPE_RGB_FLT, intent.number(),
      cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE | (bpc ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0));
  EXPECT_NE(t, nullptr);
  if (!t) return 1e9;
  double worst = 0.0;
  for (int n = 0; n < 125; ++n) {
    const std::array<float, 3> in{(n / 25) / 4.0f, (n / 5 % 5) / 4.0f, (n % 5) / 4.0f};
    std::array<float, 3> mine{};
    std::array<double, 3> theirs{};
    ours.eval(in, mine);
    if (to_lab) {
      cmsDoTransform(t, in.data(), theirs.data(), 1);
      // Our Lab device values are the version 4 encoding.
      const std::array<double, 3> lab{100.0 * mine[0], 255.0 * mine[1] - 128.0,
                                      255.0 * mine[2] - 128.0};
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(lab[c] - theirs[c]));
    } else {
      std::array<float, 3> out{};
      cmsDoTransform(t, in.data(), out.data(), 1);
      for (int c = 0; c < 3; ++c) {
        // Out of gamut, lcms2 and our inverse curves clip differently.
        const float m = std::clamp(mine[c], 0.0f, 1.0f);
        const float o = std::clamp(out[c], 0.0f, 1.0f);
        worst = std::max(worst, static_cast<double>(std::fabs(m - o)));
      }
    }
  }
  cmsDeleteTransform(t);
  return worst;
}

// Device units: a tenth of an 8-bit code (seen: below 1e-4). Lab: 0.01 in
// L, a or b (seen: below 0.003).
constexpr double kDeviceTolerance = 4e-4;
constexpr double kLabTolerance = 0.01;

TEST(LinkVsLcms, InstalledRgbProfiles) {
  const std::string a = "/usr/share/color/icc/sRGB.icc";
  const std::string b = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
  if (!std::filesystem::exists(a) || !std::filesystem::exists(b)) GTEST_SKIP();
  for (const Intent intent : {Intent::Perceptual, Intent::RelativeColorimetric}) {
    for (const bool bpc : {false, true}) {
      SCOPED_TRACE(testing::Message() << "intent " << int{intent.number()} << " bpc " << bpc);
      EXPECT_LT(worst_against_lcms(read_file(a), read_file(b), intent, bpc), kDeviceTolerance);
      EXPECT_LT(worst_against_lcms(read_file(b), read_file(a), intent, bpc), kDeviceTolerance);
    }
  }
}

TEST(LinkVsLcms, BlackPointCompensationFromALiftedBlack) {
  const auto lifted = lifted_rgb_bytes();
  const LcmsProfile lab4(cmsCreateLab4Profile(nullptr));
  const auto lab = lab4.bytes();
  const std::string srgb = "/usr/share/color/icc/sRGB.icc";
  for (const bool bpc : {false, true}) {
    SCOPED_TRACE(bpc);
    EXPECT_LT(worst_against_lcms(lifted, lab, Intent::RelativeColorimetric, bpc), kLabTolerance);
    if (std::filesystem::exists(srgb)) {
      EXPECT_LT(worst_against_lcms(lifted, read_file(srgb), Intent::RelativeColorimetric, bpc),
                kDeviceTolerance);
    }
  }
  // Compensation really moves the lifted black to L = 0.
  const auto src = Profile::parse(lifted);
  const auto dst = Profile::parse(lab);
  ASSERT_TRUE(src && dst);
  std::array<float, 3> off{}, on{};
  Pipeline{*link_stages(*src, *dst, Intent::RelativeColorimetric, false), 3, 3}.eval(
      std::array<float, 3>{0, 0, 0}, off);
  Pipeline{*link_stages(*src, *dst, Intent::RelativeColorimetric, true), 3, 3}.eval(
      std::array<float, 3>{0, 0, 0}, on);
  EXPECT_GT(off[0], 0.2f);  // L about 27
  EXPECT_NEAR(on[0], 0.0f, 1e-4f);
}

}  // namespace
}  // namespace marblewick_cms::transform
