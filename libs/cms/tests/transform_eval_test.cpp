// Per-colour evaluation: the matrix/shaper, table and pipeline forms, the
// output step, the contract checks, and the fast forms against the stored
// pipeline and against lcms2 on installed profiles and on a CMYK profile
// lcms2 writes (8-bit codes for matrix/shaper, CIEDE2000 for tables).

#include "libs/cms/transform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/cms/tests/memory_profiles.hpp"
#include "libs/cms/transform/eval.hpp"
#include "libs/testing/lcms/lcms.hpp"
#include "libs/testing/panic/panic.hpp"

namespace marblewick_cms::transform {
namespace {

using LcmsProfile = marblewick_testing::lcms::Profile;
using LcmsTransform = marblewick_testing::lcms::Transform;
using marblewick_testing::lcms::delta_e2000;
using marblewick_testing::lcms::kReference;

using marblewick_testing::panic_message;
using namespace memory_profiles;
using pipeline::Stage;

constexpr TransformOptions kRelative{Intent::RelativeColorimetric, false, false};

Transform from_stages(std::vector<Stage> stages, std::uint32_t in, std::uint32_t out) {
  return Transform::from_pipeline(Pipeline{std::move(stages), in, out}, kRelative);
}

std::array<float, 16> eval(const Transform& t, std::array<float, 16> in) {
  std::array<float, 16> out{};
  t.eval_fast(std::span<const float>(in).first(t.in_channels),
              std::span<float>(out).first(t.out_channels));
  return out;
}

// ---- Matrix/shaper form --------------------------------------------------------

TEST(EvalShaper, InputCurvesInterpolateAndExtendTheirEndSegments) {
  const Transform t =
      from_stages({Stage(Stage::Curves{std::vector<Curve>(3, Curve::gamma(2.2))})}, 3, 3);
  const auto& curve = std::get<Core::MatrixShaper>(t.core.value).input_curves[0];
  // 1.0 is the end of the last segment: entry 4096.
  EXPECT_EQ(eval(t, {1.0f})[0], curve[4096]);
  // 1.5: f = 6144 on the last segment (4095 ... 4096), extended.
  EXPECT_EQ(eval(t, {1.5f})[0], curve[4095] + (curve[4096] - curve[4095]) * (6144.0f - 4095.0f));
  EXPECT_GT(eval(t, {1.5f})[0], 1.0f);
  // Below 0 the first segment is extended.
  EXPECT_EQ(eval(t, {-0.25f})[0], curve[0] + (curve[1] - curve[0]) * -1024.0f);
  // Between samples: f = 4096 * 0.3 in f32.
  const float f = 4096.0f * 0.3f;
  const std::size_t i = static_cast<std::size_t>(std::floor(f));
  EXPECT_EQ(eval(t, {0.3f})[0],
            curve[i] + (curve[i + 1] - curve[i]) * (f - static_cast<float>(i)));
  EXPECT_NEAR(eval(t, {0.3f})[0], std::pow(0.3, 2.2), 1e-6);
}

TEST(EvalShaper, MatrixIsUnboundedAndSumsInColumnOrder) {
  const Stage m{Stage::Matrix{{2, 0, 0, 0, 1, 1, -1, 0, 0, 0.25, 0.5, 0.125}, {0, 0.5, 0, 1}, 4, 3}};
  const Transform t = from_stages({m}, 3, 4);
  const auto out = eval(t, {0.9f, 0.8f, 0.7f});
  EXPECT_EQ(out[0], 1.8f);
  EXPECT_EQ(out[1], 0.8f + 0.5f + 0.7f);  // row 1: 0*0.9 + 0.5, + 0.8, + 0.7
  EXPECT_EQ(out[2], -0.9f);
  EXPECT_EQ(out[3], 0.25f * 0.9f + 1.0f + 0.5f * 0.8f + 0.125f * 0.7f);

  // No columns: the offsets alone.
  const Transform zero = from_stages({Stage(Stage::Matrix{{}, {0.25, 3}, 2, 0})}, 3, 2);
  EXPECT_EQ(eval(zero, {0.9f, 0.8f, 0.7f})[1], 3.0f);
}

TEST(EvalShaper, NoStagesCopiesInputs) {
  const Transform t = from_stages({}, 4, 4);
  ASSERT_EQ(t.core.kind(), Core::Kind::MatrixShaper);
  const auto out = eval(t, {1.7f, -0.3f, 0.5f, std::numeric_limits<float>::infinity()});
  EXPECT_EQ(out[0], 1.7f);
  EXPECT_EQ(out[1], -0.3f);
  EXPECT_EQ(out[2], 0.5f);
  EXPECT_EQ(out[3], std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(eval(t, {std::nanf("")})[0]));
}

// ---- Output step ---------------------------------------------------------------------

TEST(EvalFinish, FourthRootLookupOfTheOutputTables) {
  const Transform t =
      from_stages({Stage(Stage::InverseCurves{std::vector<Curve>(3, Curve::gamma(2.2))})}, 3, 3);
  ASSERT_TRUE(t.output_curves);
  const auto& table = (*t.output_curves)[0];
  const auto finish = [&](float b) {
    std::array<float, 16> values{b};
    std::array<float, 3> out{};
    t.finish(values, out);
    return out[0];
  };
  EXPECT_EQ(finish(0.0f), table[0]);
  EXPECT_EQ(finish(-1.0f), table[0]);
  EXPECT_EQ(finish(1.0f), table[4095]);  // x = 4095, i = 4094, fraction 1
  EXPECT_EQ(finish(2.0f), table[4095]);
  const float x = std::sqrt(std::sqrt(0.5f)) * 4095.0f;
  const std::size_t i = static_cast<std::size_t>(x);
  EXPECT_EQ(finish(0.5f), table[i] + (table[i + 1] - table[i]) * (x - static_cast<float>(i)));
  EXPECT_NEAR(finish(0.5f), std::pow(0.5, 1 / 2.2), 1e-5);
  // Fast evaluation ends in the same step.
  EXPECT_EQ(eval(t, {0.5f})[0], finish(0.5f));
}

TEST(EvalFinish, OutputsStayWithinTheTables) {
  const Transform t = from_stages(
      {Stage::matrix3({3, -2, 0, 0, 1, 0, 0, 0, -1}),
       Stage(Stage::InverseCurves{std::vector<Curve>(3, Curve::gamma(1.8))})},
      3, 3);
  for (const float v : {-5.0f, -0.1f, 0.0f, 0.3f, 1.0f, 7.0f}) {
    const auto out = eval(t, {v, 0.5f, v});
    for (int c = 0; c < 3; ++c) {
      EXPECT_GE(out[c], 0.0f);
      EXPECT_LE(out[c], 1.0f);
    }
  }
}

// ---- Table and pipeline forms -------------------------------------------------------

TEST(EvalTable, InputsAreClampedToTheGrid) {
  const Transform t = Transform::with_options(rgb_matrix(), cmyk_lut({0.1f, 0.2f, 0.3f, 0.9f}),
                                              kRelative)
                          .value();
  ASSERT_EQ(t.core.kind(), Core::Kind::Clut);
  EXPECT_EQ(eval(t, {-0.2f, 0.4f, 1.0f}), eval(t, {0.0f, 0.4f, 1.0f}));
  EXPECT_EQ(eval(t, {0.3f, 1.2f, 0.7f}), eval(t, {0.3f, 1.0f, 0.7f}));
  // The table's own evaluation, nothing else.
  const auto& table = std::get<Core::Clut>(t.core.value).clut;
  std::array<float, 16> direct{};
  table.eval(std::array<float, 3>{0.25f, 0.5f, 0.75f}, direct);
  EXPECT_EQ(eval(t, {0.25f, 0.5f, 0.75f}), direct);
}

TEST(EvalPipeline, PipelineFormIsThePipelineExactly) {
  const Transform t = Transform::with_options(gray(Pcs::Xyz), rgb_matrix(), kRelative).value();
  ASSERT_EQ(t.core.kind(), Core::Kind::Pipeline);
  for (const float v : {-0.5f, 0.0f, 0.18f, 0.5f, 1.0f, 1.3f}) {
    std::array<float, 3> expected{};
    t.pipeline.eval(std::array<float, 1>{v}, expected);
    const auto got = eval(t, {v});
    for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], expected[c]) << v;
  }
}

