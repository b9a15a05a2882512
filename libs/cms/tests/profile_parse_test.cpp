// Profile::parse: check order, header fields, tag lookup rules, the channel
// check of lookups, and the root types Intent and CmsError.

#include "libs/cms/profile.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/cms/profile/decode.hpp"
#include "libs/cms/tests/icc_fixture.hpp"

namespace marblewick_cms::profile {
namespace {

using namespace icc_fixture;
using Bytes = icc_fixture::Bytes;

std::expected<Profile, CmsError> parse(const Bytes& b) { return Profile::parse(b); }

std::string error_of(const Bytes& b) {
  auto p = parse(b);
  return p ? std::string("parsed") : p.error().message();
}

// A lut16 of the given channel counts, valid in every other respect.
Bytes lut16(std::uint8_t in, std::uint8_t out) {
  Mft m;
  m.in = in;
  m.out = out;
  return mft(m);
}

TEST(CmsError, MessagesAreFixed) {
  EXPECT_EQ(CmsError::truncated().message(), "ICC profile is truncated");
  EXPECT_EQ(CmsError::not_icc().message(), "not an ICC profile (missing 'acsp' signature)");
  EXPECT_EQ(CmsError::invalid("curve too long").message(), "invalid ICC profile: curve too long");
  EXPECT_EQ(CmsError::unsupported("LUT type \"abcd\"").message(),
            "unsupported ICC feature: LUT type \"abcd\"");
}

TEST(Intent, ParseNormalisesThenMatchesExactly) {
  const std::vector<std::pair<std::string, std::optional<Intent>>> cases = {
      {"  perceptual ", Intent::Perceptual},
      {"0", Intent::Perceptual},
      {"Relative Colorimetric", Intent::RelativeColorimetric},
      {"relative-colorimetric", Intent::RelativeColorimetric},
      {"RELATIVE_colorimetric", Intent::RelativeColorimetric},
      {"relative", Intent::RelativeColorimetric},
      {"colorimetric", Intent::RelativeColorimetric},
      {"1", Intent::RelativeColorimetric},
      {"Saturation", Intent::Saturation},
      {"2", Intent::Saturation},
      {"absolute", Intent::AbsoluteColorimetric},
      {"Absolute Colorimetric", Intent::AbsoluteColorimetric},
      {"3", Intent::AbsoluteColorimetric},
      {"perc\xC3\xA9" "eptual", Intent::Perceptual},  // the é is dropped whole
      {"4", std::nullopt},
      {"", std::nullopt},
      {"  - ", std::nullopt},
      {"perceptuel", std::nullopt},
      {"03", std::nullopt},
      {"absolute relative", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Intent::parse(text), want) << text;
  EXPECT_EQ(Intent(Intent::AbsoluteColorimetric).number(), 3);
}

TEST(ProfileParse, ShortDataIsTruncatedBeforeTheSignatureCheck) {
  Bytes b = build({});
  b.resize(132);
  Bytes short_one = b;
  short_one.resize(131);
  EXPECT_EQ(error_of(short_one), "ICC profile is truncated");
  EXPECT_EQ(error_of(Bytes(131, 0)), "ICC profile is truncated");
  Bytes no_acsp = b;
  no_acsp[36] = 'a', no_acsp[37] = 'c', no_acsp[38] = 's', no_acsp[39] = 'P';
  EXPECT_EQ(error_of(no_acsp), "not an ICC profile (missing 'acsp' signature)");
  // Without "acsp" even a broken tag table is never reached.
  no_acsp[131] = 200;
  EXPECT_EQ(error_of(no_acsp), "not an ICC profile (missing 'acsp' signature)");
}

TEST(ProfileParse, MinimalProfileGetsDefaults) {
  ProfileLayout layout;
  layout.device_class = "scnr";
  layout.major = 2, layout.minor = 0x40;
  const Bytes b = build(layout);
  ASSERT_EQ(b.size(), 132u);
  auto p = parse(b);
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->profile_class, ProfileClass::Input);
  EXPECT_EQ(p->color_space, ColorSpace::Rgb);
  EXPECT_EQ(p->pcs, Pcs::Xyz);
  EXPECT_EQ(p->version, (std::array<std::uint8_t, 2>{2, 0x40}));
  EXPECT_EQ(p->white_point, (math::Xyz{0.9642, 1.0, 0.8249}));
  EXPECT_EQ(p->description, "");
  EXPECT_EQ(p->copyright, "");
  EXPECT_FALSE(p->black_point || p->chad || p->colorants || p->rgb_trc || p->gray_trc);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(p->a2b[k] || p->b2a[k]);
  ASSERT_TRUE(p->bytes);
  EXPECT_EQ(*p->bytes, b);
  EXPECT_FALSE(p->hash.get());
}

TEST(ProfileParse, HeaderSignaturesAndConnectionSpace) {
  ProfileLayout layout;
  layout.device_class = "abcd";
  layout.color_space = "5CLR";
  layout.pcs = "Lab ";
  auto p = parse(build(layout));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->profile_class, ProfileClass::unknown(sig("abcd")));
  EXPECT_EQ(p->color_space, ColorSpace::color(5));
  EXPECT_EQ(p->pcs, Pcs::Lab);
  // Anything but "Lab " is XYZ, even a data colour space signature.
  layout.pcs = "lab ";
  EXPECT_EQ(parse(build(layout))->pcs, Pcs::Xyz);
}

TEST(ProfileParse, IntentUsesLowBitsOnlyWhenBits2To15AreClear) {
  const std::vector<std::pair<std::uint32_t, std::uint8_t>> cases = {
      {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}, {0x00010003, 3}, {0xFFFF0002, 2},
      {0x00008001, 0}, {0x00000103, 0},
  };
  for (const auto& [raw, want] : cases) {
    ProfileLayout layout;
    layout.intent = raw;
    EXPECT_EQ(parse(build(layout))->intent, want) << std::hex << raw;
  }
}

TEST(ProfileParse, DeclaredSizeBoundsTagsButImageKeepsAllBytes) {
  const Bytes white = xyz(0.5, 0.25, 0.125);
  auto with = [&](std::uint32_t declared) {
    ProfileLayout layout;
    layout.declared_size = declared;
    layout.tags = {{"wtpt", {}, 400, 20}};
    layout.total_size = 1000;
    Bytes b = build(layout);
    std::copy(white.begin(), white.end(), b.begin() + 400);
    return b;
  };
  EXPECT_EQ(error_of(with(300)), "ICC profile is truncated");
  for (std::uint32_t declared : {5000u, 100u, 1000u, 420u}) {
    auto p = parse(with(declared));
    ASSERT_TRUE(p) << declared;
    EXPECT_EQ(p->white_point, (math::Xyz{0.5, 0.25, 0.125}));
    EXPECT_EQ(p->bytes->size(), 1000u);
  }
  // Declared 419: the tag ends one byte past the profile length.
  EXPECT_EQ(error_of(with(419)), "ICC profile is truncated");
  // A tag inside the declared length still leaves every byte in the image.
  ProfileLayout layout;
  layout.declared_size = 300;
  layout.tags = {{"wtpt", white}};
  layout.total_size = 1000;
  auto p = parse(build(layout));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->bytes->size(), 1000u);
}

