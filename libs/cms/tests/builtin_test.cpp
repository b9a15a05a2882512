// The built-in profiles: ids and descriptions, colour space defaults, the
// constants of every built-in, their ICC images read back, CICP profiles,
// concurrent first use, and conversions through them compared with lcms2's
// own profiles and the system's installed ones (about one 8-bit code).

#include "libs/cms/builtin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <latch>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "libs/cms/builtin/build.hpp"
#include "libs/cms/pipeline.hpp"
#include "libs/cms/transform/link.hpp"
#include "libs/cms/write.hpp"
#include "libs/testing/lcms/lcms.hpp"

namespace marblewick_cms::builtin {
namespace {

using LcmsHandle = marblewick_testing::lcms::Profile;

using profile::ColorSpace;
using profile::LutKind;
using profile::Pcs;
using profile::Profile;
using profile::ProfileClass;

constexpr math::Xyz kD50q{0.964202880859375, 1.0, 0.8249053955078125};

// ---------------------------------------------------------------- ids

struct IdCase {
  std::string id;
  std::optional<Builtin> expected;
};

TEST(BuiltinFromId, AliasesIdsAndSpellings) {
  const std::vector<IdCase> cases = {
      // The colour commands' ids.
      {"srgb", Builtin::Srgb},
      {"display-p3", Builtin::DisplayP3},
      {"adobe-rgb-compat", Builtin::AdobeRgbCompat},
      {"prophoto-compat", Builtin::ProZovovCompat},
      {"linear-srgb", Builtin::LinearSrgb},
      {"aces-cg", Builtin::AcesCg},
      {"rec2020", Builtin::Rec2020},
      {"gray-gamma-2.2", Builtin::GrayGamma22},
      {"sgray", Builtin::SGray},
      {"dot-gain-20-compat", Builtin::DotGain20Compat},
      {"lab-d50", Builtin::LabD50},
      {"coated-cmyk", Builtin::CoatedCmyk},
      // Every key of the alias table.
      {"srgbiec61966", Builtin::Srgb},
      {"srgbiec6196621", Builtin::Srgb},
      {"p3", Builtin::DisplayP3},
      {"displayp3", Builtin::DisplayP3},
      {"clayrgb", Builtin::AdobeRgbCompat},
      {"adobergb", Builtin::AdobeRgbCompat},
      {"adobergb1998", Builtin::AdobeRgbCompat},
      {"adobergbcompat", Builtin::AdobeRgbCompat},
      {"romm", Builtin::ProZovovCompat},
      {"rommrgb", Builtin::ProZovovCompat},
      {"prophoto", Builtin::ProZovovCompat},
      {"prophotorgb", Builtin::ProZovovCompat},
      {"prophotocompat", Builtin::ProZovovCompat},
      {"linear", Builtin::LinearSrgb},
      {"linearsrgb", Builtin::LinearSrgb},
      {"srgblinear", Builtin::LinearSrgb},
      {"acescg", Builtin::AcesCg},
      {"bt2020", Builtin::Rec2020},
      {"gray", Builtin::GrayGamma22},
      {"gamma22", Builtin::GrayGamma22},
      {"graygamma22", Builtin::GrayGamma22},
      {"graysrgb", Builtin::SGray},
      {"dotgain", Builtin::DotGain20Compat},
      {"dotgain20", Builtin::DotGain20Compat},
      {"dotgain20compat", Builtin::DotGain20Compat},
      {"lab", Builtin::LabD50},
      {"labd50", Builtin::LabD50},
      {"cielab", Builtin::LabD50},
      {"cmyk", Builtin::CoatedCmyk},
      {"coatedcmyk", Builtin::CoatedCmyk},
      {"defaultcmyk", Builtin::CoatedCmyk},
      {"marblewickcoatedcmyk", Builtin::CoatedCmyk},
      {"zelvophotocoatedcmyk", Builtin::CoatedCmyk},
      // Case, spaces, punctuation and non-ASCII characters do not count.
      {"DISPLAY-P3", Builtin::DisplayP3},
      {"Display P3", Builtin::DisplayP3},
      {"Adobe RGB (1998)", Builtin::AdobeRgbCompat},
      {"sRGB IEC61966-2.1", Builtin::Srgb},
      {"  s_R_G_B  ", Builtin::Srgb},
      {"s\xC3\xA9RGB", Builtin::Srgb},
      {"Pro-Photo RGB", Builtin::ProZovovCompat},
      // Nothing to match.
      {"", std::nullopt},
      {"---", std::nullopt},
      {"rgb", std::nullopt},
      {"p3x", std::nullopt},
      {"srgb2", std::nullopt},
  };
  for (const IdCase& c : cases) {
    EXPECT_EQ(Builtin::from_id(c.id), c.expected) << '"' << c.id << '"';
  }
}

TEST(BuiltinFromId, DescriptionsAndLegacyForms) {
  const std::vector<IdCase> cases = {
      // Descriptions that no alias covers.
      {"ProZovov RGB-compatible (ROMM primaries, Zelvo Vurer)", Builtin::ProZovovCompat},
      {"RGB (1998)-compatible (Zelvo Vurer)", Builtin::AdobeRgbCompat},
      {"Linear sRGB (Zelvo Vurer)", Builtin::LinearSrgb},
      {"ACEScg (AP1, linear, Zelvo Vurer)", Builtin::AcesCg},
      {"Rec. ITU-R BT.2020 (Zelvo Vurer)", Builtin::Rec2020},
      {"Gray Gamma 2.2 (Zelvo Vurer)", Builtin::GrayGamma22},
      {"sGray (sRGB tone curve, Zelvo Vurer)", Builtin::SGray},
      {"Dot Gain 20%-compatible (gamma 1.732, Zelvo Vurer)", Builtin::DotGain20Compat},
      {"Lab D50 identity (Zelvo Vurer)", Builtin::LabD50},
      {"Zelvo Vurer Coated CMYK (synthetic, 300% TAC, medium GCR)", Builtin::CoatedCmyk},
      // ASCII case only, and the legacy name.
      {"ZELVO VURER COATED CMYK (SYNTHETIC, 300% TAC, MEDIUM GCR)", Builtin::CoatedCmyk},
      {"MarbleWick Coated CMYK (synthetic, 300% TAC, medium GCR)", Builtin::CoatedCmyk},
      {"marblewick coated cmyk (synthetic, 300% tac, medium gcr)", Builtin::CoatedCmyk},
      {"ProZovov RGB-compatible (ROMM primaries, MarbleWick)", Builtin::ProZovovCompat},
      {"Dot Gain 20%-compatible (gamma 1.732, MARBLEWICK)", Builtin::DotGain20Compat},
      // Exact length: a description with more after it, or with its spacing
      // changed, is not that description.
      {"Lab D50 identity (Zelvo Vurer)2", std::nullopt},
      {"Lab D50 identity (Zelvo Vurer) ", std::nullopt},
      {"Lab D50 identity  (Zelvo Vurer)", std::nullopt},
      {"Lab D50 identity (Marble Wick)", std::nullopt},
      // The linear grey profile is not a Builtin.
      {"Linear Gray (Zelvo Vurer)", std::nullopt},
  };
  for (const IdCase& c : cases) {
    EXPECT_EQ(Builtin::from_id(c.id), c.expected) << '"' << c.id << '"';
  }
}

TEST(BuiltinFromId, EveryDescriptionNamesItsBuiltin) {
  for (std::uint8_t n = 0; n < Builtin::kCount; ++n) {
    const Builtin b(static_cast<Builtin::Value>(n));
    EXPECT_EQ(Builtin::from_id(description(b)), b) << description(b);
  }
}

// ------------------------------------------------------------ defaults

TEST(BuiltinDefaults, PerColourSpace) {
  EXPECT_EQ(default_for(ColorSpace::Rgb), &Builtin::profile(Builtin::Srgb));
  EXPECT_EQ(default_for(ColorSpace::Gray), &Builtin::profile(Builtin::DotGain20Compat));
  EXPECT_EQ(default_for(ColorSpace::Lab), &Builtin::profile(Builtin::LabD50));
  // "gray" names gamma 2.2, but the grey default is Dot Gain 20%.
  EXPECT_NE(default_for(ColorSpace::Gray), &Builtin::profile(*Builtin::from_id("gray")));
  for (const ColorSpace space :
       {ColorSpace(ColorSpace::Xyz), ColorSpace(ColorSpace::Cmy), ColorSpace(ColorSpace::Hsv),
        ColorSpace(ColorSpace::YCbCr), ColorSpace::color(4), ColorSpace::unknown(0x41424344)}) {
    EXPECT_EQ(default_for(space), nullptr) << space.to_string();
  }
  // The coated CMYK default is checked with the CMYK built-in below.
}

// --------------------------------------------------------- constants

bool is_s15_multiple(double v) {
  const double scaled = v * 65536.0;
  return scaled == std::round(scaled);
}

Curve srgb_trc() {
  return Curve::parametric(
      3, {2.4, 0.9478672985781991, 0.05213270142180095, 0.07739938080495357, 0.04045, 0, 0});
}
Curve bt709_trc() {
  return Curve::parametric(3, {2.2222222222222223, 0.9099181073703367, 0.0900818926296633,
                               0.2222222222222222, 0.081, 0, 0});
}

void expect_shared_header(const Profile& p, std::string_view description) {
  EXPECT_EQ(p.intent, 0);
  EXPECT_EQ(p.version[0], 4);
  EXPECT_EQ(p.version[1], 0x30);
  EXPECT_EQ(p.description, description);
  EXPECT_EQ(p.copyright, std::string(kCopyright));
  EXPECT_EQ(p.white_point, kD50q);
  EXPECT_FALSE(p.black_point);
}

struct RgbCase {
  Builtin builtin;
  std::string description;
  Curve curve;
  bool has_chad;
};

const std::vector<RgbCase>& rgb_cases() {
  static const std::vector<RgbCase> cases = {
      {Builtin::Srgb, "sRGB IEC61966-2.1", srgb_trc(), true},
      {Builtin::DisplayP3, "Display P3", srgb_trc(), true},
      {Builtin::AdobeRgbCompat, "RGB (1998)-compatible (Zelvo Vurer)", Curve::gamma(2.19921875),
       true},
      {Builtin::ProZovovCompat, "ProZovov RGB-compatible (ROMM primaries, Zelvo Vurer)",
       Curve::gamma(1.8), false},
      {Builtin::LinearSrgb, "Linear sRGB (Zelvo Vurer)", Curve::gamma(1.0), true},
      {Builtin::AcesCg, "ACEScg (AP1, linear, Zelvo Vurer)", Curve::gamma(1.0), true},
      {Builtin::Rec2020, "Rec. ITU-R BT.2020 (Zelvo Vurer)", bt709_trc(), true},
  };
  return cases;
}

// Colorants on the s15Fixed16 grid whose rows land exactly on the quantised
// D50.
void expect_balanced_colorants(const math::Mat3& m, const std::string& what) {
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      EXPECT_TRUE(is_s15_multiple(m[3 * row + col])) << what << " " << row << "," << col;
    }
    EXPECT_EQ(m[3 * row] + m[3 * row + 1] + m[3 * row + 2], kD50q[row]) << what << " row " << row;
  }
}