// ---- Contracts ---------------------------------------------------------------

TEST(EvalContracts, ShortSlicesStopTheProcess) {
  const Transform t = Transform::with_options(rgb_matrix(), cmyk_lut({0, 0, 0, 1}), kRelative)
                          .value();
  std::array<float, 4> out{};
  const std::array<float, 3> in{};
  EXPECT_EQ(panic_message([&] { t.eval_fast(std::span(in).first(2), out); }),
            "eval_fast input shorter than the transform's inputs");
  EXPECT_EQ(panic_message([&] { t.eval_fast(in, std::span(out).first(3)); }),
            "eval_fast output shorter than the transform's outputs");
  EXPECT_EQ(panic_message([&] { t.finish({}, std::span(out).first(3)); }),
            "finish output shorter than the transform's outputs");
  Transform wide = from_stages({}, 3, 3);
  wide.out_channels = 17;
  std::array<float, 17> big{};
  EXPECT_EQ(panic_message([&] { wide.eval_fast(big, big); }),
            "transform with more than 16 input or output channels");
  // Longer slices are fine: only the channel counts are read and written.
  std::array<float, 8> roomy{};
  roomy.fill(9.0f);
  t.eval_fast(std::array<float, 8>{}, roomy);
  EXPECT_EQ(roomy[4], 9.0f);
}

