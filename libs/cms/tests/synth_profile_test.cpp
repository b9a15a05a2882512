// The synthetic coated CMYK profile: the CMYK-to-Lab sampling, the gamut
// boundary and its compression, the Lab-to-CMYK tables, the assembled
// profile and its bytes, and the profile read by our parser and by lcms2 (a
// reference only).
//
// The full profile takes about a second to build; the tests that need it
// share one copy per test process.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/cms/synth/coated_profile.hpp"
#include "libs/cms/synth/separation.hpp"
#include "libs/cms/write.hpp"
#include "libs/testing/lcms/lcms.hpp"

namespace marblewick_cms::synth {
namespace {

using LcmsProfile = marblewick_testing::lcms::Profile;
using LcmsTransform = marblewick_testing::lcms::Transform;
using marblewick_testing::lcms::kReference;

// Worked values are given to four decimals.
constexpr double kFourDecimals = 0.5e-4 + 1e-9;

const CmykSynthOptions& builtin_options() {
  static const CmykSynthOptions options = CmykSynthOptions::builtin();
  return options;
}

const CmykModel& builtin_model() {
  static const CmykModel model = CmykModel::coated(builtin_options().dot_gain);
  return model;
}

const GamutBoundary& builtin_boundary() {
  static const GamutBoundary boundary = gamut_boundary(builtin_model(), builtin_options());
  return boundary;
}

const Profile& coated() {
  static const Profile profile = cmyk_profile(builtin_options());
  return profile;
}

// Legacy 16-bit Lab encoding (as fractions of 65535) to L*a*b*.
Triple decode_lab(const float* v) {
  return {v[0] * 100.0 * 65535.0 / 65280.0, v[1] * 65535.0 / 256.0 - 128.0,
          v[2] * 65535.0 / 256.0 - 128.0};
}

double delta_e76(const Triple& a, const Triple& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

const Clut& clut_of(const Lut& lut) {
  const auto* stage = lut.stages.at(1).get_if<Stage::Clut>();
  if (stage == nullptr) ADD_FAILURE() << "second stage is not a table";
  static const Clut empty({1}, 1, {0.0f});
  return stage != nullptr ? stage->clut : empty;
}

// The four inks at node (i, j, l) of a Lab-to-CMYK table.
std::array<float, 4> inks_at(const Clut& table, std::size_t i, std::size_t j, std::size_t l) {
  const std::size_t n = table.grid()[0];
  const float* v = table.data().data() + ((i * n + j) * n + l) * 4;
  return {v[0], v[1], v[2], v[3]};
}

void expect_inks(const std::array<float, 4>& got, const std::array<double, 4>& want,
                 const std::string& what) {
  SCOPED_TRACE(what);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], kFourDecimals) << "ink " << i;
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
         (std::uint32_t{b.at(at + 2)} << 8) | std::uint32_t{b.at(at + 3)};
}
std::uint32_t sig(std::string_view s) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// ---- CMYK-to-Lab table ------------------------------------------------------

TEST(SynthA2bTable, GridOrderAndLegacyLabEncoding) {
  const Clut table = a2b_table(builtin_model(), builtin_options());
  ASSERT_EQ(table.grid(), (std::vector<std::uint32_t>{11, 11, 11, 11}));
  ASSERT_EQ(table.outputs(), 3u);
  ASSERT_EQ(table.data().size(), 14641u * 3);

  // Bare paper: L* 100, a* = b* = 0 in the legacy encoding.
  EXPECT_EQ(table.data()[0], static_cast<float>(0.9961089494163424));
  EXPECT_EQ(table.data()[1], static_cast<float>(0.5000076295109483));
  EXPECT_EQ(table.data()[2], static_cast<float>(0.5000076295109483));

  // Solids and overprints, C slowest and K fastest.
  struct Case {
    std::size_t c, m, y, k;  // grid indices
    Triple lab;
  };
  const Case cases[] = {
      {10, 0, 0, 0, {58.1982, -38.6667, -50.3888}},
      {0, 10, 0, 0, {50.8829, 77.3333, -1.9101}},
      {0, 0, 10, 0, {93.7297, -5.2252, 98.1407}},
      {0, 0, 0, 10, {17.4414, 0.0, 0.5963}},
      {10, 10, 0, 0, {25.8018, 22.9910, -46.8295}},
      {10, 10, 10, 0, {24.7568, 0.0, 0.7268}},
      {10, 10, 10, 10, {6.0297, 0.0, 0.0790}},
      {5, 5, 5, 0, {48.9390, 7.2797, 8.7485}},
      {5, 0, 0, 0, {74.3509, -22.0487, -30.4900}},
  };
  for (const Case& c : cases) {
    const std::size_t node = ((c.c * 11 + c.m) * 11 + c.y) * 11 + c.k;
    const Triple got = decode_lab(table.data().data() + node * 3);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(got[i], c.lab[i], kFourDecimals)
          << "node " << c.c << "," << c.m << "," << c.y << "," << c.k << " channel " << i;
    }
  }

