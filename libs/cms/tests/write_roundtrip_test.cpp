// The writer against the reader and against lcms2 (a reference only):
// parse(encode(p)) gives p back for every tag type, real profiles survive
// parse -> encode -> parse unchanged, and lcms2 reads our bytes as the same
// colours as the originals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/cms/profile.hpp"
#include "libs/cms/write.hpp"
#include "libs/testing/lcms/lcms.hpp"

namespace marblewick_cms::write {
namespace {

using LcmsProfile = marblewick_testing::lcms::Profile;

// Values the file holds exactly: multiples of 1/65536 and code / 65535.
double q(double v) { return std::round(v * 65536.0) / 65536.0; }
float code16(std::uint32_t k) { return static_cast<float>(k) / 65535.0f; }
float code8(std::uint32_t k) { return static_cast<float>(k) / 255.0f; }

std::vector<float> samples16(std::size_t n, std::uint32_t salt) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = code16(static_cast<std::uint32_t>((i * 2654435761u + salt) % 65536));
  return out;
}

Stage curves(std::vector<Curve> c) { return Stage(Stage::Curves{std::move(c)}); }
Stage tables16(std::size_t channels, std::size_t n, std::uint32_t salt) {
  std::vector<Curve> c;
  for (std::size_t i = 0; i < channels; ++i)
    c.push_back(Curve::table(samples16(n, salt + static_cast<std::uint32_t>(i))));
  return curves(std::move(c));
}
Stage clut16(std::vector<std::uint32_t> grid, std::uint32_t outputs, std::uint32_t salt) {
  std::size_t nodes = 1;
  for (std::uint32_t g : grid) nodes *= g;
  return Stage(Stage::Clut{Clut(std::move(grid), outputs, samples16(nodes * outputs, salt))});
}
Stage matrix_q(double scale) {
  Stage::Matrix m{{}, {}, 3, 3};
  for (int i = 0; i < 9; ++i) m.coefficients.push_back(q(scale * (i + 1) * 0.1 - 0.3));
  for (int i = 0; i < 3; ++i) m.offsets.push_back(q(scale * 0.01 * (i - 1)));
  return Stage(std::move(m));
}

// Every field the file carries; not `version` (always 4.3 in the file),
// `bytes` or `hash`.
void expect_same_content(const Profile& a, const Profile& b, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(a.profile_class, b.profile_class);
  EXPECT_EQ(a.color_space, b.color_space);
  EXPECT_EQ(a.pcs, b.pcs);
  EXPECT_EQ(a.intent, b.intent);
  EXPECT_EQ(a.description, b.description);
  EXPECT_EQ(a.copyright, b.copyright);
  EXPECT_EQ(a.white_point, b.white_point);
  EXPECT_EQ(a.black_point, b.black_point);
  EXPECT_EQ(a.chad, b.chad);
  EXPECT_EQ(a.colorants, b.colorants);
  EXPECT_EQ(a.rgb_trc, b.rgb_trc);
  EXPECT_EQ(a.gray_trc, b.gray_trc);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.a2b[i], b.a2b[i]) << "A2B" << i;
    EXPECT_EQ(a.b2a[i], b.b2a[i]) << "B2A" << i;
  }
}

// A built profile's white, as the file holds it.
Profile fresh() {
  Profile p;
  p.white_point = {q(0.9642), 1.0, q(0.8249)};
  return p;
}

Profile reparse(const Profile& p) {
  const Bytes bytes = encode(p);
  auto parsed = Profile::parse(bytes);
  if (!parsed) {
    ADD_FAILURE() << parsed.error().message();
    return Profile{};
  }
  EXPECT_EQ(parsed->version, (std::array<std::uint8_t, 2>{4, 0x30}));
  EXPECT_EQ(*parsed->bytes, bytes);
  return std::move(*parsed);
}