// ---- Against the stored pipeline ----------------------------------------------------

std::vector<std::array<float, 16>> probes(std::uint32_t channels, int levels) {
  std::vector<std::array<float, 16>> out;
  int total = 1;
  for (std::uint32_t c = 0; c < channels; ++c) total *= levels;
  for (int n = 0; n < total; ++n) {
    std::array<float, 16> p{};
    int rest = n;
    for (std::uint32_t c = 0; c < channels; ++c) {
      p[c] = static_cast<float>(rest % levels) / static_cast<float>(levels - 1);
      rest /= levels;
    }
    out.push_back(p);
  }
  return out;
}

TEST(EvalAgainstPipeline, FastFormsReproduceTheirPipeline) {
  const struct {
    const char* name;
    Profile src, dst;
    double tolerance;  // device units
  } cases[] = {
      {"matrix/shaper", rgb_matrix(Curve::gamma(2.2)), rgb_matrix(Curve::gamma(1.8)), 2e-4},
      {"rgb to cmyk table", rgb_matrix(), cmyk_lut({0.1f, 0.2f, 0.3f, 0.9f}), 2e-3},
      {"cmyk table to rgb", cmyk_lut({0, 0, 0, 1}, 0.2f), rgb_matrix(), 2e-3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Transform t = Transform::with_options(c.src, c.dst, kRelative).value();
    double worst = 0.0;
    for (const auto& p : probes(t.in_channels, t.in_channels == 4 ? 6 : 11)) {
      std::array<float, 16> expected{};
      t.pipeline.eval(std::span<const float>(p).first(t.in_channels), expected);
      const auto got = eval(t, p);
      for (std::uint32_t k = 0; k < t.out_channels; ++k) {
        worst = std::max(worst, static_cast<double>(std::fabs(got[k] - expected[k])));
      }
    }
    EXPECT_LT(worst, c.tolerance);
  }
}

// ---- Against lcms2 --------------------------------------------------------------------

// A plain ink model for a CMYK printer profile written by lcms2: inks
// multiply a paper white, black darkens to 10% (L about 38 on its own).
constexpr double kM[9] = {0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606,
                          0.0139, 0.0971, 0.7141};

int ink_to_lab(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0,
               k = in[3] / 65535.0;
  const double dark = 1.0 - 0.9 * k;
  const double r = std::pow((1.0 - 0.95 * c) * (1.0 - 0.1 * m) * dark, 2.0);
  const double g = std::pow((1.0 - 0.2 * c) * (1.0 - 0.95 * m) * (1.0 - 0.05 * y) * dark, 2.0);
  const double b = std::pow((1.0 - 0.1 * c) * (1.0 - 0.3 * m) * (1.0 - 0.95 * y) * dark, 2.0);
  const cmsCIEXYZ xyz{kM[0] * r + kM[1] * g + kM[2] * b, kM[3] * r + kM[4] * g + kM[5] * b,
                      kM[6] * r + kM[7] * g + kM[8] * b};
  cmsCIELab lab;
  cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
  cmsFloat2LabEncoded(out, &lab);
  return 1;
}

// Its separation: a smooth polynomial in L, a and b that stays inside the
// ink range, so table interpolation has no kinks to trip over.
int lab_to_ink(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  cmsCIELab lab;
  cmsLabEncoded2Float(&lab, in);
  const double g = 1.0 - std::clamp(lab.L / 100.0, 0.0, 1.0);
  const double a = std::clamp(lab.a / 128.0, -1.0, 1.0);
  const double b = std::clamp(lab.b / 128.0, -1.0, 1.0);
  const double ink[4] = {g * (0.6 + 0.2 * (1.0 - a)), g * (0.6 + 0.2 * (1.0 + a)),
                         g * (0.6 + 0.2 * (1.0 + b)), 0.8 * g * g};
  for (int ch = 0; ch < 4; ++ch) {
    out[ch] = static_cast<cmsUInt16Number>(std::lround(std::clamp(ink[ch], 0.0, 1.0) * 65535.0));
  }
  return 1;
}

std::vector<std::uint8_t> lcms_cmyk_profile() {
  LcmsProfile p(cmsCreateProfilePlaceholder(nullptr));
  cmsSetProfileVersion(p.handle, 4.3);
  cmsSetDeviceClass(p.handle, cmsSigOutputClass);
  cmsSetColorSpace(p.handle, cmsSigCmykData);
  cmsSetPCS(p.handle, cmsSigLabData);
  cmsWriteTag(p.handle, cmsSigMediaWhitePointTag, cmsD50_XYZ());

  cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* a2b_table = cmsStageAllocCLut16bit(nullptr, 11, 4, 3, nullptr);
  cmsStageSampleCLut16bit(a2b_table, ink_to_lab, nullptr, 0);
  cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  cmsPipelineInsertStage(a2b, cmsAT_END, a2b_table);
  cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(p.handle, cmsSigAToB0Tag, a2b);
  cmsPipelineFree(a2b);

  cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 4);
  cmsStage* b2a_table = cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nullptr);
  cmsStageSampleCLut16bit(b2a_table, lab_to_ink, nullptr, 0);
  cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsPipelineInsertStage(b2a, cmsAT_END, b2a_table);
  cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  cmsWriteTag(p.handle, cmsSigBToA0Tag, b2a);
  cmsPipelineFree(b2a);
  return p.bytes();
}