  // Coordinates are divided in single precision: K at node 3 is 0.3f.
  const Triple k3 = builtin_model().lab(0.0, 0.0, 0.0, static_cast<double>(0.3f));
  EXPECT_EQ(table.data()[3 * 3], static_cast<float>(k3[0] / 100.390625));
}

TEST(SynthA2bTable, SmallGrids) {
  CmykSynthOptions one = builtin_options();
  one.a2b_grid = 1;
  const Clut single = a2b_table(builtin_model(), one);
  EXPECT_EQ(single.grid(), (std::vector<std::uint32_t>{1, 1, 1, 1}));
  EXPECT_EQ(single.data(), (std::vector<float>{static_cast<float>(0.9961089494163424),
                                               static_cast<float>(0.5000076295109483),
                                               static_cast<float>(0.5000076295109483)}));

  CmykSynthOptions two = builtin_options();
  two.a2b_grid = 2;
  const Clut corners = a2b_table(builtin_model(), two);
  ASSERT_EQ(corners.data().size(), 16u * 3);
  // The last node is all four inks solid.
  const Triple all = decode_lab(corners.data().data() + 15 * 3);
  EXPECT_NEAR(all[0], 6.0297, kFourDecimals);
  EXPECT_NEAR(all[2], 0.0790, kFourDecimals);

  CmykSynthOptions none = builtin_options();
  none.a2b_grid = 0;
  EXPECT_THROW(a2b_table(builtin_model(), none), marblewick_base::Panic);
  none.b2a_grid = 0;
  EXPECT_THROW(b2a_table(builtin_model(), none, nullptr), marblewick_base::Panic);
}

// ---- Gamut boundary ---------------------------------------------------------

TEST(SynthGamutBoundary, BuiltinModelReach) {
  const GamutBoundary& b = builtin_boundary();
  EXPECT_NEAR(b.min_lightness, 6.085606686284564, 1e-13);

  std::size_t best = 0;
  for (std::size_t i = 0; i < b.max_chroma.size(); ++i) {
    ASSERT_TRUE(std::isfinite(b.max_chroma[i]) && b.max_chroma[i] >= 0.0) << i;
    if (b.max_chroma[i] > b.max_chroma[best]) best = i;
  }
  // Near the yellow solid: L* 92.5, hue 95°.
  EXPECT_EQ(best / GamutBoundary::hue_steps, 37u);
  EXPECT_EQ(best % GamutBoundary::hue_steps, 19u);
  EXPECT_NEAR(b.max_chroma[best], 98.28, 0.005);
}