TEST(BuiltinRgb, ConstantsOfEveryRgbBuiltin) {
  for (const RgbCase& c : rgb_cases()) {
    const Profile& p = Builtin::profile(c.builtin);
    SCOPED_TRACE(c.description);
    EXPECT_EQ(p.profile_class, ProfileClass::Display);
    EXPECT_EQ(p.color_space, ColorSpace::Rgb);
    EXPECT_EQ(p.pcs, Pcs::Xyz);
    expect_shared_header(p, c.description);
    ASSERT_TRUE(p.rgb_trc);
    for (const Curve& curve : *p.rgb_trc) EXPECT_EQ(curve, c.curve);
    EXPECT_FALSE(p.gray_trc);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(p.a2b[i] || p.b2a[i]);
    ASSERT_TRUE(p.colorants);
    expect_balanced_colorants(*p.colorants, c.description);
    EXPECT_EQ(p.chad.has_value(), c.has_chad);
    if (p.chad) {
      for (const double v : *p.chad) EXPECT_TRUE(is_s15_multiple(v));
    }
  }
}

// The residual goes to the largest entry, ties to the later column.
TEST(BuiltinRgb, BalanceMovesResidualToLargestEntry) {
  math::Mat3 m{0.25,  0.25, 0.25,    // all equal: column 2
               0.5,   -0.5, 0.125,   // |G| = |R|: column 1
               0.625, 0.25, 0.125};  // column 0, negative residual
  balance_colorants(m);
  EXPECT_EQ(m, (math::Mat3{0.25, 0.25, 0.464202880859375,  //
                           0.5, 0.375, 0.125,              //
                           0.4499053955078125, 0.25, 0.125}));
}