TEST(ProfileParse, TagCountLimitAndTableBounds) {
  ProfileLayout layout;
  layout.tags.assign(1024, Tag{"zzzz", {}, 0, 0});
  EXPECT_TRUE(parse(build(layout)));
  layout.tags.assign(1025, Tag{"zzzz", {}, 0, 0});
  EXPECT_EQ(error_of(build(layout)), "invalid ICC profile: 1025 tags");
  // The count is checked before the table is read.
  Bytes huge = build({});
  huge[128] = huge[129] = huge[130] = huge[131] = 0xFF;
  EXPECT_EQ(error_of(huge), "invalid ICC profile: 4294967295 tags");
  // One entry needs bytes 132-143 inside the profile length.
  Bytes one = build({});
  one[131] = 1;
  one.resize(143, 0);
  EXPECT_EQ(error_of(one), "ICC profile is truncated");
  one.resize(144, 0);
  EXPECT_EQ(error_of(one), "ICC profile is truncated");  // declared size 132 still bounds it
  one[3] = 144;
  EXPECT_TRUE(parse(one));
}

TEST(ProfileParse, FirstOfRepeatedTagsWins) {
  ProfileLayout layout;
  layout.tags = {{"wtpt", sf32({1, 0, 0, 0, 1, 0, 0, 0, 1})}, {"wtpt", xyz(0.9, 1, 0.8)}};
  EXPECT_EQ(error_of(build(layout)), "invalid ICC profile: tag wtpt is not XYZType");
  layout.tags = {{"wtpt", xyz(0.5, 1, 0.5)}, {"wtpt", xyz(0.9, 1, 0.8)}};
  EXPECT_EQ(parse(build(layout))->white_point, (math::Xyz{0.5, 1, 0.5}));
}