TEST(SynthGamutBoundary, PerceptualTargetsOfWorkedPoints) {
  const GamutBoundary& b = builtin_boundary();
  const double a = -0.001953125;

  // Chroma below the knee passes; lightness maps 0..100 onto min_lightness..100.
  const Triple mid = compress_into_gamut(b, {50.1953125, a, a});
  EXPECT_NEAR(mid[0], 53.2262, kFourDecimals);
  EXPECT_NEAR(mid[1], a, 1e-15);
  EXPECT_NEAR(mid[2], a, 1e-15);

  const Triple blue = compress_into_gamut(b, {50.1953125, a, -128.0});
  EXPECT_NEAR(blue[0], 53.2262, kFourDecimals);
  EXPECT_NEAR(blue[1], -0.0006, kFourDecimals);
  EXPECT_NEAR(blue[2], -39.3402, kFourDecimals);

  EXPECT_NEAR(compress_into_gamut(b, {100.390625, a, a})[0], 100.0, 1e-12);
  EXPECT_NEAR(compress_into_gamut(b, {0.0, a, a})[0], b.min_lightness, 1e-12);

  // Below 1e-9 of chroma the target is exactly neutral.
  const Triple grey = compress_into_gamut(b, {40.0, 3e-10, -4e-10});
  EXPECT_EQ(grey[1], 0.0);
  EXPECT_EQ(grey[2], 0.0);
}

TEST(SynthGamutBoundary, CompressionOnHandMadeBoundary) {
  constexpr double kPi = 3.14159265358979323846;
  auto deg = [&](double d) { return d * kPi / 180.0; };
  auto chroma_of = [](const Triple& lab) { return std::hypot(lab[1], lab[2]); };
  auto polar = [](double l, double c, double h) {
    return Triple{l, c * std::cos(h), c * std::sin(h)};
  };

  // Rows 10 + row everywhere; hue columns 0 and 71 set apart to see the wrap.
  GamutBoundary b;
  b.min_lightness = 0.0;
  for (std::size_t row = 0; row < GamutBoundary::lightness_steps; ++row) {
    for (std::size_t col = 0; col < GamutBoundary::hue_steps; ++col) {
      b.max_chroma[row * GamutBoundary::hue_steps + col] = 10.0 + static_cast<double>(row);
    }
  }
  b.max_chroma[20 * 72 + 71] = 10.0;
  b.max_chroma[20 * 72 + 0] = 20.0;

  struct Case {
    const char* what;
    double lightness, hue;
    double reach;
  };
  const Case cases[] = {
      {"between rows 20 and 21", 51.25, deg(40.0), 30.5},
      {"top row repeats", 100.0, deg(40.0), 50.0},
      {"hue wraps from column 71 to 0", 50.0, deg(357.5), 15.0},
      {"negative hue is the same turn", 50.0, deg(-2.5), 15.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(b.chroma_at(c.lightness, c.hue), c.reach, 1e-9);
    // Beyond the knee (0.8 of the reach) chroma rolls off towards the reach.
    const double over = 2.0 * c.reach;
    const double knee = 0.8 * c.reach;
    const Triple t = compress_into_gamut(b, polar(c.lightness, over, c.hue));
    EXPECT_NEAR(chroma_of(t), knee + (c.reach - knee) * std::tanh((over - knee) / (c.reach - knee)),
                1e-9);
    EXPECT_NEAR(std::atan2(t[2], t[1]), std::remainder(c.hue, 2 * kPi), 1e-12);
    EXPECT_EQ(t[0], c.lightness);
    // At the knee nothing changes.
    EXPECT_NEAR(chroma_of(compress_into_gamut(b, polar(c.lightness, knee, c.hue))), knee, 1e-9);
  }

  // A zero boundary still has a reach of 0.001.
  GamutBoundary empty;
  empty.min_lightness = 0.0;
  EXPECT_EQ(empty.chroma_at(50.0, 1.0), 0.001);
  EXPECT_LE(chroma_of(compress_into_gamut(empty, {50.0, 5.0, 5.0})), 0.001);
}

// ---- Lab-to-CMYK tables -----------------------------------------------------

// Each point is seeded by the previous point of its row; rows run in parallel
// but the table equals this serial walk.
TEST(SynthB2aTable, RowsSolvedInOrderOfIncreasingB) {
  CmykSynthOptions options = builtin_options();
  options.b2a_grid = 5;
  for (const GamutBoundary* boundary : {static_cast<const GamutBoundary*>(nullptr),
                                        &builtin_boundary()}) {
    SCOPED_TRACE(boundary ? "perceptual" : "colorimetric");
    const Clut table = b2a_table(builtin_model(), options, boundary);
    ASSERT_EQ(table.grid(), (std::vector<std::uint32_t>{5, 5, 5}));
    ASSERT_EQ(table.outputs(), 4u);

    std::vector<float> want;
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        std::optional<Triple> seed;
        for (int l = 0; l < 5; ++l) {
          Triple target{i / 4.0 * 100.0 * 65535.0 / 65280.0, j / 4.0 * 65535.0 / 256.0 - 128.0,
                        l / 4.0 * 65535.0 / 256.0 - 128.0};
          if (boundary) target = compress_into_gamut(*boundary, target);
          const Separation s = separate(builtin_model(), options, target, seed);
          for (double v : {s.c, s.m, s.y, s.k}) want.push_back(static_cast<float>(v));
          seed = Triple{s.c, s.m, s.y};
        }
      }
    }
    EXPECT_EQ(table.data(), want);
  }

  // A one-point grid sits at code 0 (L* 0, a* = b* = -128).
  options.b2a_grid = 1;
  const Clut single = b2a_table(builtin_model(), options, nullptr);
  const Separation s = separate(builtin_model(), options, {0.0, -128.0, -128.0});
  EXPECT_EQ(single.data(), (std::vector<float>{static_cast<float>(s.c), static_cast<float>(s.m),
                                               static_cast<float>(s.y), static_cast<float>(s.k)}));
}

