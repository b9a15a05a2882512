// Stage pipeline and optimiser: every stage kind's arithmetic,
// the working buffer's rules, the optimiser's stack rules, and a matrix/TRC
// conversion to and from Lab against lcms2 (reference only) within 2e-3 in
// Lab and 1e-4 in RGB.

#include "libs/cms/pipeline.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/cms/math.hpp"
#include "libs/testing/panic/panic.hpp"
#include "libs/cms/tests/mat3_inverse.hpp"

namespace marblewick_cms::pipeline {
namespace {

using curve::Curve;

using marblewick_testing::panic_message;

std::vector<float> run(const Pipeline& p, std::vector<float> in) {
  std::vector<float> out(p.outputs, -99.0f);
  p.eval(in, out);
  return out;
}

Pipeline three(std::vector<Stage> stages) { return Pipeline{std::move(stages), 3, 3}; }

Stage matrix(std::uint32_t rows, std::uint32_t cols, std::vector<double> c, std::vector<double> o) {
  return Stage(Stage::Matrix{std::move(c), std::move(o), rows, cols});
}

const curve::ParaParams kSrgb{2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045, 0.0, 0.0};

// ---------------------------------------------------------------- evaluation

TEST(PipelineEval, NoStagesPadsWithZeros) {
  const Pipeline p{{}, 3, 4};
  EXPECT_EQ(run(p, {0.1f, 0.2f, 0.3f}), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
}

TEST(PipelineEval, LabToXyz) {
  const Pipeline p = three({Stage(Stage::LabToXyz{})});
  EXPECT_EQ(run(p, {100, 0, 0}), (std::vector<float>{0.9642f, 1.0f, 0.8249f}));
  const std::vector<float> black = run(p, {0, 0, 0});
  EXPECT_EQ(black, (std::vector<float>{0.0f, 0.0f, 0.0f}));
  // L = 8 sits where the two segments meet: Y = 8 / kappa either way.
  EXPECT_NEAR(run(p, {8, 0, 0})[1], 8.0f / 903.2963f, 1e-8f);
  // Either side of L = 8 the segments continue each other: no step at 8.
  const float above = run(p, {8.001f, 0, 0})[1], below = run(p, {7.999f, 0, 0})[1];
  EXPECT_NEAR((above + below) * 0.5f, run(p, {8, 0, 0})[1], 1e-9f);
}

TEST(PipelineEval, XyzToLab) {
  const Pipeline p = three({Stage(Stage::XyzToLab{})});
  const std::vector<float> white = run(p, {0.9642f, 1.0f, 0.8249f});
  EXPECT_NEAR(white[0], 100.0f, 1e-4f);
  EXPECT_NEAR(white[1], 0.0f, 1e-4f);
  EXPECT_NEAR(white[2], 0.0f, 1e-4f);
  EXPECT_EQ(run(p, {-0.1f, 0, 0}), run(p, {0, 0, 0}));
  EXPECT_EQ(run(p, {0, 0, 0}), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  // Y = epsilon exactly takes the linear segment: L = kappa * epsilon = 8.
  const float eps = static_cast<float>(216.0 / 24389.0);
  EXPECT_NEAR(run(p, {0, eps, 0})[0], 8.0f, 1e-5f);
}

TEST(PipelineEval, LabRoundTrip) {
  const Pipeline p = three({Stage(Stage::LabToXyz{}), Stage(Stage::XyzToLab{})});
  for (const std::vector<float>& lab :
       {std::vector<float>{50, 20, -30}, {5, 1, 1}, {95, -60, 80}, {30, 0, 0}}) {
    const std::vector<float> back = run(p, lab);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(back[k], lab[k], 2e-4f);
  }
}

TEST(PipelineEval, Encodings) {
  EXPECT_EQ(run(three({Stage(Stage::DecodeLabV4{})}), {1.0f, 0.5f, 0.5f}),
            (std::vector<float>{100.0f, -0.5f, -0.5f}));
  const std::vector<float> v2 = run(three({Stage(Stage::DecodeLabV2{})}),
                                    {65280.0f / 65535.0f, 32768.0f / 65535.0f, 32768.0f / 65535.0f});
  EXPECT_NEAR(v2[0], 100.0f, 1e-4f);
  EXPECT_NEAR(v2[1], 0.0f, 1e-4f);
  EXPECT_NEAR(v2[2], 0.0f, 1e-4f);
  EXPECT_EQ(run(three({Stage(Stage::DecodeXyz{})}), {32768.0f / 65535.0f, 0, 0})[0], 1.0f);
  EXPECT_EQ(run(three({Stage(Stage::EncodeXyz{})}), {2.5f, -1.0f, 0.5f}),
            (std::vector<float>{1.0f, 0.0f, 0.5f / 1.999969482421875f}));
  EXPECT_EQ(run(three({Stage(Stage::EncodeLabV4{})}), {100.0f, -128.0f, 127.0f}),
            (std::vector<float>{1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(run(three({Stage(Stage::EncodeLabV4{})}), {120.0f, -200.0f, 200.0f}),
            (std::vector<float>{1.0f, 0.0f, 1.0f}));
  const std::vector<float> e2 = run(three({Stage(Stage::EncodeLabV2{})}), {100.0f, 0.0f, 0.0f});
  EXPECT_NEAR(e2[0], 65280.0f / 65535.0f, 1e-7f);
  EXPECT_NEAR(e2[1], 32768.0f / 65535.0f, 1e-7f);
  // Decode then encode returns the code.
  const Pipeline v4 = three({Stage(Stage::DecodeLabV4{}), Stage(Stage::EncodeLabV4{})});
  const std::vector<float> back = run(v4, {0.25f, 0.75f, 0.125f});
  EXPECT_NEAR(back[0], 0.25f, 1e-7f);
  EXPECT_NEAR(back[1], 0.75f, 1e-7f);
  EXPECT_NEAR(back[2], 0.125f, 1e-7f);
}

TEST(PipelineEval, MatrixInColumnOrderIn64Bits) {
  const Pipeline p = three({matrix(2, 3, {1, 2, 3, 0.5, 0.25, 0.125}, {0.1, -0.2})});
  const std::vector<float> out = run(Pipeline{p.stages, 3, 2}, {0.1f, 0.2f, 0.3f});
  const double x0 = 0.1f, x1 = 0.2f, x2 = 0.3f;
  EXPECT_EQ(out[0], static_cast<float>(1 * x0 + 0.1 + 2 * x1 + 3 * x2));
  EXPECT_EQ(out[1], static_cast<float>(0.5 * x0 - 0.2 + 0.25 * x1 + 0.125 * x2));
}

TEST(PipelineEval, MatrixWithoutColumnsGivesOffsets) {
  const Pipeline p{{matrix(3, 0, {}, {0.25, 0.5, 0.75})}, 3, 3};
  EXPECT_EQ(run(p, {9, 9, 9}), (std::vector<float>{0.25f, 0.5f, 0.75f}));
}

TEST(PipelineEval, ClampAfterTwoRowMatrixClampsTwo) {
  // Rows 2 of 3: n = 2, so the third value (the stale input 5) is not clamped.
  const Pipeline p{{matrix(2, 3, {1, 0, 0, 0, 1, 0}, {0, 0}), Stage(Stage::Clamp{})}, 3, 3};
  EXPECT_EQ(run(p, {2.0f, -1.0f, 5.0f}), (std::vector<float>{1.0f, 0.0f, 5.0f}));
}

TEST(PipelineEval, MatrixReadsTheBufferBeyondTheChannelCount) {
  // After a 1-row matrix, a 3-column matrix reads the stale buffer values.
  const Pipeline p{{matrix(1, 3, {1, 1, 1}, {0}), matrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                          {0, 0, 0})},
                   3, 3};
  EXPECT_EQ(run(p, {0.25f, 0.5f, 0.125f}), (std::vector<float>{0.875f, 0.5f, 0.125f}));
}

TEST(PipelineEval, ClutStageSeesOnlyTheCurrentChannels) {
  std::vector<float> data;
  for (int i0 = 0; i0 < 2; ++i0)
    for (int i1 = 0; i1 < 2; ++i1)
      for (int i2 = 0; i2 < 2; ++i2) data.insert(data.end(), {float(i0), float(i1), float(i2)});
  const Stage cube(Stage::Clut{clut::Clut({2, 2, 2}, 3, data)});
  // Two channels reach a three-input table: its third input is 0, not 0.9.
  const Pipeline p{{matrix(2, 3, {1, 0, 0, 0, 1, 0}, {0, 0}), cube}, 3, 3};
  EXPECT_EQ(run(p, {0.25f, 0.5f, 0.9f}), (std::vector<float>{0.25f, 0.5f, 0.0f}));
  // A one-output table makes n = 1.
  const Stage gray(Stage::Clut{clut::Clut({2}, 1, {0.0f, 1.0f})});
  const Pipeline q{{gray, Stage(Stage::Clamp{})}, 3, 3};
  EXPECT_EQ(run(q, {0.5f, 7.0f, -3.0f}), (std::vector<float>{0.5f, 7.0f, -3.0f}));
}

TEST(PipelineEval, CurvesAndInverseCurves) {
  const std::vector<Curve> curves{Curve::gamma(2.0), Curve::table({0.0f, 0.25f, 1.0f}),
                                  Curve::identity(), Curve::parametric(3, kSrgb)};
  const Pipeline fwd{{Stage(Stage::Curves{curves})}, 4, 4};
  const std::vector<float> y = run(fwd, {0.5f, 0.75f, 0.3f, 0.5f});
  EXPECT_EQ(y[0], 0.25f);
  EXPECT_EQ(y[1], curve::table_eval(std::vector<float>{0.0f, 0.25f, 1.0f}, 0.75f));
  EXPECT_EQ(y[2], 0.3f);
  EXPECT_EQ(y[3], static_cast<float>(curve::para(3, kSrgb, 0.5f)));
  const Pipeline inv{{Stage(Stage::InverseCurves{curves})}, 4, 4};
  const std::vector<float> x = run(inv, y);
  EXPECT_NEAR(x[0], 0.5f, 1e-6f);
  EXPECT_NEAR(x[1], 0.75f, 1e-6f);
  EXPECT_EQ(x[2], 0.3f);
  EXPECT_NEAR(x[3], 0.5f, 1e-6f);
}

TEST(PipelineEval, ContractBreachesStop) {
  EXPECT_EQ(panic_message([] { run(Pipeline{{}, 17, 3}, std::vector<float>(17)); }),
            "pipeline with more than 16 inputs or outputs");
  EXPECT_EQ(panic_message([] {
              std::vector<float> out(3);
              Pipeline{{}, 3, 3}.eval(std::vector<float>(2), out);
            }),
            "pipeline input shorter than the pipeline's inputs");
  EXPECT_EQ(panic_message([] {
              std::vector<float> out(2);
              Pipeline{{}, 3, 3}.eval(std::vector<float>(3), out);
            }),
            "pipeline output shorter than the pipeline's outputs");
  EXPECT_EQ(panic_message([] { run(three({matrix(3, 3, {1, 0, 0}, {0, 0, 0})}), {0, 0, 0}); }),
            "matrix stage with fewer coefficients or offsets than rows and columns");
  EXPECT_EQ(panic_message([] {
              run(three({matrix(17, 1, std::vector<double>(17), std::vector<double>(17))}),
                  {0, 0, 0});
            }),
            "matrix stage with more than 16 rows or columns");
}

TEST(Stage, Matrix3AndKinds) {
  const Stage s = Stage::matrix3({1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(s.kind(), Stage::Kind::Matrix);
  const auto* m = s.get_if<Stage::Matrix>();
  EXPECT_EQ(m->rows, 3u);
  EXPECT_EQ(m->cols, 3u);
  EXPECT_EQ(m->coefficients, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(m->offsets, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(Stage(Stage::Clamp{}).kind(), Stage::Kind::Clamp);
  EXPECT_EQ(static_cast<int>(Stage(Stage::EncodeXyz{}).kind()), 11);
  EXPECT_EQ(static_cast<int>(Stage(Stage::Clut{clut::Clut({1}, 1, {0.0f})}).kind()), 3);
  EXPECT_EQ(s.get_if<Stage::Curves>(), nullptr);
}

// ---------------------------------------------------------------- optimize

std::vector<Stage::Kind> kinds(const Pipeline& p) {
  std::vector<Stage::Kind> k;
  for (const Stage& s : p.stages) k.push_back(s.kind());
  return k;
}

Pipeline optimized(std::vector<Stage> stages) {
  Pipeline p = three(std::move(stages));
  p.optimize();
  EXPECT_EQ(p.inputs, 3u);
  EXPECT_EQ(p.outputs, 3u);
  return p;
}

TEST(Optimize, PartnersCancel) {
  EXPECT_TRUE(optimized({Stage(Stage::EncodeLabV2{}), Stage(Stage::DecodeLabV2{})}).stages.empty());
  EXPECT_TRUE(optimized({Stage(Stage::XyzToLab{}), Stage(Stage::LabToXyz{})}).stages.empty());
  EXPECT_TRUE(optimized({Stage(Stage::DecodeLabV4{}), Stage(Stage::EncodeLabV4{})}).stages.empty());
  EXPECT_TRUE(optimized({Stage(Stage::EncodeXyz{}), Stage(Stage::DecodeXyz{})}).stages.empty());
  // Not partners.
  EXPECT_EQ(kinds(optimized({Stage(Stage::DecodeXyz{}), Stage(Stage::DecodeXyz{})})).size(), 2u);
  EXPECT_EQ(kinds(optimized({Stage(Stage::DecodeLabV2{}), Stage(Stage::EncodeLabV4{})})).size(),
            2u);
  EXPECT_EQ(kinds(optimized({Stage(Stage::Clamp{}), Stage(Stage::Clamp{})})).size(), 2u);
}

TEST(Optimize, NestedPairsCancel) {
  EXPECT_TRUE(optimized({Stage(Stage::EncodeXyz{}), Stage(Stage::EncodeLabV2{}),
                         Stage(Stage::DecodeLabV2{}), Stage(Stage::DecodeXyz{})})
                  .stages.empty());
  EXPECT_TRUE(optimized({Stage(Stage::EncodeXyz{}),
                         Stage(Stage::Curves{{Curve(), Curve::gamma(1.0), Curve()}}),
                         Stage(Stage::DecodeXyz{})})
                  .stages.empty());
}

TEST(Optimize, PairedEncodingNoLongerClamps) {
  Pipeline p = three({Stage(Stage::EncodeXyz{}), Stage(Stage::DecodeXyz{})});
  EXPECT_NEAR(run(p, {3.0f, 0, 0})[0], 1.999969482421875f, 1e-6f);
  p.optimize();
  EXPECT_EQ(run(p, {3.0f, -1.0f, 0})[0], 3.0f);
}

TEST(Optimize, IdentityMatrixTolerance) {
  EXPECT_TRUE(optimized({matrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 1e-13})}).stages.empty());
  EXPECT_EQ(optimized({matrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 1e-11})}).stages.size(), 1u);
  EXPECT_TRUE(
      optimized({matrix(3, 3, {1 + 1e-13, 0, 0, 0, 1, -1e-13, 0, 0, 1}, {0, 0, 0})}).stages.empty());
  EXPECT_EQ(optimized({matrix(3, 3, {1 + 1e-11, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0})}).stages.size(),
            1u);
  // Only 3 x 3 matrices count.
  EXPECT_EQ(optimized({matrix(1, 1, {1}, {0})}).stages.size(), 1u);
}

TEST(Optimize, IdentityCurves) {
  // One non-identity curve among identities keeps the stage.
  EXPECT_EQ(optimized({Stage(Stage::Curves{{Curve(), Curve::gamma(2.2), Curve()}})}).stages.size(),
            1u);
  // Parametric type 0 within 1e-9 of g = 1 counts as identity.
  const Curve near_one = Curve::parametric(0, {1.0000000001, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(optimized({Stage(Stage::Curves{{near_one, near_one, near_one}})}).stages.empty());
  EXPECT_TRUE(optimized({Stage(Stage::InverseCurves{{near_one, near_one, near_one}})}).stages.empty());
  // Parametric type 3 never does.
  EXPECT_EQ(optimized({Stage(Stage::Curves{{Curve::parametric(3, {1, 1, 0, 1, 0, 0, 0})}})})
                .stages.size(),
            1u);
  EXPECT_TRUE(optimized({Stage(Stage::Curves{})}).stages.empty());
}

TEST(Optimize, TableIdentityWithinOneCode) {
  std::vector<float> ramp(256);
  for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<float>(k / 255.0);
  EXPECT_TRUE(pipeline::curve_counts_as_identity(Curve::table(ramp)));
  std::vector<float> off = ramp;
  off[100] += 0.9f / 65535.0f;
  EXPECT_TRUE(pipeline::curve_counts_as_identity(Curve::table(off)));
  off[100] = ramp[100] + 1.5f / 65535.0f;
  EXPECT_FALSE(pipeline::curve_counts_as_identity(Curve::table(off)));
  EXPECT_TRUE(pipeline::curve_counts_as_identity(Curve::table({})));
  EXPECT_TRUE(pipeline::curve_counts_as_identity(Curve::table({0.7f})));
  EXPECT_TRUE(pipeline::curve_counts_as_identity(Curve::table({0.0f, 1.0f})));
  EXPECT_FALSE(pipeline::curve_counts_as_identity(Curve::gamma(1.00001)));
  EXPECT_TRUE(pipeline::curve_counts_as_identity(Curve::gamma(1.0 - 1e-10)));
}

const std::vector<double> kA{0.9, 0.1, 0.05, 0.2, 0.7, 0.1, 0.01, 0.05, 1.1};
const std::vector<double> kB{1.2, -0.1, 0.0, 0.05, 0.95, 0.02, -0.03, 0.1, 0.8};
const std::vector<double> kC{0.5, 0.25, 0.25, 0.1, 0.8, 0.1, 0.0, 0.2, 0.9};

math::Mat3 mat(const std::vector<double>& v) {
  math::Mat3 m;
  std::copy(v.begin(), v.end(), m.begin());
  return m;
}

void expect_coefficients(const Stage& s, const math::Mat3& want) {
  const auto* m = s.get_if<Stage::Matrix>();
  ASSERT_NE(m, nullptr);
  for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(m->coefficients[k], want[k], 1e-15);
}

TEST(Optimize, MatricesFold) {
  const Pipeline p = optimized({Stage::matrix3(mat(kA)), Stage::matrix3(mat(kB)),
                                Stage::matrix3(mat(kC))});
  ASSERT_EQ(p.stages.size(), 1u);
  expect_coefficients(p.stages[0], math::multiply(mat(kC), math::multiply(mat(kB), mat(kA))));

  const Pipeline q = optimized({Stage::matrix3(mat(kA)), Stage(Stage::XyzToLab{}),
                                Stage(Stage::LabToXyz{}), Stage::matrix3(mat(kB))});
  ASSERT_EQ(q.stages.size(), 1u);
  expect_coefficients(q.stages[0], math::multiply(mat(kB), mat(kA)));
}

TEST(Optimize, FoldedOffsets) {
  const Pipeline p = optimized({matrix(3, 3, kA, {0.1, 0.2, 0.3}), matrix(3, 3, kB, {1, 2, 3})});
  ASSERT_EQ(p.stages.size(), 1u);
  const auto* m = p.stages[0].get_if<Stage::Matrix>();
  const math::Xyz l = math::apply_to(mat(kB), {0.1, 0.2, 0.3});
  EXPECT_NEAR(m->offsets[0], l[0] + 1, 1e-15);
  EXPECT_NEAR(m->offsets[1], l[1] + 2, 1e-15);
  EXPECT_NEAR(m->offsets[2], l[2] + 3, 1e-15);
  // The folded matrix evaluates like the pair.
  const Pipeline pair = three({matrix(3, 3, kA, {0.1, 0.2, 0.3}), matrix(3, 3, kB, {1, 2, 3})});
  const std::vector<float> a = run(pair, {0.3f, 0.6f, 0.9f});
  const std::vector<float> b = run(p, {0.3f, 0.6f, 0.9f});
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-6f);
}

TEST(Optimize, FoldedProductIsNotRetested) {
  const math::Mat3 d{2, 0, 0, 0, 4, 0, 0, 0, 8};
  const math::Mat3 di{0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125};
  const Pipeline p = optimized({Stage::matrix3(d), Stage::matrix3(di)});
  ASSERT_EQ(p.stages.size(), 1u);  // an exact identity, kept
  expect_coefficients(p.stages[0], {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(Optimize, NonSquareMatrixStopsFolding) {
  const Pipeline p = optimized({Stage::matrix3(mat(kA)),
                                matrix(3, 4, std::vector<double>(12, 0.1), {0, 0, 0}),
                                Stage::matrix3(mat(kB))});
  EXPECT_EQ(kinds(p), (std::vector<Stage::Kind>{Stage::Kind::Matrix, Stage::Kind::Matrix,
                                                 Stage::Kind::Matrix}));
}

TEST(Optimize, OtherStagesSeparateMatrices) {
  const Pipeline p = optimized({Stage::matrix3(mat(kA)), Stage(Stage::Clamp{}),
                                Stage::matrix3(mat(kB)), Stage(Stage::Clamp{})});
  EXPECT_EQ(p.stages.size(), 4u);
}

// ---------------------------------------------------------------- lcms2

math::Mat3 srgb_colorants(cmsHPROFILE srgb) {
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                   cmsSigBlueColorantTag};
  math::Mat3 m{};
  for (std::size_t c = 0; c < 3; ++c) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb, tags[c]));
    m[c] = xyz->X;
    m[3 + c] = xyz->Y;
    m[6 + c] = xyz->Z;
  }
  return m;
}

using marblewick_cms::testing::inverse;

TEST(PipelineReference, MatrixTrcToLabAndBackMatchLcms2) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
  cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_FLT, lab, TYPE_Lab_FLT,
                                            INTENT_RELATIVE_COLORIMETRIC, flags);
  cmsHTRANSFORM to_rgb = cmsCreateTransform(lab, TYPE_Lab_FLT, srgb, TYPE_RGB_FLT,
                                            INTENT_RELATIVE_COLORIMETRIC, flags);
  ASSERT_TRUE(to_lab && to_rgb);
  const math::Mat3 m = srgb_colorants(srgb);
  const Curve c = Curve::parametric(3, kSrgb);

  const Pipeline forward{{Stage(Stage::Curves{{c, c, c}}), Stage::matrix3(m),
                          Stage(Stage::XyzToLab{})},
                         3, 3};
  const Pipeline backward{{Stage(Stage::LabToXyz{}), Stage::matrix3(inverse(m)),
                           Stage(Stage::InverseCurves{{c, c, c}})},
                          3, 3};
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int k = 0; k < 2000; ++k) {
    const std::array<float, 3> rgb{u(rng), u(rng), u(rng)};
    std::array<float, 3> ours{}, ref{};
    forward.eval(rgb, ours);
    cmsDoTransform(to_lab, rgb.data(), ref.data(), 1);
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(ours[j], ref[j], 2e-3f) << k;

    std::array<float, 3> back{}, ref_back{};
    backward.eval(ref, back);
    cmsDoTransform(to_rgb, ref.data(), ref_back.data(), 1);
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(back[j], ref_back[j], 1e-4f) << k;
      EXPECT_NEAR(back[j], rgb[j], 1e-4f) << k;
    }
  }
  cmsDeleteTransform(to_lab);
  cmsDeleteTransform(to_rgb);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
}

TEST(PipelineReference, LabXyzMatchLcms2) {
  const cmsCIEXYZ d50{0.9642, 1.0, 0.8249};
  const Pipeline to_xyz = three({Stage(Stage::LabToXyz{})});
  const Pipeline to_lab = three({Stage(Stage::XyzToLab{})});
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> l(0.0f, 100.0f), ab(-120.0f, 120.0f);
  for (int k = 0; k < 2000; ++k) {
    const std::vector<float> in{l(rng), ab(rng), ab(rng)};
    const cmsCIELab lab{in[0], in[1], in[2]};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(&d50, &xyz, &lab);
    const std::vector<float> got = run(to_xyz, in);
    EXPECT_NEAR(got[0], xyz.X, 2e-6);
    EXPECT_NEAR(got[1], xyz.Y, 2e-6);
    EXPECT_NEAR(got[2], xyz.Z, 2e-6);
    if (xyz.X < 0 || xyz.Y < 0 || xyz.Z < 0) continue;  // ours counts negatives as 0
    cmsCIELab back;
    cmsXYZ2Lab(&d50, &back, &xyz);
    const std::vector<float> lab2 =
        run(to_lab, {static_cast<float>(xyz.X), static_cast<float>(xyz.Y), static_cast<float>(xyz.Z)});
    EXPECT_NEAR(lab2[0], back.L, 2e-4);
    EXPECT_NEAR(lab2[1], back.a, 2e-4);
    EXPECT_NEAR(lab2[2], back.b, 2e-4);
  }
}

}  // namespace
}  // namespace marblewick_cms::pipeline