TEST(ProfileParse, TagsMayPointIntoTheHeaderAndShareData) {
  ProfileLayout layout;
  layout.tags = {{"wtpt", xyz(0.25, 0.5, 0.75)}, {"bkpt", {}, 0, 20}, {"cprt", {}, 100, 12}};
  Bytes b = build(layout);
  // "bkpt" shares the block of "wtpt"; "cprt" lives in the header's
  // reserved bytes.
  std::copy(b.begin() + 136, b.begin() + 140, b.begin() + 148);
  const Bytes in_header = text("Hdr");
  std::copy(in_header.begin(), in_header.end(), b.begin() + 100);
  auto p = parse(b);
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->black_point, p->white_point);
  EXPECT_EQ(p->copyright, "Hdr");
}

TEST(ProfileParse, OptionalBlackPointForgivesEveryFault) {
  for (const Tag& bad : {Tag{"bkpt", sf32({0, 0, 0})}, Tag{"bkpt", {}, 5000, 20},
                         Tag{"bkpt", Bytes(19, 0)}}) {
    ProfileLayout layout;
    layout.tags = {bad};
    auto p = parse(build(layout));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->black_point);
  }
  // The same faults in "wtpt" and "rXYZ" fail the parse.
  for (const char* name : {"wtpt", "rXYZ"}) {
    ProfileLayout layout;
    layout.tags = {{name, sf32({0, 0, 0})}};
    EXPECT_EQ(error_of(build(layout)),
              std::string("invalid ICC profile: tag ") + name + " is not XYZType");
    layout.tags = {{name, {}, 5000, 20}};
    EXPECT_EQ(error_of(build(layout)), "ICC profile is truncated");
  }
}

TEST(ProfileParse, ChadTakesSf32OrNothing) {
  const std::vector<double> m = {1.0478, 0.0229, -0.0501, 0.0295, 0.9905, -0.0171,
                                 -0.0092, 0.0150, 0.7521};
  ProfileLayout layout;
  layout.tags = {{"chad", sf32(m)}};
  auto p = parse(build(layout));
  ASSERT_TRUE(p && p->chad);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR((*p->chad)[k], m[k], 0.5 / 65536) << k;
  Bytes short_chad = sf32(m);
  short_chad.resize(40);
  for (const Bytes& other : {short_chad, xyz(1, 1, 1)}) {
    layout.tags = {{"chad", other}};
    auto q = parse(build(layout));
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->chad);
  }
  layout.tags = {{"chad", {}, 5000, 44}};
  EXPECT_EQ(error_of(build(layout)), "ICC profile is truncated");
}