// ---- The assembled profile (shared, built once per process) -----------------

TEST(SynthCoatedProfile, FieldsLookupsAndWorkedGridPoints) {
  const Profile& p = coated();
  EXPECT_EQ(p.profile_class, ProfileClass::Output);
  EXPECT_EQ(p.color_space, ColorSpace::Cmyk);
  EXPECT_EQ(p.pcs, Pcs::Lab);
  EXPECT_EQ(p.intent, 0);
  EXPECT_EQ(p.version, (std::array<std::uint8_t, 2>{4, 0x30}));
  EXPECT_EQ(p.description, "Zelvo Vurer Coated CMYK (synthetic, 300% TAC, medium GCR)");
  EXPECT_EQ(p.copyright, kCoatedCopyright);
  EXPECT_EQ(p.white_point, (math::Xyz{0.844818115234375, 0.876190185546875, 0.74566650390625}));
  EXPECT_FALSE(p.black_point || p.chad || p.colorants || p.rgb_trc || p.gray_trc);

  // Every lookup: identity two-sample tables around the table, "mft2".
  auto expect_shape = [](const std::optional<Lut>& lut, std::uint32_t in, std::uint32_t out,
                         std::uint32_t grid, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(lut.has_value());
    EXPECT_EQ(lut->kind, LutKind::Lut16);
    EXPECT_EQ(lut->inputs, in);
    EXPECT_EQ(lut->outputs, out);
    ASSERT_EQ(lut->stages.size(), 3u);
    const Stage identity_in(Stage::Curves{std::vector<Curve>(in, Curve::table({0.0f, 1.0f}))});
    const Stage identity_out(Stage::Curves{std::vector<Curve>(out, Curve::table({0.0f, 1.0f}))});
    EXPECT_EQ(lut->stages[0], identity_in);
    EXPECT_EQ(lut->stages[2], identity_out);
    EXPECT_EQ(clut_of(*lut).grid(), std::vector<std::uint32_t>(in, grid));
    EXPECT_EQ(clut_of(*lut).outputs(), out);
  };
  for (std::size_t i = 0; i < 3; ++i) {
    expect_shape(p.a2b[i], 4, 3, 11, "A2B");
    expect_shape(p.b2a[i], 3, 4, 21, "B2A");
  }
  EXPECT_EQ(p.a2b[0], p.a2b[1]);
  EXPECT_EQ(p.a2b[0], p.a2b[2]);
  EXPECT_EQ(clut_of(*p.a2b[0]), a2b_table(builtin_model(), builtin_options()));
  EXPECT_EQ(p.b2a[0], p.b2a[2]);

  const Clut& perceptual = clut_of(*p.b2a[0]);
  const Clut& colorimetric = clut_of(*p.b2a[1]);
  expect_inks(inks_at(colorimetric, 10, 10, 10), {0.3808, 0.2579, 0.2463, 0.2052},
              "colorimetric grey");
  expect_inks(inks_at(perceptual, 10, 10, 10), {0.3771, 0.2549, 0.2436, 0.1641},
              "perceptual grey");
  expect_inks(inks_at(colorimetric, 10, 10, 0), {1.0, 0.3833, 0.0, 0.0},
              "colorimetric b* -128");
  const auto far = inks_at(perceptual, 10, 10, 0);
  expect_inks(far, {0.6667, 0.3504, 0.0, 0.0}, "perceptual b* -128");
  EXPECT_NEAR(delta_e76(builtin_model().lab(far[0], far[1], far[2], far[3]),
                        {53.2262, -0.0006, -39.3402}),
              2.84, 0.005);
  EXPECT_EQ(inks_at(colorimetric, 20, 10, 10), (std::array<float, 4>{0, 0, 0, 0}));

  // The perceptual table rescales lightness below L* 100, so it differs from
  // the colorimetric one on every row but the top one.
  for (std::size_t i = 0; i < 20; ++i) {
    std::size_t differing = 0;
    for (std::size_t j = 0; j < 21; ++j) {
      for (std::size_t l = 0; l < 21; ++l) {
        if (inks_at(perceptual, i, j, l) != inks_at(colorimetric, i, j, l)) ++differing;
      }
    }
    EXPECT_GT(differing, 21u * 21u * 9 / 10) << "lightness row " << i;
  }
}