// Whites within 0.001 of D50 in X and Z (Y not looked at) are taken as D50:
// rows rescaled, no adaptation stored.
TEST(BuiltinRgb, WhitesNearD50AreNotAdapted) {
  struct Case {
    math::Xyz white;
    bool adapted;
  };
  const Case cases[] = {
      {{0.9642, 1.0, 0.8249}, false}, {{0.96509, 1.0, 0.82401}, false},
      {{0.9642, 1.5, 0.8249}, false}, {{0.9653, 1.0, 0.8249}, true},
      {{0.9642, 1.0, 0.8238}, true},  {kD65, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.white[0] << " " << c.white[1] << " " << c.white[2]);
    const Profile p = rgb("test", kBt709Primaries, c.white, Curve::gamma(1.0));
    EXPECT_EQ(p.chad.has_value(), c.adapted);
    expect_balanced_colorants(*p.colorants, "test");
  }
}

// ProZovov's white is D50 itself: rows rescaled, nothing adapted, and the
// red primary's Y is the ROMM value.
TEST(BuiltinRgb, RommPrimariesOnD50) {
  const Profile& p = Builtin::profile(Builtin::ProZovovCompat);
  EXPECT_FALSE(p.chad);
  const math::Mat3& m = *p.colorants;
  EXPECT_NEAR(m[0], 0.7977, 1e-4);
  EXPECT_NEAR(m[3], 0.2880, 1e-4);
  EXPECT_NEAR(m[5], 0.0000, 1e-4);
}

struct GrayCase {
  const Profile* profile;
  std::string description;
  Curve curve;
};

TEST(BuiltinGray, GreyProfilesAndLinearGray) {
  const std::vector<GrayCase> cases = {
      {&Builtin::profile(Builtin::GrayGamma22), "Gray Gamma 2.2 (Zelvo Vurer)", Curve::gamma(2.2)},
      {&Builtin::profile(Builtin::SGray), "sGray (sRGB tone curve, Zelvo Vurer)", srgb_trc()},
      {&Builtin::profile(Builtin::DotGain20Compat),
       "Dot Gain 20%-compatible (gamma 1.732, Zelvo Vurer)", Curve::gamma(1.732)},
      {&linear_gray(), "Linear Gray (Zelvo Vurer)", Curve::gamma(1.0)},
  };
  for (const GrayCase& c : cases) {
    SCOPED_TRACE(c.description);
    const Profile& p = *c.profile;
    EXPECT_EQ(p.profile_class, ProfileClass::Display);
    EXPECT_EQ(p.color_space, ColorSpace::Gray);
    EXPECT_EQ(p.pcs, Pcs::Xyz);
    expect_shared_header(p, c.description);
    ASSERT_TRUE(p.gray_trc);
    EXPECT_EQ(*p.gray_trc, c.curve);
    EXPECT_FALSE(p.colorants || p.chad || p.rgb_trc);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(p.a2b[i] || p.b2a[i]);
  }
  EXPECT_EQ(&linear_gray(), &linear_gray());
}

TEST(BuiltinLab, IdentityLookups) {
  const Profile& p = Builtin::profile(Builtin::LabD50);
  EXPECT_EQ(p.profile_class, ProfileClass::ColorSpace);
  EXPECT_EQ(p.color_space, ColorSpace::Lab);
  EXPECT_EQ(p.pcs, Pcs::Lab);
  expect_shared_header(p, "Lab D50 identity (Zelvo Vurer)");
  const pipeline::Stage identity(
      pipeline::Stage::Curves{{Curve::identity(), Curve::identity(), Curve::identity()}});
  for (const auto* lut : {&p.a2b[0], &p.b2a[0]}) {
    ASSERT_TRUE(*lut);
    EXPECT_EQ((*lut)->kind, LutKind::LutAB);
    EXPECT_EQ((*lut)->inputs, 3u);
    EXPECT_EQ((*lut)->outputs, 3u);
    ASSERT_EQ((*lut)->stages.size(), 1u);
    EXPECT_EQ((*lut)->stages[0], identity);
  }
  for (int i = 1; i < 3; ++i) EXPECT_FALSE(p.a2b[i] || p.b2a[i]);
  EXPECT_FALSE(p.colorants || p.chad || p.rgb_trc || p.gray_trc);
}

// -------------------------------------------------------- ICC images

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::string sig_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// A curve as it reads back: parameters at s15Fixed16 resolution.
Curve quantised(const Curve& c) {
  if (const auto* g = c.get_if<Curve::Gamma>()) return Curve::gamma(quantise_s15(g->g));
  if (const auto* p = c.get_if<Curve::Parametric>()) {
    curve::ParaParams params = p->params;
    for (double& v : params) v = quantise_s15(v);
    return Curve::parametric(p->function_type, params);
  }
  return c;
}