TEST(ProfileParse, ColorantsAreColumnsAndAllOrNothing) {
  ProfileLayout layout;
  layout.tags = {{"rXYZ", xyz(0.4361, 0.2225, 0.0139)},
               {"gXYZ", xyz(0.3851, 0.7169, 0.0971)},
               {"bXYZ", xyz(0.1431, 0.0606, 0.7141)}};
  auto p = parse(build(layout));
  ASSERT_TRUE(p && p->colorants);
  const math::Mat3& m = *p->colorants;
  EXPECT_NEAR(m[0], 0.4361, 1e-5);  // X of red
  EXPECT_NEAR(m[1], 0.3851, 1e-5);  // X of green
  EXPECT_NEAR(m[3], 0.2225, 1e-5);  // Y of red
  EXPECT_NEAR(m[8], 0.7141, 1e-5);  // Z of blue
  layout.tags.pop_back();
  p = parse(build(layout));
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->colorants);
  // One unreadable column fails even when another is absent.
  layout.tags = {{"rXYZ", xyz(1, 1, 1)}, {"gXYZ", text("no")}};
  EXPECT_EQ(error_of(build(layout)), "invalid ICC profile: tag gXYZ is not XYZType");
}

TEST(ProfileParse, ToneCurvesAllOrNothing) {
  ProfileLayout layout;
  layout.tags = {{"rTRC", curv({563})}};
  auto p = parse(build(layout));
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->rgb_trc);
  layout.tags = {{"rTRC", curv({563})}, {"bTRC", text("x")}};
  EXPECT_EQ(error_of(build(layout)), "unsupported ICC feature: curve type \"text\"");
  layout.tags = {{"bTRC", para(0, {2.4})}, {"gTRC", curv({})}, {"rTRC", curv({0, 65535})},
               {"kTRC", curv({256})}};
  p = parse(build(layout));
  ASSERT_TRUE(p && p->rgb_trc && p->gray_trc);
  EXPECT_EQ((*p->rgb_trc)[0], curve::Curve::table({0.0f, 1.0f}));
  EXPECT_EQ((*p->rgb_trc)[1], curve::Curve::identity());
  EXPECT_EQ((*p->rgb_trc)[2], curve::Curve::gamma(157286 / 65536.0));
  EXPECT_EQ(*p->gray_trc, curve::Curve::gamma(1.0));
}

TEST(ProfileParse, CurveBudgetChargesEveryReadingAndResetsPerParse) {
  // Three tone curve entries sharing one 1000-entry block are charged three
  // times.
  std::vector<std::uint16_t> entries(1000, 7);
  ProfileLayout layout;
  layout.tags = {{"rTRC", curv(entries)}, {"gTRC", {}, 0, 0}, {"bTRC", {}, 0, 0}};
  Bytes b = build(layout);
  for (int t = 1; t < 3; ++t) {
    for (int i = 0; i < 8; ++i) b[132 + 12 * t + 4 + i] = b[132 + 4 + i];
  }
  ASSERT_TRUE(parse(b));
  EXPECT_EQ(curve_samples_left(), kCurveSampleBudget - 3000);
  ASSERT_TRUE(parse(b));
  EXPECT_EQ(curve_samples_left(), kCurveSampleBudget - 3000);
  // A failing parse resets it too.
  (void)parse(Bytes(10, 0));
  EXPECT_EQ(curve_samples_left(), kCurveSampleBudget);
}

TEST(ProfileParse, TextTagsAndTheirBounds) {
  ProfileLayout layout;
  layout.tags = {{"desc", desc("  Display  ")}, {"cprt", text("No copyright")}};
  auto p = parse(build(layout));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->description, "Display");
  EXPECT_EQ(p->copyright, "No copyright");
  // An unreadable text is empty, but out of bounds is still an error.
  layout.tags = {{"desc", xyz(1, 1, 1)}};
  EXPECT_EQ(parse(build(layout))->description, "");
  layout.tags = {{"desc", {}, 120, 40}};
  EXPECT_EQ(error_of(build(layout)), "ICC profile is truncated");
}