TEST(SynthCoatedProfile, BytesLayoutAndParseReadsBack) {
  const Profile& p = coated();
  ASSERT_TRUE(p.bytes);
  const std::vector<std::uint8_t>& b = *p.bytes;
  EXPECT_EQ(b, write::encode(p));
  EXPECT_EQ(p.to_bytes().get(), p.bytes.get());

  EXPECT_EQ(be32(b, 0), b.size());
  EXPECT_EQ(be32(b, 8), 0x04300000u);
  EXPECT_EQ(be32(b, 12), sig("prtr"));
  EXPECT_EQ(be32(b, 16), sig("CMYK"));
  EXPECT_EQ(be32(b, 20), sig("Lab "));
  EXPECT_EQ(be32(b, 64), 0u);

  // Nine tags; the three A2B share one block, B2A0 and B2A2 another.
  ASSERT_EQ(be32(b, 128), 9u);
  const char* names[] = {"desc", "cprt", "wtpt", "A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"};
  std::uint32_t offset[9], size[9];
  for (std::size_t t = 0; t < 9; ++t) {
    EXPECT_EQ(be32(b, 132 + 12 * t), sig(names[t]))
        << names[t];
    offset[t] = be32(b, 136 + 12 * t);
    size[t] = be32(b, 140 + 12 * t);
  }
  EXPECT_EQ(offset[3], offset[4]);
  EXPECT_EQ(offset[3], offset[5]);
  EXPECT_EQ(offset[6], offset[8]);
  EXPECT_NE(offset[6], offset[7]);
  // "mft2": channels, grid points, two-entry curve tables.
  struct Mft {
    std::size_t tag;
    std::uint32_t in, out, grid;
  };
  for (const Mft& m : {Mft{3, 4, 3, 11}, Mft{6, 3, 4, 21}, Mft{7, 3, 4, 21}}) {
    SCOPED_TRACE(names[m.tag]);
    const std::size_t at = offset[m.tag];
    EXPECT_EQ(be32(b, at), sig("mft2"));
    EXPECT_EQ(be32(b, at + 8), (m.in << 24) | (m.out << 16) | (m.grid << 8));
    EXPECT_EQ(be32(b, at + 48), 0x00020002u);
    std::size_t nodes = 1;
    for (std::uint32_t i = 0; i < m.in; ++i) nodes *= m.grid;
    EXPECT_EQ(size[m.tag], 52 + 2 * (2 * m.in + nodes * m.out + 2 * m.out));
  }

  auto parsed = Profile::parse(b);
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(parsed->profile_class, ProfileClass::Output);
  EXPECT_EQ(parsed->color_space, ColorSpace::Cmyk);
  EXPECT_EQ(parsed->pcs, Pcs::Lab);
  EXPECT_EQ(parsed->intent, 0);
  EXPECT_EQ(parsed->version, p.version);
  EXPECT_EQ(parsed->description, p.description);
  EXPECT_EQ(parsed->copyright, p.copyright);
  EXPECT_EQ(parsed->white_point, p.white_point);

  // The lookups come back with every table value at 16-bit resolution.
  auto quantised = [](const Lut& lut) {
    Lut q = lut;
    auto* stage = q.stages[1].get_if<Stage::Clut>();
    std::vector<float> data = stage->clut.data();
    for (float& v : data) {
      v = static_cast<float>(static_cast<std::uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f +
                                                        0.5f)) /
          65535.0f;
    }
    stage->clut = Clut(stage->clut.grid(), stage->clut.outputs(), std::move(data));
    return q;
  };
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(parsed->a2b[i] && parsed->b2a[i]) << i;
    EXPECT_EQ(*parsed->a2b[i], quantised(*p.a2b[i])) << "A2B" << i;
    EXPECT_EQ(*parsed->b2a[i], quantised(*p.b2a[i])) << "B2A" << i;
  }
}