// Every profile made here carries its own encoding, which parses back to
// the same fields (curve parameters at file resolution) and encodes again to
// the same bytes.
void expect_reads_back(const Profile& p) {
  SCOPED_TRACE(p.description);
  ASSERT_TRUE(p.bytes);
  const std::vector<std::uint8_t>& bytes = *p.bytes;
  EXPECT_EQ(bytes, write::encode(p));
  EXPECT_EQ(p.to_bytes(), p.bytes);
  EXPECT_EQ(be32(bytes, 8), 0x04300000u);
  EXPECT_EQ(be32(bytes, 64), 0u);

  const auto parsed = Profile::parse(bytes);
  ASSERT_TRUE(parsed) << parsed.error().message();
  const Profile& r = *parsed;
  EXPECT_EQ(r.profile_class, p.profile_class);
  EXPECT_EQ(r.color_space, p.color_space);
  EXPECT_EQ(r.pcs, p.pcs);
  EXPECT_EQ(r.intent, p.intent);
  EXPECT_EQ(r.version, p.version);
  EXPECT_EQ(r.description, p.description);
  EXPECT_EQ(r.copyright, p.copyright);
  EXPECT_EQ(r.white_point, p.white_point);
  EXPECT_EQ(r.black_point, p.black_point);
  EXPECT_EQ(r.chad, p.chad);
  EXPECT_EQ(r.colorants, p.colorants);
  EXPECT_EQ(r.rgb_trc.has_value(), p.rgb_trc.has_value());
  if (r.rgb_trc && p.rgb_trc) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*r.rgb_trc)[i], quantised((*p.rgb_trc)[i]));
  }
  EXPECT_EQ(r.gray_trc.has_value(), p.gray_trc.has_value());
  if (r.gray_trc && p.gray_trc) {
    EXPECT_EQ(*r.gray_trc, quantised(*p.gray_trc));
  }
  EXPECT_EQ(r.a2b, p.a2b);
  EXPECT_EQ(r.b2a, p.b2a);
  EXPECT_EQ(write::encode(r), bytes);
}

TEST(BuiltinBytes, EveryBuiltinParsesBack) {
  for (std::uint8_t n = 0; n < Builtin::kCount; ++n) {
    if (n == Builtin::CoatedCmyk) continue;  // its tables read back at 16 bits: below
    expect_reads_back(Builtin::profile(static_cast<Builtin::Value>(n)));
  }
  expect_reads_back(linear_gray());
  expect_reads_back(*cicp_rgb(12, 5, false));
}

TEST(BuiltinBytes, SrgbTagLayout) {
  const std::vector<std::uint8_t>& b = *Builtin::profile(Builtin::Srgb).bytes;
  EXPECT_EQ(sig_at(b, 12), "mntr");
  EXPECT_EQ(sig_at(b, 16), "RGB ");
  EXPECT_EQ(sig_at(b, 20), "XYZ ");
  ASSERT_EQ(be32(b, 128), 10u);
  const char* const order[] = {"desc", "cprt", "wtpt", "chad", "rXYZ",
                               "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(sig_at(b, 132 + 12 * i), order[i]);
  // One "para" block serves the three curves.
  EXPECT_EQ(be32(b, 132 + 12 * 7 + 4), be32(b, 132 + 12 * 9 + 4));
  const std::size_t trc = be32(b, 132 + 12 * 7 + 4);
  EXPECT_EQ(sig_at(b, trc), "para");
  EXPECT_EQ(be32(b, 132 + 12 * 7 + 8), 32u);
}

// ---------------------------------------------------------------- CICP

TEST(BuiltinCicp, ShortcutsGiveCopiesOfBuiltins) {
  struct Case {
    std::uint16_t primaries, transfer;
    bool linear;
    Builtin expected;
  };
  const Case cases[] = {
      {1, 13, false, Builtin::Srgb},      {1, 1, true, Builtin::LinearSrgb},
      {1, 8, false, Builtin::LinearSrgb}, {9, 1, false, Builtin::Rec2020},
      {9, 6, false, Builtin::Rec2020},    {9, 14, false, Builtin::Rec2020},
      {9, 15, false, Builtin::Rec2020},   {12, 13, false, Builtin::DisplayP3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.primaries << "/" << c.transfer << "/" << c.linear);
    const std::optional<Profile> p = cicp_rgb(c.primaries, c.transfer, c.linear);
    ASSERT_TRUE(p);
    // A copy shares the built-in's image.
    EXPECT_EQ(p->bytes, Builtin::profile(c.expected).bytes);
    EXPECT_EQ(p->description, Builtin::profile(c.expected).description);
  }
}

TEST(BuiltinCicp, NewProfilesAndRefusals) {
  struct Case {
    std::uint16_t primaries, transfer;
    bool linear;
    std::optional<std::string> description;
    Builtin same_primaries;
    Curve curve;
  };
  const Case cases[] = {
      {1, 1, false, "BT.709 BT.709 curve (Zelvo Vurer)", Builtin::Srgb, bt709_trc()},
      {1, 4, false, "BT.709 gamma 2.2 (Zelvo Vurer)", Builtin::Srgb, Curve::gamma(2.2)},
      {9, 16, true, "Rec. ITU-R BT.2020 linear (Zelvo Vurer)", Builtin::Rec2020, Curve::gamma(1.0)},
      {9, 13, false, "Rec. ITU-R BT.2020 sRGB curve (Zelvo Vurer)", Builtin::Rec2020, srgb_trc()},
      {12, 5, false, "Display P3 gamma 2.8 (Zelvo Vurer)", Builtin::DisplayP3, Curve::gamma(2.8)},
      {12, 13, true, "Display P3 linear (Zelvo Vurer)", Builtin::DisplayP3, Curve::gamma(1.0)},
      {12, 4, false, "Display P3 gamma 2.2 (Zelvo Vurer)", Builtin::DisplayP3, Curve::gamma(2.2)},
      {9, 16, false, std::nullopt, Builtin::Rec2020, {}},
      {2, 13, false, std::nullopt, Builtin::Srgb, {}},
      {2, 13, true, std::nullopt, Builtin::Srgb, {}},
      {1, 2, false, std::nullopt, Builtin::Srgb, {}},
      {12, 18, false, std::nullopt, Builtin::DisplayP3, {}},
      {0, 8, false, std::nullopt, Builtin::Srgb, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.primaries << "/" << c.transfer << "/" << c.linear);
    const std::optional<Profile> p = cicp_rgb(c.primaries, c.transfer, c.linear);
    ASSERT_EQ(p.has_value(), c.description.has_value());
    if (!p) continue;
    EXPECT_EQ(p->description, *c.description);
    EXPECT_EQ(p->copyright, std::string(kCopyright));
    // Same primaries and D65 white as the built-in: the same colorants and
    // adaptation.
    const Profile& twin = Builtin::profile(c.same_primaries);
    EXPECT_EQ(p->colorants, twin.colorants);
    ASSERT_TRUE(p->chad);
    EXPECT_EQ(p->chad, twin.chad);
    ASSERT_TRUE(p->rgb_trc);
    for (const Curve& curve : *p->rgb_trc) EXPECT_EQ(curve, c.curve);
    ASSERT_TRUE(p->bytes);
    EXPECT_EQ(*p->bytes, write::encode(*p));
  }
  // Not cached: every call builds a fresh profile with an image of its own.
  const auto a = cicp_rgb(12, 5, false);
  const auto b = cicp_rgb(12, 5, false);
  EXPECT_NE(a->bytes, b->bytes);
  EXPECT_EQ(*a->bytes, *b->bytes);
}

// ---------------------------------------------------------- concurrency

TEST(BuiltinCells, ConcurrentFirstUseSeesOneProfile) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const Profile*> seen(kThreads, nullptr);
  std::vector<const Profile*> seen_gray(kThreads, nullptr);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        seen[i] = &Builtin::profile(Builtin::AcesCg);
        seen_gray[i] = &linear_gray();
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(seen_gray[i], seen_gray[0]);
  }
  EXPECT_EQ(seen[0], &Builtin::profile(Builtin::AcesCg));
  EXPECT_EQ(seen[0]->bytes, Builtin::profile(Builtin::AcesCg).bytes);
}