// A matrix/shaper RGB profile with every optional non-lookup tag.
Profile rgb_matrix_profile() {
  Profile p = fresh();
  p.intent = 1;
  p.description = "R\xC3\xA9sum\xC3\xA9 \xF0\x9F\x98\x80 RGB";
  p.copyright = "Public domain";
  p.black_point = math::Xyz{q(0.0034), q(0.0035), q(0.0029)};
  p.chad = math::Mat3{q(1.0479),  q(0.0229),  q(-0.0502), q(0.0296), q(0.9904),
                      q(-0.0171), q(-0.0092), q(0.0151),  q(0.7519)};
  p.colorants = math::Mat3{q(0.4361), q(0.3851), q(0.1431), q(0.2225), q(0.7169),
                           q(0.0606), q(0.0139), q(0.0971), q(0.7141)};
  p.rgb_trc = std::array<Curve, 3>{Curve::parametric(3, {q(2.4), q(1 / 1.055), q(0.055 / 1.055),
                                                         q(1 / 12.92), q(0.04045), 0, 0}),
                                   Curve::gamma(q(2.2)), Curve::table(samples16(1024, 7))};
  return p;
}

TEST(WriteRoundTrip, MatrixShaperTagsComeBackEqual) {
  const Profile p = rgb_matrix_profile();
  expect_same_content(p, reparse(p), "rgb");
}