// ---- lcms2 reads our bytes as the model's colours ----------------------------

// lcms2 evaluates "mft2" lookups with a Lab input trilinearly, where our
// tables interpolate tetrahedrally, so Lab-to-CMYK results agree exactly
// only at grid nodes; between nodes the comparison is by colour.
TEST(SynthCoatedProfile, Lcms2ConvertsThroughIt) {
  const Profile& p = coated();
  const std::vector<std::uint8_t>& bytes = *p.bytes;
  LcmsProfile ours(bytes);
  ASSERT_NE(ours.handle, nullptr);
  EXPECT_EQ(cmsGetEncodedICCversion(ours.handle), 0x04300000u);
  EXPECT_EQ(cmsGetDeviceClass(ours.handle), cmsSigOutputClass);
  EXPECT_EQ(cmsGetColorSpace(ours.handle), cmsSigCmykData);
  EXPECT_EQ(cmsGetPCS(ours.handle), cmsSigLabData);
  LcmsProfile lab(cmsCreateLab4Profile(nullptr));

  LcmsTransform to_lab(ours, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                       kReference);
  LcmsTransform to_cmyk(lab, TYPE_Lab_DBL, ours, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC,
                        kReference);
  ASSERT_TRUE(to_lab.handle && to_cmyk.handle);

  // CMYK to Lab: at the grid nodes lcms2 gives the model's colours (so our
  // legacy Lab encoding is the file's), and between them the colours of our
  // own table evaluation.
  const Clut& device_to_lab = clut_of(*p.a2b[1]);
  double worst_node = 0.0, worst_between = 0.0;
  for (int c = 0; c <= 10; c += 2) {
    for (int m = 0; m <= 10; m += 2) {
      for (int y = 0; y <= 10; y += 2) {
        for (int k = 0; k <= 10; k += 2) {
          const double node[4] = {c * 10.0, m * 10.0, y * 10.0, k * 10.0};
          cmsCIELab out;
          cmsDoTransform(to_lab.handle, node, &out, 1);
          const Triple want = builtin_model().lab(c / 10.0, m / 10.0, y / 10.0, k / 10.0);
          worst_node = std::max(worst_node, delta_e76({out.L, out.a, out.b}, want));

          // A point inside the cell above the node.
          const float between[4] = {(c + 0.3f) / 10.5f, (m + 0.6f) / 10.5f,
                                    (y + 0.2f) / 10.5f, (k + 0.7f) / 10.5f};
          const double in[4] = {between[0] * 100.0, between[1] * 100.0, between[2] * 100.0,
                                between[3] * 100.0};
          cmsDoTransform(to_lab.handle, in, &out, 1);
          float encoded[3];
          device_to_lab.eval(between, encoded);
          worst_between = std::max(worst_between, delta_e76({out.L, out.a, out.b},
                                                            decode_lab(encoded)));
        }
      }
    }
  }
  EXPECT_LT(worst_node, 0.01);
  EXPECT_LT(worst_between, 0.01);

  // Lab to CMYK at the worked grid points, by intent tag.
  struct Node {
    const char* what;
    cmsTagSignature tag;
    std::size_t l;  // b* index; L* and a* at index 10
    std::array<double, 4> inks;
  };
  const Node nodes[] = {
      {"B2A0 grey", cmsSigBToA0Tag, 10, {0.3771, 0.2549, 0.2436, 0.1641}},
      {"B2A1 grey", cmsSigBToA1Tag, 10, {0.3808, 0.2579, 0.2463, 0.2052}},
      {"B2A2 grey", cmsSigBToA2Tag, 10, {0.3771, 0.2549, 0.2436, 0.1641}},
      {"B2A0 b* -128", cmsSigBToA0Tag, 0, {0.6667, 0.3504, 0.0, 0.0}},
      {"B2A1 b* -128", cmsSigBToA1Tag, 0, {1.0, 0.3833, 0.0, 0.0}},
  };
  for (const Node& node : nodes) {
    SCOPED_TRACE(node.what);
    // The tag's own lookup, on its 0..1 table scale.
    auto* lut = static_cast<cmsPipeline*>(cmsReadTag(ours.handle, node.tag));
    ASSERT_NE(lut, nullptr);
    const cmsFloat32Number in[3] = {0.5f, 0.5f, static_cast<float>(node.l) / 20.0f};
    cmsFloat32Number out[4];
    cmsPipelineEvalFloat(in, out, lut);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(out[i], node.inks[i], kFourDecimals + 1e-5);
  }
  const cmsCIELab grey{50.1953125, -0.001953125, -0.001953125};
  double inks[4];
  cmsDoTransform(to_cmyk.handle, &grey, inks, 1);
  expect_inks({static_cast<float>(inks[0] / 100), static_cast<float>(inks[1] / 100),
               static_cast<float>(inks[2] / 100), static_cast<float>(inks[3] / 100)},
              {0.3808, 0.2579, 0.2463, 0.2052}, "relative colorimetric transform, grey");

  // Colours the separation reaches survive Lab -> CMYK -> Lab through the
  // colorimetric tables within ΔE2000 2.5 (0.5 on average); the 21-point Lab
  // grid is what limits it.
  double worst = 0.0, sum = 0.0;
  int count = 0;
  for (int l_star = 10; l_star <= 100; l_star += 10) {
    for (int a = -80; a <= 80; a += 20) {
      for (int b = -80; b <= 100; b += 20) {
        const Triple want{static_cast<double>(l_star), static_cast<double>(a),
                          static_cast<double>(b)};
        if (separate(builtin_model(), builtin_options(), want).residual > 1e-3) continue;
        const cmsCIELab in{want[0], want[1], want[2]};
        double cmyk[4];
        cmsCIELab back;
        cmsDoTransform(to_cmyk.handle, &in, cmyk, 1);
        cmsDoTransform(to_lab.handle, cmyk, &back, 1);
        const double de = cmsCIE2000DeltaE(&in, &back, 1, 1, 1);
        worst = std::max(worst, de);
        sum += de;
        ++count;
      }
    }
  }
  ASSERT_GT(count, 50);
  EXPECT_LT(worst, 2.5);
  EXPECT_LT(sum / count, 0.5);
  RecordProperty("round_trip_worst_de2000", std::to_string(worst));
}

}  // namespace
}  // namespace marblewick_cms::synth