std::uint8_t quantise8(float y) {
  const float v = y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y);
  return static_cast<std::uint8_t>(std::min(255.0f, v * 255.0f + 0.5f));
}

const char* const kSrgb = "/usr/share/color/icc/sRGB.icc";

// 8-bit codes: a 18 x 18 x 18 grid, the grey ramp and random colours.
std::vector<std::array<std::uint8_t, 3>> rgb8_probes() {
  std::vector<std::array<std::uint8_t, 3>> out;
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 15) {
        out.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                       static_cast<std::uint8_t>(b)});
      }
    }
  }
  for (int v = 0; v < 256; ++v) {
    out.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                   static_cast<std::uint8_t>(v)});
  }
  std::mt19937 rng(7);
  for (int n = 0; n < 4000; ++n) {
    out.push_back({static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                   static_cast<std::uint8_t>(rng())});
  }
  return out;
}

TEST(EvalVsLcms, MatrixShaperWithinOneEightBitCode) {
  const char* const destinations[] = {
      "/usr/share/color/icc/colord/AdobeRGB1998.icc",
      "/usr/share/color/icc/colord/ProPhotoRGB.icc",
      "/usr/share/color/icc/colord/WideGamutRGB.icc",
      "/usr/share/color/icc/colord/Rec709.icc",
      "/usr/share/color/icc/LStar-RGB.icc",
  };
  if (!std::filesystem::exists(kSrgb)) GTEST_SKIP();
  const auto src_bytes = read_file(kSrgb);
  const Profile src = Profile::parse(src_bytes).value();
  const LcmsProfile lsrc(src_bytes);
  const auto rgb = rgb8_probes();
  int compared = 0;
  for (const char* path : destinations) {
    if (!std::filesystem::exists(path)) continue;
    const auto dst_bytes = read_file(path);
    const Profile dst = Profile::parse(dst_bytes).value();
    const LcmsProfile ldst(dst_bytes);
    for (const Intent intent : {Intent::Perceptual, Intent::RelativeColorimetric}) {
      SCOPED_TRACE(testing::Message() << path << " intent " << int{intent.number()});
      const Transform t = Transform::with_options(src, dst, {intent, false, false}).value();
      ASSERT_EQ(t.core.kind(), Core::Kind::MatrixShaper);
      // lcms2's float path, unoptimised: its own 8-bit shortcut strays by a
      // few codes near black where the curves are steep.
      const LcmsTransform theirs(lsrc, TYPE_RGB_FLT, ldst, TYPE_RGB_FLT, intent.number(),
                                 kReference);
      ASSERT_TRUE(theirs.handle);
      int worst = 0;
      for (const auto& p : rgb) {
        const std::array<float, 3> in{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
        std::array<float, 3> expected{};
        cmsDoTransform(theirs.handle, in.data(), expected.data(), 1);
        const auto got = eval(t, {in[0], in[1], in[2]});
        for (int c = 0; c < 3; ++c) {
          worst = std::max(worst, std::abs(quantise8(got[c]) - quantise8(expected[c])));
        }
      }
      EXPECT_LE(worst, 1);
      ++compared;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no destination profiles installed";
}

struct Spread {
  double worst = 0.0;
  double sum = 0.0;
  int count = 0;
  void add(double v) {
    worst = std::max(worst, v);
    sum += v;
    ++count;
  }
  double mean() const { return count ? sum / count : 0.0; }
};

// Table paths: CIEDE2000 of about 1 at worst, the mean far below. The worst
// seen is 1.10, CMYK to sRGB in saturated darks, where the 17-point grid of
// linear RGB meets the steep start of the inverted sRGB curve; RGB to CMYK
// stays below 0.15, sRGB to ITULab below 0.35.
constexpr double kTableWorst = 1.25;
constexpr double kTableMean = 0.2;

TEST(EvalVsLcms, RgbToCmykTable) {
  if (!std::filesystem::exists(kSrgb)) GTEST_SKIP();
  const auto src_bytes = read_file(kSrgb);
  const auto cmyk_bytes = lcms_cmyk_profile();
  const Profile src = Profile::parse(src_bytes).value();
  const auto dst = Profile::parse(cmyk_bytes);
  ASSERT_TRUE(dst) << dst.error().message();
  const LcmsProfile lsrc(src_bytes), ldst(cmyk_bytes), lab(cmsCreateLab4Profile(nullptr));
  // lcms2 always compensates black under perceptual with a version 4 profile.
  for (const TransformOptions options : {TransformOptions{Intent::Perceptual, true, false},
                                         TransformOptions{Intent::RelativeColorimetric, false,
                                                          false}}) {
    const Intent intent = options.intent;
    SCOPED_TRACE(int{intent.number()});
    const Transform t = Transform::with_options(src, *dst, options).value();
    ASSERT_EQ(t.core.kind(), Core::Kind::Clut);
    const LcmsTransform theirs(lsrc, TYPE_RGB_FLT, ldst, TYPE_CMYK_FLT, intent.number(),
                               kReference);
    // Both separations are judged by the colour the printer makes of them.
    const LcmsTransform printed(ldst, TYPE_CMYK_FLT, lab, TYPE_Lab_DBL, intent.number(),
                                kReference);
    ASSERT_TRUE(theirs.handle && printed.handle);
    Spread spread;
    for (const auto& p : rgb8_probes()) {
      const std::array<float, 3> in{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
      std::array<float, 4> expected{};
      cmsDoTransform(theirs.handle, in.data(), expected.data(), 1);
      const auto got = eval(t, {in[0], in[1], in[2]});
      std::array<float, 4> ours{};
      for (int c = 0; c < 4; ++c) ours[c] = 100.0f * got[c];  // lcms2 floats run 0 ... 100
      cmsCIELab a, b;
      cmsDoTransform(printed.handle, ours.data(), &a, 1);
      cmsDoTransform(printed.handle, expected.data(), &b, 1);
      spread.add(delta_e2000(a, b));
    }
    EXPECT_LT(spread.worst, kTableWorst);
    EXPECT_LT(spread.mean(), kTableMean);
  }
}

TEST(EvalVsLcms, CmykTableToRgb) {
  if (!std::filesystem::exists(kSrgb)) GTEST_SKIP();
  const auto dst_bytes = read_file(kSrgb);
  const auto cmyk_bytes = lcms_cmyk_profile();
  const Profile dst = Profile::parse(dst_bytes).value();
  const Profile src = Profile::parse(cmyk_bytes).value();
  const LcmsProfile lsrc(cmyk_bytes), ldst(dst_bytes), lab(cmsCreateLab4Profile(nullptr));
  const Transform t = Transform::with_options(src, dst, kRelative).value();
  ASSERT_EQ(t.core.kind(), Core::Kind::Clut);
  ASSERT_TRUE(t.output_curves);
  const LcmsTransform theirs(lsrc, TYPE_CMYK_FLT, ldst, TYPE_RGB_FLT,
                             INTENT_RELATIVE_COLORIMETRIC, kReference);
  const LcmsTransform shown(ldst, TYPE_RGB_FLT, lab, TYPE_Lab_DBL,
                            INTENT_RELATIVE_COLORIMETRIC, kReference);
  ASSERT_TRUE(theirs.handle && shown.handle);
  Spread spread;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto cases = probes(4, 7);
  for (int n = 0; n < 3000; ++n) cases.push_back({unit(rng), unit(rng), unit(rng), unit(rng)});
  for (const auto& p : cases) {
    const std::array<float, 4> in{100 * p[0], 100 * p[1], 100 * p[2], 100 * p[3]};
    std::array<float, 3> expected{};
    cmsDoTransform(theirs.handle, in.data(), expected.data(), 1);
    const auto got = eval(t, p);
    // Out of the display gamut the two clip in their own ways.
    std::array<float, 3> ours{}, theirs_clipped{};
    for (int c = 0; c < 3; ++c) {
      ours[c] = std::clamp(got[c], 0.0f, 1.0f);
      theirs_clipped[c] = std::clamp(expected[c], 0.0f, 1.0f);
    }
    cmsCIELab a, b;
    cmsDoTransform(shown.handle, ours.data(), &a, 1);
    cmsDoTransform(shown.handle, theirs_clipped.data(), &b, 1);
    spread.add(delta_e2000(a, b));
  }
  EXPECT_LT(spread.worst, kTableWorst);
  EXPECT_LT(spread.mean(), kTableMean);
}

TEST(EvalVsLcms, RgbToLabThroughAnInstalledLookupProfile) {
  const std::string itu = "/usr/share/color/icc/ITULab.icc";
  if (!std::filesystem::exists(kSrgb) || !std::filesystem::exists(itu)) GTEST_SKIP();
  const auto src_bytes = read_file(kSrgb);
  const auto dst_bytes = read_file(itu);
  const Transform t = Transform::with_options(Profile::parse(src_bytes).value(),
                                              Profile::parse(dst_bytes).value(), kRelative)
                          .value();
  ASSERT_EQ(t.core.kind(), Core::Kind::Clut);
  const LcmsProfile lsrc(src_bytes), ldst(dst_bytes);
  // Device Lab comes out in the version 4 encoding; lcms2 hands out real Lab.
  const LcmsTransform theirs(lsrc, TYPE_RGB_FLT, ldst, TYPE_Lab_DBL,
                             INTENT_RELATIVE_COLORIMETRIC, kReference);
  ASSERT_TRUE(theirs.handle);
  Spread spread;
  for (const auto& p : rgb8_probes()) {
    const std::array<float, 3> in{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    cmsCIELab expected;
    cmsDoTransform(theirs.handle, in.data(), &expected, 1);
    const auto got = eval(t, {in[0], in[1], in[2]});
    const cmsCIELab ours{100.0 * got[0], 255.0 * got[1] - 128.0, 255.0 * got[2] - 128.0};
    spread.add(delta_e2000(ours, expected));
  }
  EXPECT_LT(spread.worst, kTableWorst);
  EXPECT_LT(spread.mean(), kTableMean);
}

}  // namespace
}  // namespace marblewick_cms::transform