// ------------------------------------------- conversions against lcms2

using ProfileMaker = std::function<cmsHPROFILE()>;

cmsHPROFILE lcms_of(const Profile& p) {
  return cmsOpenProfileFromMem(p.bytes->data(), static_cast<cmsUInt32Number>(p.bytes->size()));
}

const std::string kIccDir = "/usr/share/color/icc/";

ProfileMaker installed(const std::string& name) {
  return [name] { return cmsOpenProfileFromFile((kIccDir + name).c_str(), "r"); };
}

cmsToneCurve* lcms_curve(const Curve& c) {
  if (const auto* g = c.get_if<Curve::Gamma>()) return cmsBuildGamma(nullptr, g->g);
  const auto* p = c.get_if<Curve::Parametric>();
  // lcms2 numbers ICC parametric type n as n + 1.
  return cmsBuildParametricToneCurve(nullptr, p->function_type + 1, p->params.data());
}

// An RGB profile made by lcms2 itself from primaries, white x, y and curve.
ProfileMaker lcms_rgb(const Primaries& prim, double wx, double wy, Curve curve) {
  return [prim, wx, wy, curve] {
    const cmsCIExyY white{wx, wy, 1.0};
    const cmsCIExyYTRIPLE primaries{{prim.red.x, prim.red.y, 1.0},
                                    {prim.green.x, prim.green.y, 1.0},
                                    {prim.blue.x, prim.blue.y, 1.0}};
    cmsToneCurve* c = lcms_curve(curve);
    cmsToneCurve* curves[3] = {c, c, c};
    cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(c);
    return h;
  };
}

ProfileMaker lcms_gray(Curve curve) {
  return [curve] {
    cmsToneCurve* c = lcms_curve(curve);
    cmsHPROFILE h = cmsCreateGrayProfile(cmsD50_xyY(), c);
    cmsFreeToneCurve(c);
    return h;
  };
}

struct Reference {
  const Profile* ours;
  ProfileMaker theirs;
  std::string name;
};

// x, y of the D50 white (0.9642, 1.0, 0.8249).
constexpr double kD50x = 0.9642 / 2.7891, kD50y = 1.0 / 2.7891;

// Every RGB built-in beside the same space made by lcms2 from the same
// primaries, white and curve.
std::vector<Reference> references() {
  return {
      {&Builtin::profile(Builtin::Srgb), lcms_rgb(kBt709Primaries, 0.3127, 0.3290, srgb_trc()),
       "lcms2 sRGB"},
      {&Builtin::profile(Builtin::DisplayP3), lcms_rgb(kP3Primaries, 0.3127, 0.3290, srgb_trc()),
       "lcms2 P3"},
      {&Builtin::profile(Builtin::AdobeRgbCompat),
       lcms_rgb(kAdobePrimaries, 0.3127, 0.3290, Curve::gamma(2.19921875)), "lcms2 Adobe RGB"},
      {&Builtin::profile(Builtin::ProZovovCompat),
       lcms_rgb(kRommPrimaries, kD50x, kD50y, Curve::gamma(1.8)), "lcms2 ROMM"},
      {&Builtin::profile(Builtin::LinearSrgb),
       lcms_rgb(kBt709Primaries, 0.3127, 0.3290, Curve::gamma(1.0)), "lcms2 linear sRGB"},
      {&Builtin::profile(Builtin::AcesCg),
       lcms_rgb(kAp1Primaries, 0.32168, 0.33767, Curve::gamma(1.0)), "lcms2 ACEScg"},
      {&Builtin::profile(Builtin::Rec2020), lcms_rgb(kBt2020Primaries, 0.3127, 0.3290, bt709_trc()),
       "lcms2 Rec. 2020"},
  };
}

// The same spaces as the system's installed profiles describe them (built
// from their own rounded constants, so compared by colour).
std::vector<Reference> installed_references() {
  return {
      {&Builtin::profile(Builtin::Srgb), [] { return cmsCreate_sRGBProfile(); },
       "lcms2 built-in sRGB"},
      {&Builtin::profile(Builtin::Srgb), installed("sRGB.icc"), "sRGB.icc"},
      {&Builtin::profile(Builtin::Srgb), installed("colord/sRGB.icc"), "colord/sRGB.icc"},
      {&Builtin::profile(Builtin::AdobeRgbCompat), installed("colord/AdobeRGB1998.icc"),
       "AdobeRGB1998.icc"},
      {&Builtin::profile(Builtin::AdobeRgbCompat), installed("compatibleWithAdobeRGB1998.icc"),
       "compatibleWithAdobeRGB1998.icc"},
      {&Builtin::profile(Builtin::ProZovovCompat), installed("colord/ProPhotoRGB.icc"),
       "ProPhotoRGB.icc"},
  };
}