TEST(WriteRoundTrip, EveryCurveForm) {
  const curve::ParaParams params{q(2.6), q(0.9), q(0.1), q(0.3), q(0.05), q(0.02), q(-0.01)};
  const std::vector<Curve> forms = {
      Curve::identity(),
      Curve::gamma(q(1.8)),
      Curve::parametric(1, params),
      Curve::parametric(2, params),
      Curve::parametric(3, params),
      Curve::parametric(4, params),
      Curve::table({code16(0), code16(65535)}),
      Curve::table(samples16(4096, 3)),
  };
  for (const Curve& c : forms) {
    Profile p = fresh();
    p.color_space = ColorSpace::Gray;
    p.gray_trc = c;
    // Parameters a type does not use are not written and come back as 0.
    Curve expected = c;
    if (auto* para = std::get_if<Curve::Parametric>(&expected.value)) {
      const std::size_t used[] = {1, 3, 4, 5, 7};
      for (std::size_t i = used[para->function_type]; i < 7; ++i) para->params[i] = 0.0;
    }
    EXPECT_EQ(reparse(p).gray_trc, expected);
  }
  // A parametric curve of type 0 is read back as the gamma it is.
  Profile p = fresh();
  p.color_space = ColorSpace::Gray;
  p.gray_trc = Curve::parametric(0, {q(2.2), 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(reparse(p).gray_trc, Curve::gamma(q(2.2)));
}

TEST(WriteRoundTrip, TextsAreTrimmedByTheReaderOnly) {
  Profile p;
  p.description = "  padded\t";
  p.copyright = "";
  const Bytes b = encode(p);
  EXPECT_EQ(reparse(p).description, "padded");
  EXPECT_EQ(b.size(), 132u + 36 + 48 + 28 + 20);  // the white space is in the file
}

// A CMYK output profile with lut8 and lut16 lookups.
Profile cmyk_mft_profile() {
  Profile p = fresh();
  p.profile_class = ProfileClass::Output;
  p.color_space = ColorSpace::Cmyk;
  p.pcs = Pcs::Lab;
  p.description = "mft";
  std::vector<Curve> in8;
  for (std::uint32_t c = 0; c < 4; ++c) {
    std::vector<float> t(256);
    for (std::uint32_t i = 0; i < 256; ++i) t[i] = code8((i * 7 + c * 31) % 256);
    in8.push_back(Curve::table(t));
  }
  std::vector<float> clut8(3 * 3 * 3 * 3 * 3);
  for (std::size_t i = 0; i < clut8.size(); ++i)
    clut8[i] = code8(static_cast<std::uint32_t>(i * 37 % 256));
  std::vector<Curve> out8(3, Curve::table(std::vector<float>{}));
  for (std::uint32_t c = 0; c < 3; ++c) {
    std::vector<float> t(256);
    for (std::uint32_t i = 0; i < 256; ++i) t[i] = code8(255 - i);
    out8[c] = Curve::table(t);
  }
  p.a2b[0] = Lut{{curves(in8), Stage(Stage::Clut{Clut({3, 3, 3, 3}, 3, clut8)}), curves(out8)},
                 4,
                 3,
                 LutKind::Lut8};
  p.a2b[1] = Lut{
      {tables16(4, 2, 1), clut16({5, 5, 5, 5}, 3, 2), tables16(3, 300, 3)}, 4, 3, LutKind::Lut16};
  // Read in the PCS-to-device direction with 3 inputs, the matrix is kept.
  p.b2a[0] = Lut{{matrix_q(1.0), tables16(3, 4096, 4), clut16({9, 9, 9}, 4, 5), tables16(4, 2, 6)},
                 3,
                 4,
                 LutKind::Lut16};
  p.b2a[2] =
      Lut{{tables16(3, 17, 7), clut16({2, 2, 2}, 4, 8), tables16(4, 17, 9)}, 3, 4, LutKind::Lut16};
  return p;
}

TEST(WriteRoundTrip, Lut8AndLut16LookupsComeBackEqual) {
  Profile p = cmyk_mft_profile();
  const Profile back = reparse(p);
  // The matrix of offsets-free 3 x 3 form is what the reader makes.
  auto& m = *p.b2a[0]->stages[0].get_if<Stage::Matrix>();
  m.offsets = {0, 0, 0};
  expect_same_content(p, back, "cmyk mft");
}

// An RGB profile with lutAtoB and lutBtoA lookups in every accepted shape.
Profile rgb_ab_profile() {
  Profile p = fresh();
  p.description = "ab";
  const Stage id3 = curves({Curve(), Curve(), Curve()});
  const Stage g3 =
      curves({Curve::gamma(q(1.8)), Curve::gamma(q(0.5)), Curve::table(samples16(33, 1))});
  p.a2b[0] = Lut{{g3}, 3, 3, LutKind::LutAB};
  p.a2b[1] = Lut{{g3, matrix_q(1.0), id3}, 3, 3, LutKind::LutAB};
  p.a2b[2] = Lut{{id3, clut16({3, 4, 5}, 3, 11), g3, matrix_q(-0.5), tables16(3, 5, 12)},
                 3,
                 3,
                 LutKind::LutAB};
  p.b2a[0] = Lut{{g3, clut16({17, 17, 17}, 3, 13), id3}, 3, 3, LutKind::LutAB};
  p.b2a[1] = Lut{{id3, matrix_q(2.0), g3}, 3, 3, LutKind::LutAB};
  p.b2a[2] = Lut{{tables16(3, 3, 14), matrix_q(0.25), g3, clut16({2, 3, 2}, 3, 15), id3},
                 3,
                 3,
                 LutKind::LutAB};
  return p;
}

TEST(WriteRoundTrip, LutAbLookupsComeBackEqual) {
  const Profile p = rgb_ab_profile();
  expect_same_content(p, reparse(p), "rgb ab");
  // [A, CLUT, B] in an RGB-to-Lab device link.
  Profile link = fresh();
  link.profile_class = ProfileClass::DeviceLink;
  link.pcs = Pcs::Lab;
  link.a2b[0] =
      Lut{{tables16(3, 7, 1), clut16({3, 3, 3}, 3, 2), tables16(3, 9, 3)}, 3, 3, LutKind::LutAB};
  expect_same_content(link, reparse(link), "link");
}

TEST(WriteRoundTrip, EncodingAReparsedProfileIsAFixedPoint) {
  for (const Profile& p : {rgb_matrix_profile(), cmyk_mft_profile(), rgb_ab_profile()}) {
    const Bytes once = encode(p);
    const auto parsed = Profile::parse(once);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(encode(*parsed), once);
  }
}

// ---------------------------------------------------------------------------
// Installed profiles

std::vector<std::filesystem::path> installed_profiles() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  const std::filesystem::path root = "/usr/share/color/icc";
  if (!std::filesystem::is_directory(root, ec)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
    std::string ext = e.path().extension().string();
    std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (e.is_regular_file() && (ext == ".icc" || ext == ".icm")) out.push_back(e.path());
  }
  std::ranges::sort(out);
  return out;
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WriteInstalled, ParseEncodeParseKeepsEveryField) {
  const auto paths = installed_profiles();
  if (paths.empty()) GTEST_SKIP() << "no profiles in /usr/share/color/icc";
  int round_tripped = 0;
  for (const auto& path : paths) {
    const auto first = Profile::parse(read_file(path));
    if (!first) continue;  // the reader's business, tested with the reader
    const Bytes ours = encode(*first);
    const auto second = Profile::parse(ours);
    ASSERT_TRUE(second) << path << ": " << second.error().message();
    expect_same_content(*first, *second, path.string());
    EXPECT_EQ(encode(*second), ours) << path;
    ++round_tripped;
  }
  RecordProperty("profiles_round_tripped", round_tripped);
  EXPECT_GT(round_tripped, 0);
}

// ---------------------------------------------------------------------------
// lcms2 as an independent reader

// Device values (16-bit) to D50 Lab through lcms2, relative colorimetric,
// unoptimised; empty when lcms2 cannot build the transform.
std::vector<cmsCIELab> lcms_to_lab(cmsHPROFILE device, const std::vector<std::uint16_t>& in,
                                   std::size_t channels) {
  const cmsUInt32Number fmt = channels == 1   ? TYPE_GRAY_16
                              : channels == 3 ? TYPE_RGB_16
                                              : TYPE_CMYK_16;
  LcmsProfile lab(cmsCreateLab4Profile(nullptr));
  cmsHTRANSFORM t =
      cmsCreateTransform(device, fmt, lab.handle, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                         cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  if (!t) return {};
  std::vector<cmsCIELab> out(in.size() / channels);
  cmsDoTransform(t, in.data(), out.data(), static_cast<cmsUInt32Number>(out.size()));
  cmsDeleteTransform(t);
  return out;
}

std::vector<std::uint16_t> device_grid(std::size_t channels) {
  const std::uint32_t levels = channels == 4 ? 5 : 9;
  std::size_t count = 1;
  for (std::size_t c = 0; c < channels; ++c) count *= levels;
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t r = i;
    for (std::size_t c = 0; c < channels; ++c, r /= levels) {
      out.push_back(static_cast<std::uint16_t>(65535 * (r % levels) / (levels - 1)));
    }
  }
  return out;
}

double delta_e(const cmsCIELab& a, const cmsCIELab& b) {
  return std::hypot(a.L - b.L, a.a - b.a, a.b - b.b);
}

TEST(WriteLcms, OurProfilesOpenWithTheirTags) {
  struct Case {
    Profile profile;
    cmsProfileClassSignature cls;
    cmsColorSpaceSignature space;
    cmsColorSpaceSignature pcs;
    std::vector<cmsTagSignature> tags;
  };
  const Case cases[] = {
      {rgb_matrix_profile(),
       cmsSigDisplayClass,
       cmsSigRgbData,
       cmsSigXYZData,
       {cmsSigProfileDescriptionTag, cmsSigCopyrightTag, cmsSigMediaWhitePointTag,
        cmsSigMediaBlackPointTag, cmsSigChromaticAdaptationTag, cmsSigRedColorantTag,
        cmsSigGreenColorantTag, cmsSigBlueColorantTag, cmsSigRedTRCTag, cmsSigGreenTRCTag,
        cmsSigBlueTRCTag}},
      {cmyk_mft_profile(),
       cmsSigOutputClass,
       cmsSigCmykData,
       cmsSigLabData,
       {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigBToA0Tag, cmsSigBToA2Tag}},
      {rgb_ab_profile(),
       cmsSigDisplayClass,
       cmsSigRgbData,
       cmsSigXYZData,
       {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigBToA0Tag, cmsSigBToA1Tag,
        cmsSigBToA2Tag}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile.description);
    LcmsProfile h(encode(c.profile));
    ASSERT_TRUE(h.handle);
    EXPECT_EQ(cmsGetDeviceClass(h.handle), c.cls);
    EXPECT_EQ(cmsGetColorSpace(h.handle), c.space);
    EXPECT_EQ(cmsGetPCS(h.handle), c.pcs);
    EXPECT_EQ(cmsGetEncodedICCversion(h.handle), 0x04300000u);
    EXPECT_EQ(cmsGetHeaderRenderingIntent(h.handle), c.profile.intent);
    for (cmsTagSignature tag : c.tags) EXPECT_TRUE(cmsReadTag(h.handle, tag)) << tag;
  }
  // Texts come back from lcms2 as the same characters.
  Profile p;
  p.description = "Caf\xC3\xA9 \xE2\x82\xAC";
  p.copyright = "plain";
  LcmsProfile h(encode(p));
  wchar_t text[64] = {};
  cmsGetProfileInfo(h.handle, cmsInfoDescription, "en", "US", text, 64);
  EXPECT_EQ(std::wstring(text), L"Caf\u00E9 \u20AC");
  cmsGetProfileInfo(h.handle, cmsInfoCopyright, "en", "US", text, 64);
  EXPECT_EQ(std::wstring(text), L"plain");
}

// A matrix/shaper profile whose colorant rows sum to the D50 white: lcms2
// maps RGB white to Lab white and a mid colour to what the matrix and the
// gamma curves give.
TEST(WriteLcms, MatrixShaperColoursAsLcmsReadsThem) {
  Profile p = fresh();
  const double x0 = q(0.4361), x1 = q(0.3851), y0 = q(0.2225), y1 = q(0.7169), z0 = q(0.0139),
               z1 = q(0.0971);
  p.colorants =
      math::Mat3{x0, x1, q(0.9642) - x0 - x1, y0, y1, 1.0 - y0 - y1, z0, z1, q(0.8249) - z0 - z1};
  p.rgb_trc = std::array<Curve, 3>{Curve::gamma(2.2), Curve::gamma(2.2), Curve::gamma(2.2)};
  LcmsProfile h(encode(p));
  const std::vector<cmsCIELab> lab =
      lcms_to_lab(h.handle, {65535, 65535, 65535, 0, 0, 0, 32768, 13107, 52428}, 3);
  ASSERT_EQ(lab.size(), 3u);
  EXPECT_NEAR(lab[0].L, 100.0, 1e-3);
  EXPECT_NEAR(lab[0].a, 0.0, 1e-3);
  EXPECT_NEAR(lab[0].b, 0.0, 1e-3);
  EXPECT_NEAR(lab[1].L, 0.0, 1e-3);

  const math::Xyz rgb{std::pow(32768 / 65535.0, q(2.2)), std::pow(13107 / 65535.0, q(2.2)),
                      std::pow(52428 / 65535.0, q(2.2))};
  const math::Mat3& m = *p.colorants;
  cmsCIEXYZ in{m[0] * rgb[0] + m[1] * rgb[1] + m[2] * rgb[2],
               m[3] * rgb[0] + m[4] * rgb[1] + m[5] * rgb[2],
               m[6] * rgb[0] + m[7] * rgb[1] + m[8] * rgb[2]};
  cmsCIELab expected;
  cmsXYZ2Lab(cmsD50_XYZ(), &expected, &in);
  EXPECT_LT(delta_e(lab[2], expected), 0.01);
}

// Our re-encoding of each installed profile gives, through lcms2, the colours
// lcms2 gives for the original file: ΔE76 below 0.001 at every probe.
TEST(WriteLcms, InstalledProfilesGiveTheSameColoursReencoded) {
  const auto paths = installed_profiles();
  if (paths.empty()) GTEST_SKIP() << "no profiles in /usr/share/color/icc";
  int compared = 0;
  for (const auto& path : paths) {
    const Bytes original = read_file(path);
    const auto parsed = Profile::parse(original);
    if (!parsed) continue;
    const std::size_t channels = parsed->color_space.channels();
    if (channels != 1 && channels != 3 && channels != 4) continue;
    if (parsed->profile_class == ProfileClass::DeviceLink ||
        parsed->profile_class == ProfileClass::Abstract) {
      continue;
    }
    LcmsProfile theirs(original);
    LcmsProfile ours(encode(*parsed));
    ASSERT_TRUE(ours.handle) << path;
    if (!theirs.handle) continue;
    const std::vector<std::uint16_t> grid = device_grid(channels);
    const auto expected = lcms_to_lab(theirs.handle, grid, channels);
    if (expected.empty()) continue;
    const auto got = lcms_to_lab(ours.handle, grid, channels);
    ASSERT_EQ(got.size(), expected.size()) << path;
    double worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
      worst = std::max(worst, delta_e(got[i], expected[i]));
    EXPECT_LT(worst, 0.001) << path;
    ++compared;
  }
  RecordProperty("profiles_compared", compared);
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace marblewick_cms::write