TEST(ProfileParse, LookupsFillTheirSlots) {
  ProfileLayout layout;
  layout.tags = {{"A2B1", lut16(3, 3)}, {"B2A2", lut16(3, 3)}};
  auto p = parse(build(layout));
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->a2b[0] || p->a2b[2] || p->b2a[0] || p->b2a[1]);
  ASSERT_TRUE(p->a2b[1] && p->b2a[2]);
  EXPECT_EQ(p->a2b[1]->kind, LutKind::Lut16);
  layout.tags = {{"A2B2", text("x")}};
  EXPECT_EQ(error_of(build(layout)), "unsupported ICC feature: LUT type \"text\"");
}

struct ChannelCase {
  const char* device_class;
  const char* color_space;
  const char* pcs;
  const char* tag;
  std::uint8_t in, out;
  const char* error;  // null: accepted
};

TEST(ProfileParse, LookupChannelCheck) {
  const std::vector<ChannelCase> cases = {
      {"prtr", "CMYK", "Lab ", "A2B0", 3, 3,
       "invalid ICC profile: AToB tag has 3\u21923 channels for a Cmyk profile"},
      {"prtr", "CMYK", "Lab ", "A2B0", 4, 3, nullptr},
      {"prtr", "CMYK", "Lab ", "B2A0", 3, 4, nullptr},
      {"prtr", "CMYK", "Lab ", "B2A1", 4, 3,
       "invalid ICC profile: BToA tag has 4\u21923 channels for a Cmyk profile"},
      {"prtr", "CMYK", "Lab ", "A2B2", 4, 4,
       "invalid ICC profile: AToB tag has 4\u21924 channels for a Cmyk profile"},
      {"link", "RGB ", "CMYK", "A2B0", 3, 4, nullptr},
      {"link", "RGB ", "CMYK", "A2B0", 3, 3,
       "invalid ICC profile: AToB tag has 3\u21923 channels for a Rgb profile"},
      {"link", "RGB ", "????", "A2B0", 3, 7, nullptr},
      {"link", "RGB ", "????", "A2B0", 4, 7,
       "invalid ICC profile: AToB tag has 4\u21927 channels for a Rgb profile"},
      {"mntr", "2CLR", "XYZ ", "A2B0", 2, 3, nullptr},
      {"mntr", "2CLR", "XYZ ", "A2B0", 3, 3,
       "invalid ICC profile: AToB tag has 3\u21923 channels for a Color(2) profile"},
      {"mntr", "GRAY", "XYZ ", "B2A0", 3, 1, nullptr},
      {"mntr", "zzzz", "XYZ ", "A2B0", 9, 3, nullptr},
      {"mntr", "zzzz", "XYZ ", "A2B0", 9, 2,
       "invalid ICC profile: AToB tag has 9\u21922 channels for a Unknown(2054847098) profile"},
  };
  for (const ChannelCase& c : cases) {
    ProfileLayout layout;
    layout.device_class = c.device_class;
    layout.color_space = c.color_space;
    layout.pcs = c.pcs;
    layout.tags = {{c.tag, lut16(c.in, c.out)}};
    EXPECT_EQ(error_of(build(layout)), c.error ? c.error : "parsed")
        << c.device_class << " " << c.color_space << " " << c.tag;
  }
  // AToB tags are checked before BToA tags, in index order.
  ProfileLayout layout;
  layout.color_space = "CMYK";
  layout.tags = {{"B2A0", lut16(3, 3)}, {"A2B2", lut16(3, 3)}};
  EXPECT_EQ(error_of(build(layout)),
            "invalid ICC profile: AToB tag has 3\u21923 channels for a Cmyk profile");
}

TEST(ProfileParse, DecoderErrorsComeInTagOrder) {
  // "wtpt" is read before "rTRC", which is read before the lookups.
  ProfileLayout layout;
  layout.tags = {{"A2B0", text("x")}, {"rTRC", text("y")}, {"wtpt", text("z")}};
  EXPECT_EQ(error_of(build(layout)), "invalid ICC profile: tag wtpt is not XYZType");
  layout.tags.pop_back();
  EXPECT_EQ(error_of(build(layout)), "unsupported ICC feature: curve type \"text\"");
}