std::vector<std::uint8_t> rgb_grid(int step) {
  std::vector<std::uint8_t> out;
  for (int r = 0; r < 256; r += step) {
    for (int g = 0; g < 256; g += step) {
      for (int b = 0; b < 256; b += step) {
        out.insert(out.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                               static_cast<std::uint8_t>(b)});
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> lcms_convert8(cmsHPROFILE src, cmsUInt32Number src_format,
                                        cmsHPROFILE dst, cmsUInt32Number dst_format,
                                        const std::vector<std::uint8_t>& in, std::size_t in_ch,
                                        std::size_t out_ch) {
  const std::size_t n = in.size() / in_ch;
  std::vector<std::uint8_t> out(n * out_ch);
  cmsHTRANSFORM t = cmsCreateTransform(src, src_format, dst, dst_format,
                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_HIGHRESPRECALC);
  EXPECT_NE(t, nullptr);
  if (t) {
    cmsDoTransform(t, in.data(), out.data(), static_cast<cmsUInt32Number>(n));
    cmsDeleteTransform(t);
  }
  return out;
}

std::uint8_t to_code8(float v) {
  if (!(v > 0.0f)) return 0;  // NaN too
  if (v > 1.0f) v = 1.0f;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// Our own road: the linked stages of the two profiles, evaluated per colour.
std::vector<std::uint8_t> our_convert8(const Profile& src, const Profile& dst,
                                       const std::vector<std::uint8_t>& in, std::uint32_t in_ch,
                                       std::uint32_t out_ch) {
  const auto stages = transform::link_stages(src, dst, Intent::RelativeColorimetric, false);
  EXPECT_TRUE(stages) << stages.error().message();
  if (!stages) return {};
  const pipeline::Pipeline pipe{*stages, in_ch, out_ch};
  std::vector<std::uint8_t> out;
  float x[16] = {}, y[16] = {};
  for (std::size_t i = 0; i + in_ch <= in.size(); i += in_ch) {
    for (std::uint32_t c = 0; c < in_ch; ++c) x[c] = static_cast<float>(in[i + c]) / 255.0f;
    pipe.eval(std::span<const float>(x, in_ch), std::span<float>(y, out_ch));
    for (std::uint32_t c = 0; c < out_ch; ++c) out.push_back(to_code8(y[c]));
  }
  return out;
}

// The largest difference in 8-bit codes. With `curve`, the curve of the
// outputs' space, codes whose linear values lie within 1e-4 count as equal:
// a pure power curve's infinite slope at 0 turns differences of 1e-5 in
// linear light into a few codes.
int max_code_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                        const Curve* curve = nullptr) {
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const int diff = std::abs(int{a[i]} - int{b[i]});
    if (diff > 1 && curve &&
        std::abs(curve->eval64(a[i] / 255.0) - curve->eval64(b[i] / 255.0)) < 1e-4) {
      continue;
    }
    worst = std::max(worst, diff);
  }
  return worst;
}

// lcms2 reading our images: our built-in to the reference profile of the
// same space is the identity within one 8-bit code.
TEST(BuiltinLcms2, OurImagesMatchReferenceProfiles) {
  const std::vector<std::uint8_t> grid = rgb_grid(5);
  for (const Reference& ref : references()) {
    SCOPED_TRACE(ref.name);
    LcmsHandle ours(lcms_of(*ref.ours));
    LcmsHandle theirs(ref.theirs());
    ASSERT_TRUE(ours.handle && theirs.handle);
    const auto out = lcms_convert8(ours.handle, TYPE_RGB_8, theirs.handle, TYPE_RGB_8, grid, 3, 3);
    EXPECT_LE(max_code_difference(out, grid), 1);
  }
  std::vector<std::uint8_t> grey(256);
  for (int i = 0; i < 256; ++i) grey[i] = static_cast<std::uint8_t>(i);
  const std::vector<std::pair<const Profile*, Curve>> greys = {
      {&Builtin::profile(Builtin::GrayGamma22), Curve::gamma(2.2)},
      {&Builtin::profile(Builtin::SGray), srgb_trc()},
      {&Builtin::profile(Builtin::DotGain20Compat), Curve::gamma(1.732)},
      {&linear_gray(), Curve::gamma(1.0)},
  };
  for (const auto& [ours_profile, curve] : greys) {
    SCOPED_TRACE(ours_profile->description);
    LcmsHandle ours(lcms_of(*ours_profile));
    LcmsHandle theirs(lcms_gray(curve)());
    const auto out =
        lcms_convert8(ours.handle, TYPE_GRAY_8, theirs.handle, TYPE_GRAY_8, grey, 1, 1);
    EXPECT_LE(max_code_difference(out, grey), 1);
  }
}

// The Lab identity read by lcms2 passes Lab through unchanged.
TEST(BuiltinLcms2, LabIdentityPassesLabThrough) {
  LcmsHandle ours(lcms_of(Builtin::profile(Builtin::LabD50)));
  LcmsHandle lab(cmsCreateLab4Profile(nullptr));
  ASSERT_TRUE(ours.handle && lab.handle);
  cmsHTRANSFORM t = cmsCreateTransform(ours.handle, TYPE_Lab_DBL, lab.handle, TYPE_Lab_DBL,
                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  ASSERT_NE(t, nullptr);
  for (const cmsCIELab in : {cmsCIELab{0, 0, 0}, cmsCIELab{50, 20, -30}, cmsCIELab{100, 0, 0},
                             cmsCIELab{75.5, -100, 90}}) {
    cmsCIELab out{};
    cmsDoTransform(t, &in, &out, 1);
    EXPECT_NEAR(out.L, in.L, 0.01);
    EXPECT_NEAR(out.a, in.a, 0.01);
    EXPECT_NEAR(out.b, in.b, 0.01);
  }
  cmsDeleteTransform(t);
}

// Our colorants and adaptation against the tags lcms2 writes for the same
// primaries and white, at s15Fixed16 resolution.
TEST(BuiltinLcms2, ColorantsAndAdaptationMatchLcms2) {
  for (const Reference& ref : references()) {
    SCOPED_TRACE(ref.name);
    LcmsHandle theirs(ref.theirs());
    const cmsTagSignature columns[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                       cmsSigBlueColorantTag};
    for (int col = 0; col < 3; ++col) {
      const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(theirs.handle, columns[col]));
      ASSERT_NE(xyz, nullptr);
      const math::Mat3& m = *ref.ours->colorants;
      EXPECT_NEAR(m[col], xyz->X, 2.0 / 65536) << col;
      EXPECT_NEAR(m[3 + col], xyz->Y, 2.0 / 65536) << col;
      EXPECT_NEAR(m[6 + col], xyz->Z, 2.0 / 65536) << col;
    }
    const auto* chad =
        static_cast<const double*>(cmsReadTag(theirs.handle, cmsSigChromaticAdaptationTag));
    ASSERT_NE(chad, nullptr);
    // lcms2 stores an identity where the white already is D50; we store none.
    const math::Mat3 ours = ref.ours->chad.value_or(math::Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1});
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(ours[i], chad[i], 2.0 / 65536) << i;
  }
}

// lcms2 converting the same RGB colours to Lab through our image and
// through the installed profile: within 0.5 of a CIE76 unit.
TEST(BuiltinLcms2, InstalledProfilesGiveTheSameColours) {
  const std::vector<std::uint8_t> grid = rgb_grid(15);
  const std::size_t n = grid.size() / 3;
  LcmsHandle lab(cmsCreateLab4Profile(nullptr));
  for (const Reference& ref : installed_references()) {
    SCOPED_TRACE(ref.name);
    LcmsHandle ours(lcms_of(*ref.ours));
    LcmsHandle theirs(ref.theirs());
    ASSERT_TRUE(ours.handle && theirs.handle);
    std::vector<cmsCIELab> a(n), b(n);
    for (auto [h, out] : {std::pair{ours.handle, &a}, std::pair{theirs.handle, &b}}) {
      cmsHTRANSFORM t = cmsCreateTransform(h, TYPE_RGB_8, lab.handle, TYPE_Lab_DBL,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
      ASSERT_NE(t, nullptr);
      cmsDoTransform(t, grid.data(), out->data(), static_cast<cmsUInt32Number>(n));
      cmsDeleteTransform(t);
    }
    double worst = 0.0;
    for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, cmsDeltaE(&a[i], &b[i]));
    EXPECT_LT(worst, 0.5);
  }
}

// Our engine converting through our built-ins agrees with lcms2 converting
// through the reference profiles: each space to sRGB and back, grey to sRGB,
// within one 8-bit code.
TEST(BuiltinLcms2, OurConversionsMatchLcms2) {
  const std::vector<std::uint8_t> grid = rgb_grid(15);
  const Profile& srgb = Builtin::profile(Builtin::Srgb);
  LcmsHandle lcms_srgb(cmsCreate_sRGBProfile());
  for (const Reference& ref : references()) {
    SCOPED_TRACE(ref.name);
    LcmsHandle theirs(ref.theirs());
    ASSERT_TRUE(theirs.handle);
    EXPECT_LE(max_code_difference(our_convert8(*ref.ours, srgb, grid, 3, 3),
                                  lcms_convert8(theirs.handle, TYPE_RGB_8, lcms_srgb.handle,
                                                TYPE_RGB_8, grid, 3, 3)),
              1);
    EXPECT_LE(max_code_difference(our_convert8(srgb, *ref.ours, grid, 3, 3),
                                  lcms_convert8(lcms_srgb.handle, TYPE_RGB_8, theirs.handle,
                                                TYPE_RGB_8, grid, 3, 3),
                                  &(*ref.ours->rgb_trc)[0]),
              1);
  }
  std::vector<std::uint8_t> grey(256);
  for (int i = 0; i < 256; ++i) grey[i] = static_cast<std::uint8_t>(i);
  for (const auto& [builtin, curve] :
       std::vector<std::pair<Builtin, Curve>>{{Builtin::GrayGamma22, Curve::gamma(2.2)},
                                              {Builtin::SGray, srgb_trc()},
                                              {Builtin::DotGain20Compat, Curve::gamma(1.732)}}) {
    SCOPED_TRACE(Builtin::profile(builtin).description);
    LcmsHandle theirs(lcms_gray(curve)());
    EXPECT_LE(max_code_difference(our_convert8(Builtin::profile(builtin), srgb, grey, 1, 3),
                                  lcms_convert8(theirs.handle, TYPE_GRAY_8, lcms_srgb.handle,
                                                TYPE_RGB_8, grey, 1, 3)),
              1);
  }
}

// ---------------------------------------------------------- coated CMYK

// The stored image is the synthesiser's profile byte for byte: the only test
// that pays for a synthesis (about a second).
TEST(BuiltinCmyk, StoredImageIsTheSynthesisedProfile) {
  const std::span<const std::uint8_t> stored = stored_coated_cmyk();
  ASSERT_FALSE(stored.empty());
  const auto parsed = Profile::parse(stored);
  ASSERT_TRUE(parsed) << parsed.error().message();
  const Profile fresh = coated_cmyk_from({});
  ASSERT_TRUE(fresh.bytes);
  EXPECT_TRUE(std::ranges::equal(stored, *fresh.bytes));
  const Profile& p = Builtin::profile(Builtin::CoatedCmyk);
  ASSERT_TRUE(p.bytes);
  EXPECT_EQ(*p.bytes, *fresh.bytes);
  EXPECT_EQ(p.content_hash(), fresh.content_hash());
  EXPECT_EQ(p.content_hash(), parsed->content_hash());
}

TEST(BuiltinCmyk, CoatedCmykProfileImageAndDefault) {
  const Profile& p = Builtin::profile(Builtin::CoatedCmyk);
  EXPECT_EQ(default_for(ColorSpace::Cmyk), &p);

  EXPECT_EQ(p.profile_class, ProfileClass::Output);
  EXPECT_EQ(p.color_space, ColorSpace::Cmyk);
  EXPECT_EQ(p.pcs, Pcs::Lab);
  EXPECT_EQ(p.intent, 0);
  EXPECT_EQ(p.description, "Zelvo Vurer Coated CMYK (synthetic, 300% TAC, medium GCR)");
  EXPECT_EQ(p.white_point, (math::Xyz{0.844818115234375, 0.876190185546875, 0.74566650390625}));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(p.a2b[i] && p.b2a[i]);
    EXPECT_EQ(p.a2b[i]->kind, LutKind::Lut16);
    EXPECT_EQ(p.a2b[i]->inputs, 4u);
    EXPECT_EQ(p.a2b[i]->outputs, 3u);
    EXPECT_EQ(p.b2a[i]->inputs, 3u);
    EXPECT_EQ(p.b2a[i]->outputs, 4u);
  }
  EXPECT_EQ(p.a2b[0], p.a2b[1]);
  EXPECT_EQ(p.a2b[0], p.a2b[2]);
  EXPECT_EQ(p.b2a[0], p.b2a[2]);
  EXPECT_NE(p.b2a[0], p.b2a[1]);
  // The synthesiser's colorimetric table at grid point (10, 10, 10).
  const auto* clut = p.b2a[1]->stages[1].get_if<pipeline::Stage::Clut>();
  ASSERT_NE(clut, nullptr);
  const std::size_t at = ((10 * 21 + 10) * 21 + 10) * 4;
  EXPECT_NEAR(clut->clut.data()[at + 0], 0.3808, 1e-4);
  EXPECT_NEAR(clut->clut.data()[at + 1], 0.2579, 1e-4);
  EXPECT_NEAR(clut->clut.data()[at + 2], 0.2463, 1e-4);
  EXPECT_NEAR(clut->clut.data()[at + 3], 0.2052, 1e-4);

  // The image: nine tags, one "mft2" block for the three AToB tags, one for
  // B2A0 and B2A2, one for B2A1.
  ASSERT_TRUE(p.bytes);
  const std::vector<std::uint8_t>& b = *p.bytes;
  EXPECT_EQ(b, write::encode(p));
  EXPECT_EQ(sig_at(b, 12), "prtr");
  EXPECT_EQ(sig_at(b, 16), "CMYK");
  EXPECT_EQ(sig_at(b, 20), "Lab ");
  EXPECT_EQ(be32(b, 8), 0x04300000u);
  ASSERT_EQ(be32(b, 128), 9u);
  const char* const order[] = {"desc", "cprt", "wtpt", "A2B0", "A2B1",
                               "A2B2", "B2A0", "B2A1", "B2A2"};
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(sig_at(b, 132 + 12 * i), order[i]);
    offsets.push_back(be32(b, 132 + 12 * i + 4));
  }
  EXPECT_EQ(offsets[3], offsets[4]);
  EXPECT_EQ(offsets[3], offsets[5]);
  EXPECT_EQ(offsets[6], offsets[8]);
  EXPECT_NE(offsets[6], offsets[7]);
  const auto mft2 = [&](std::size_t at, int in, int out, int grid) {
    EXPECT_EQ(sig_at(b, at), "mft2");
    EXPECT_EQ(b[at + 8], in);
    EXPECT_EQ(b[at + 9], out);
    EXPECT_EQ(b[at + 10], grid);
    EXPECT_EQ(be32(b, at + 48), 0x00020002u);  // two-entry input and output tables
  };
  mft2(offsets[3], 4, 3, 11);
  mft2(offsets[6], 3, 4, 21);
  mft2(offsets[7], 3, 4, 21);

  // The image parses back and encodes again to itself.
  const auto parsed = Profile::parse(b);
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(parsed->description, p.description);
  EXPECT_EQ(parsed->white_point, p.white_point);
  EXPECT_EQ(write::encode(*parsed), b);

  // A stored image (with the legacy description) is parsed rather than
  // synthesised, and takes the current description.
  Profile legacy = p;
  legacy.description = "MarbleWick Coated CMYK (synthetic, 300% TAC, medium GCR)";
  legacy = std::move(legacy).with_encoded_bytes();
  const Profile from_stored = coated_cmyk_from(*legacy.bytes);
  EXPECT_EQ(from_stored.description, p.description);
  EXPECT_EQ(from_stored.a2b, Profile::parse(*legacy.bytes)->a2b);
  EXPECT_EQ(*from_stored.bytes, b);

  // Lab of CMYK: our engine against lcms2 reading the same image.
  std::vector<std::uint8_t> cmyk;
  for (int c = 0; c < 256; c += 51) {
    for (int m = 0; m < 256; m += 51) {
      for (int y = 0; y < 256; y += 51) {
        for (int k = 0; k < 256; k += 85) {
          cmyk.insert(cmyk.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(m),
                                   static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(k)});
        }
      }
    }
  }
  const auto stages = transform::link_stages(p, Builtin::profile(Builtin::LabD50),
                                             Intent::RelativeColorimetric, false);
  ASSERT_TRUE(stages) << stages.error().message();
  const pipeline::Pipeline pipe{*stages, 4, 3};
  LcmsHandle ours(lcms_of(p));
  LcmsHandle lab(cmsCreateLab4Profile(nullptr));
  cmsHTRANSFORM t = cmsCreateTransform(ours.handle, TYPE_CMYK_8, lab.handle, TYPE_Lab_DBL,
                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  ASSERT_NE(t, nullptr);
  double worst = 0.0;
  for (std::size_t i = 0; i < cmyk.size(); i += 4) {
    float x[4], y[3];
    for (int c = 0; c < 4; ++c) x[c] = static_cast<float>(cmyk[i + c]) / 255.0f;
    pipe.eval(x, y);
    // Normalised version 4 Lab out of the Lab identity.
    const double l = 100.0 * y[0], a = 255.0 * y[1] - 128.0, bb = 255.0 * y[2] - 128.0;
    cmsCIELab ref{};
    cmsDoTransform(t, &cmyk[i], &ref, 1);
    worst = std::max(worst, std::hypot(l - ref.L, a - ref.a, bb - ref.b));
  }
  cmsDeleteTransform(t);
  EXPECT_LT(worst, 1.0);
}

}  // namespace
}  // namespace marblewick_cms::builtin