TEST(ColorSpace, FromSigTable) {
  struct Case {
    const char* sig;
    ColorSpace want;
    std::uint32_t channels;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"XYZ ", ColorSpace::Xyz, 3, "Xyz"},     {"Lab ", ColorSpace::Lab, 3, "Lab"},
      {"Luv ", ColorSpace::Luv, 3, "Luv"},     {"YCbr", ColorSpace::YCbCr, 3, "YCbCr"},
      {"Yxy ", ColorSpace::Yxy, 3, "Yxy"},     {"RGB ", ColorSpace::Rgb, 3, "Rgb"},
      {"GRAY", ColorSpace::Gray, 1, "Gray"},   {"HSV ", ColorSpace::Hsv, 3, "Hsv"},
      {"HLS ", ColorSpace::Hls, 3, "Hls"},     {"CMYK", ColorSpace::Cmyk, 4, "Cmyk"},
      {"CMY ", ColorSpace::Cmy, 3, "Cmy"},     {"2CLR", ColorSpace::color(2), 2, "Color(2)"},
      {"9CLR", ColorSpace::color(9), 9, "Color(9)"},
      {"ACLR", ColorSpace::color(10), 10, "Color(10)"},
      {"FCLR", ColorSpace::color(15), 15, "Color(15)"},
  };
  for (const Case& c : cases) {
    const ColorSpace cs = ColorSpace::from_sig(sig(*reinterpret_cast<const char(*)[5]>(c.sig)));
    EXPECT_EQ(cs, c.want) << c.sig;
    EXPECT_EQ(cs.channels(), c.channels) << c.sig;
    EXPECT_EQ(cs.to_string(), c.name);
    EXPECT_EQ(cs.signature(), sig(*reinterpret_cast<const char(*)[5]>(c.sig)));
  }
  for (const char* other : {"1CLR", "0CLR", "GCLR", "aCLR", "rgb ", "RGB\0", "cmyk"}) {
    const ColorSpace cs = ColorSpace::from_sig(sig(*reinterpret_cast<const char(*)[5]>(other)));
    EXPECT_EQ(cs.kind(), ColorSpace::Unknown) << other;
    EXPECT_EQ(cs.channels(), 0u);
    EXPECT_EQ(cs.signature(), sig(*reinterpret_cast<const char(*)[5]>(other)));
  }
}

TEST(ProfileClass, FromSigTable) {
  const std::vector<std::pair<const char*, ProfileClass::Kind>> cases = {
      {"scnr", ProfileClass::Input},      {"mntr", ProfileClass::Display},
      {"prtr", ProfileClass::Output},     {"link", ProfileClass::DeviceLink},
      {"spac", ProfileClass::ColorSpace}, {"abst", ProfileClass::Abstract},
      {"nmcl", ProfileClass::NamedColor}, {"MNTR", ProfileClass::Unknown},
  };
  for (const auto& [s, kind] : cases) {
    const std::uint32_t v = sig(*reinterpret_cast<const char(*)[5]>(s));
    EXPECT_EQ(ProfileClass::from_sig(v).kind(), kind) << s;
    EXPECT_EQ(ProfileClass::from_sig(v).signature(), v) << s;
  }
}

TEST(Profile, CopiesShareBytesAndCarryTheHashCell) {
  auto p = parse(build({}));
  ASSERT_TRUE(p);
  Profile copy = *p;
  EXPECT_EQ(copy.bytes.get(), p->bytes.get());
  EXPECT_FALSE(copy.hash.get());
  EXPECT_EQ(p->hash.fill(42), 42u);
  EXPECT_EQ(p->hash.fill(7), 42u);  // filled once, never changed
  Profile filled = *p;
  EXPECT_EQ(filled.hash.get(), 42u);
  EXPECT_FALSE(copy.hash.get());
  filled.hash.reset();
  EXPECT_FALSE(filled.hash.get());
  EXPECT_EQ(p->hash.get(), 42u);
}

}  // namespace
}  // namespace marblewick_cms::profile
