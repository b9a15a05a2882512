// Tag type decoders: byte accounting, bounds and error texts of curves,
// lookups, texts, XYZ and chad, and the curve-sample budget.

#include "libs/cms/profile/decode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "libs/cms/tests/icc_fixture.hpp"

namespace marblewick_cms::profile {
namespace {

using namespace icc_fixture;
using Bytes = icc_fixture::Bytes;
using curve::Curve;
using pipeline::Stage;

template <class T>
std::string error_of(const std::expected<T, CmsError>& r) {
  return r ? std::string("ok") : r.error().message();
}

std::vector<Stage::Kind> kinds(const Lut& lut) {
  std::vector<Stage::Kind> out;
  for (const Stage& s : lut.stages) out.push_back(s.kind());
  return out;
}

// --- curves ---

TEST(ParseCurve, CurvForms) {
  reset_curve_sample_budget();
  auto identity = parse_curve(curv({}));
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->curve, Curve::identity());
  EXPECT_EQ(identity->size, 12u);

  auto gamma = parse_curve(curv({0x0233}));
  ASSERT_TRUE(gamma);
  EXPECT_EQ(gamma->curve, Curve::gamma(2.19921875));
  EXPECT_EQ(gamma->size, 14u);

  auto table = parse_curve(curv({0, 65535}));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->curve, Curve::table({0.0f, 1.0f}));
  EXPECT_EQ(table->size, 16u);
  EXPECT_EQ(curve_samples_left(), kCurveSampleBudget - 2);

  // Samples are code / 65535 divided in single precision.
  auto odd = parse_curve(curv({1, 32768, 65534}));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->curve, Curve::table({1.0f / 65535.0f, 32768.0f / 65535.0f, 65534.0f / 65535.0f}));
  // Bytes after the curve belong to whoever encloses it.
  Bytes longer = curv({0x0100});
  longer.resize(40, 0xAA);
  EXPECT_EQ(parse_curve(longer)->size, 14u);
}

TEST(ParseCurve, CurvBoundsAndLimits) {
  reset_curve_sample_budget();
  Bytes head = curv({});
  EXPECT_EQ(error_of(parse_curve(Bytes(head.begin(), head.begin() + 3))),
            "ICC profile is truncated");
  EXPECT_EQ(error_of(parse_curve(Bytes(head.begin(), head.begin() + 11))),
            "ICC profile is truncated");
  Bytes one = curv({0x0100});
  one.pop_back();
  EXPECT_EQ(error_of(parse_curve(one)), "ICC profile is truncated");
  Bytes three = curv({1, 2, 3});
  three.pop_back();
  EXPECT_EQ(error_of(parse_curve(three)), "ICC profile is truncated");
  EXPECT_EQ(curve_samples_left(), kCurveSampleBudget);  // truncated curves are not charged

  // The entry limit is tested before any entry is looked for.
  Bytes too_long = curv({});
  too_long[8] = 0x00, too_long[9] = 0x10, too_long[10] = 0x00, too_long[11] = 0x01;
  EXPECT_EQ(error_of(parse_curve(too_long)), "invalid ICC profile: curve too long");
  too_long[11] = 0x00;  // exactly 1,048,576: allowed, but the data is missing
  EXPECT_EQ(error_of(parse_curve(too_long)), "ICC profile is truncated");
}

TEST(ParseCurve, ParaForms) {
  auto gamma = parse_curve(cat({type_head("para"), {0, 0, 0, 0, 0x00, 0x02, 0x33, 0x33}}));
  ASSERT_TRUE(gamma);
  EXPECT_EQ(gamma->curve, Curve::gamma(2.1999969482421875));
  EXPECT_EQ(gamma->size, 16u);

  const std::vector<double> seven = {2.4, 0.5, 0.25, 0.125, 0.0625, -0.5, 3.0};
  const std::size_t sizes[5] = {16, 24, 28, 32, 40};
  const std::size_t counts[5] = {1, 3, 4, 5, 7};
  for (std::uint16_t type = 1; type <= 4; ++type) {
    Bytes b = para(type, std::vector<double>(seven.begin(), seven.begin() + counts[type]));
    b.resize(b.size() + 8, 0x7F);  // more bytes in the tag than the type needs
    auto c = parse_curve(b);
    ASSERT_TRUE(c) << type;
    EXPECT_EQ(c->size, sizes[type]);
    curve::ParaParams want{};
    for (std::size_t k = 0; k < counts[type]; ++k) want[k] = seven[k];
    want[0] = 157286 / 65536.0;  // 2.4 at s15Fixed16 resolution
    EXPECT_EQ(c->curve, Curve::parametric(type, want)) << type;
    b.resize(sizes[type] - 1);
    EXPECT_EQ(error_of(parse_curve(b)), "ICC profile is truncated") << type;
  }
  // The type is tested before the parameters are looked for.
  EXPECT_EQ(error_of(parse_curve(cat({type_head("para"), {0, 5}}))),
            "unsupported ICC feature: parametric curve type 5");
  EXPECT_EQ(error_of(parse_curve(cat({type_head("para"), {0xFF, 0xFF}}))),
            "unsupported ICC feature: parametric curve type 65535");
  EXPECT_EQ(error_of(parse_curve(cat({type_head("para"), {0}}))), "ICC profile is truncated");
  Bytes type4 = para(4, seven);
  type4.resize(36);
  EXPECT_EQ(error_of(parse_curve(type4)), "ICC profile is truncated");
}

TEST(ParseCurve, OtherTypesNamedInDebugForm) {
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {sf32({1, 2}), "unsupported ICC feature: curve type \"sf32\""},
      {{'a', '"', '\\', 'b'}, "unsupported ICC feature: curve type \"a\\\"\\\\b\""},
      {{0, '\t', '\n', '\r'}, "unsupported ICC feature: curve type \"\\0\\t\\n\\r\""},
      {{0x01, 0x7F, 'x', 0xFF}, "unsupported ICC feature: curve type \"\\u{1}\\u{7f}x\xEF\xBF\xBD\""},
      {{0xC2, 0x85, 'c', 'v'}, "unsupported ICC feature: curve type \"\\u{85}cv\""},
      {{0xE2, 0x82, 'A', 'B'}, "unsupported ICC feature: curve type \"\xEF\xBF\xBD" "AB\""},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(error_of(parse_curve(bytes)), want);
}

TEST(CurveBudget, SixteenFullCurvesUseItUpExactly) {
  reset_curve_sample_budget();
  const Bytes full = curv(std::vector<std::uint16_t>(kMaxCurveEntries, 0x8000));
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(parse_curve(full)) << i;
  EXPECT_EQ(curve_samples_left(), 0u);
  EXPECT_EQ(error_of(parse_curve(curv({0, 1}))),
            "invalid ICC profile: the profile's curves hold too many samples");
  // Identity and gamma curves and parametric curves draw nothing.
  EXPECT_TRUE(parse_curve(curv({})));
  EXPECT_TRUE(parse_curve(curv({0x100})));
  EXPECT_TRUE(parse_curve(para(0, {1.0})));
  reset_curve_sample_budget();
  EXPECT_EQ(curve_samples_left(), kCurveSampleBudget);
  EXPECT_TRUE(charge_curve_samples(kCurveSampleBudget));
  EXPECT_FALSE(charge_curve_samples(1));
}

TEST(CurveBudget, IsPerThread) {
  reset_curve_sample_budget();
  ASSERT_TRUE(charge_curve_samples(100));
  std::uint64_t other = 0;
  std::thread([&] { other = curve_samples_left(); }).join();
  EXPECT_EQ(other, kCurveSampleBudget);
  EXPECT_EQ(curve_samples_left(), kCurveSampleBudget - 100);
}

TEST(ParseCurvesAt, AdvancesByPaddedSizes) {
  reset_curve_sample_budget();
  // 14-byte gamma, padded to 16; 18-byte table padded to 20; then para.
  const Bytes tag = cat({Bytes(8, 0xEE), padded(curv({0x0200})), padded(curv({0, 1, 2})),
                         para(0, {1.5})});
  auto curves = parse_curves_at(tag, 8, 3);
  ASSERT_TRUE(curves) << error_of(curves);
  ASSERT_EQ(curves->size(), 3u);
  EXPECT_EQ((*curves)[0], Curve::gamma(2.0));
  EXPECT_EQ((*curves)[1].kind(), Curve::Kind::Table);
  EXPECT_EQ((*curves)[2], Curve::gamma(1.5));
  EXPECT_EQ(parse_curves_at(tag, 8, 0)->size(), 0u);
  EXPECT_EQ(parse_curves_at(tag, 1000, 0)->size(), 0u);  // nothing read for n = 0
  // A fourth curve would start at the end of the tag: nothing left to read.
  EXPECT_EQ(error_of(parse_curves_at(tag, 8, 4)), "ICC profile is truncated");
  EXPECT_EQ(error_of(parse_curves_at(tag, tag.size() + 1, 1)), "ICC profile is truncated");
  // The first failing curve ends the list with its error.
  EXPECT_EQ(error_of(parse_curves_at(tag, 0, 1)),
            "unsupported ICC feature: curve type \"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

// --- lut8 and lut16 ---

TEST(ParseLut, MftStagesAndValues) {
  Mft m;
  m.wide = false;
  m.in = 3, m.out = 2, m.grid = 2;
  auto lut = parse_lut(mft(m), LutDirection::DeviceToPcs);
  ASSERT_TRUE(lut) << error_of(lut);
  EXPECT_EQ(lut->kind, LutKind::Lut8);
  EXPECT_EQ(lut->inputs, 3u);
  EXPECT_EQ(lut->outputs, 2u);
  ASSERT_EQ(kinds(*lut), (std::vector{Stage::Kind::Curves, Stage::Kind::Clut, Stage::Kind::Curves}));
  const auto& in_curves = lut->stages[0].get_if<Stage::Curves>()->curves;
  ASSERT_EQ(in_curves.size(), 3u);
  const auto* table = in_curves[0].get_if<Curve::Table>();
  ASSERT_TRUE(table);
  ASSERT_EQ(table->samples.size(), 256u);
  EXPECT_EQ(table->samples[1], 1.0f / 255.0f);
  const clut::Clut& c = lut->stages[1].get_if<Stage::Clut>()->clut;
  EXPECT_EQ(c.grid(), (std::vector<std::uint32_t>{2, 2, 2}));
  EXPECT_EQ(c.outputs(), 2u);
  ASSERT_EQ(c.data().size(), 16u);
  EXPECT_EQ(c.data()[3], static_cast<float>(std::lround(3 / 6.0 * 255)) / 255.0f);
  EXPECT_EQ(lut->stages[2].get_if<Stage::Curves>()->curves.size(), 2u);

  m.wide = true;
  m.n_in = 4096, m.n_out = 2;
  lut = parse_lut(mft(m), LutDirection::DeviceToPcs);
  ASSERT_TRUE(lut) << error_of(lut);
  EXPECT_EQ(lut->kind, LutKind::Lut16);
  const auto& wide_in = lut->stages[0].get_if<Stage::Curves>()->curves[2];
  EXPECT_EQ(wide_in.get_if<Curve::Table>()->samples.size(), 4096u);
  EXPECT_EQ(wide_in.get_if<Curve::Table>()->samples[4095], 1.0f);
}

TEST(ParseLut, MftChecksInOrder) {
  struct Case {
    Mft m;
    std::size_t drop;
    std::string error;
  };
  auto mk = [](bool wide, int in, int out, int grid, int n_in = 2, int n_out = 2) {
    Mft m;
    m.wide = wide;
    m.in = static_cast<std::uint8_t>(in), m.out = static_cast<std::uint8_t>(out);
    m.grid = static_cast<std::uint8_t>(grid);
    m.n_in = static_cast<std::uint16_t>(n_in), m.n_out = static_cast<std::uint16_t>(n_out);
    return m;
  };
  const std::string dims = "invalid ICC profile: bad lut dimensions";
  const std::string table_size = "invalid ICC profile: bad lut16 table size";
  const std::string truncated = "ICC profile is truncated";
  const std::vector<Case> cases = {
      {mk(false, 3, 3, 0), 0, dims},
      {mk(false, 16, 3, 2), 0, dims},
      {mk(false, 0, 3, 2), 0, dims},
      {mk(true, 3, 0, 2), 0, dims},
      {mk(true, 3, 16, 2), 0, dims},
      {mk(true, 3, 3, 2, 1, 2), 0, table_size},
      {mk(true, 3, 3, 2, 2, 4097), 0, table_size},
      {mk(true, 3, 3, 2, 4096, 4096), 0, "ok"},
      {mk(true, 3, 3, 2), 1, truncated},              // last output table short
      {mk(false, 1, 1, 2), 1, truncated},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(parse_lut(mft(c.m, c.drop), LutDirection::PcsToDevice)), c.error)
        << int(c.m.in) << " " << int(c.m.out) << " " << int(c.m.grid);
  }
  // The size checks, cut at each boundary of the layout.
  const Bytes full = mft(mk(true, 2, 1, 3));  // 52 + 2*2*2 + 9*2 + 1*2*2 = 82 bytes
  ASSERT_EQ(full.size(), 82u);
  for (std::size_t len : {10u, 47u, 51u, 52u, 59u, 60u, 77u, 81u}) {
    EXPECT_EQ(error_of(parse_lut(Bytes(full.begin(), full.begin() + len),
                                 LutDirection::DeviceToPcs)),
              truncated)
        << len;
  }
  // Dimensions come before the 48-byte check, CLUT size before CLUT bounds.
  Bytes short_bad = mft(mk(true, 0, 3, 2));
  short_bad.resize(11);
  EXPECT_EQ(error_of(parse_lut(short_bad, LutDirection::DeviceToPcs)), dims);
  // 65^4 * 4 = 71,402,500 values; 255^15 * 15 would overflow 64 bits.
  for (const auto& [in, out, grid] : {std::tuple{4, 4, 65}, std::tuple{15, 15, 255}}) {
    Bytes huge = mft(mk(true, in, out, 1));
    huge[10] = static_cast<std::uint8_t>(grid);
    EXPECT_EQ(error_of(parse_lut(huge, LutDirection::DeviceToPcs)),
              "invalid ICC profile: CLUT too large");
  }
}

TEST(ParseLut, Mft2LargestAcceptedClut) {
  Mft m;
  m.in = 4, m.out = 4, m.grid = 33;  // 4,743,684 values
  auto lut = parse_lut(mft(m), LutDirection::DeviceToPcs);
  ASSERT_TRUE(lut) << error_of(lut);
  EXPECT_EQ(lut->stages[1].get_if<Stage::Clut>()->clut.data().size(), 4'743'684u);
}

TEST(ParseLut, MftMatrixOnlyForThreeInputBToA) {
  Mft m;
  m.matrix = {1, 0.5, 0, 0, 1, 0, 0, 0, 1};
  auto atob = parse_lut(mft(m), LutDirection::DeviceToPcs);
  auto btoa = parse_lut(mft(m), LutDirection::PcsToDevice);
  ASSERT_TRUE(atob && btoa);
  EXPECT_EQ(kinds(*atob).size(), 3u);
  ASSERT_EQ(kinds(*btoa).size(), 4u);
  EXPECT_EQ(btoa->stages[0], Stage::matrix3({1, 0.5, 0, 0, 1, 0, 0, 0, 1}));
  // Within 1e-6 of the identity (one s15Fixed16 step is about 1.5e-5, so
  // only the exact identity passes).
  m.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(kinds(*parse_lut(mft(m), LutDirection::PcsToDevice)).size(), 3u);
  m.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1 + 1.0 / 65536};
  EXPECT_EQ(kinds(*parse_lut(mft(m), LutDirection::PcsToDevice)).size(), 4u);
  // Not with other input counts.
  m.in = 4;
  EXPECT_EQ(kinds(*parse_lut(mft(m), LutDirection::PcsToDevice)).size(), 3u);
}

TEST(ParseLut, GridOfOnePointEvaluatesSafely) {
  Mft m;
  m.grid = 1;
  auto lut = parse_lut(mft(m), LutDirection::DeviceToPcs);
  ASSERT_TRUE(lut);
  pipeline::Pipeline p{lut->stages, 3, 3};
  std::array<float, 3> out{};
  p.eval(std::array<float, 3>{0.2f, 0.9f, 1.0f}, out);
  EXPECT_EQ(out[0], 0.0f);  // the single node's first value
}

// --- lutAtoB and lutBtoA ---

std::vector<Bytes> curves(std::size_t n) { return std::vector<Bytes>(n, curv({})); }
const std::vector<double> kMatrix12 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0.5, -0.5, 0.25};

TEST(ParseLut, AtoBStageOrders) {
  // B only.
  auto b_only = parse_lut(lut_ab("mAB ", 3, 3, {curves(3), {}, {}, {}, {}}),
                          LutDirection::DeviceToPcs);
  ASSERT_TRUE(b_only) << error_of(b_only);
  EXPECT_EQ(b_only->kind, LutKind::LutAB);
  EXPECT_EQ(kinds(*b_only), (std::vector{Stage::Kind::Curves}));
  // A, CLUT, M, matrix, B.
  AbElements e{curves(2), curves(2), curves(3), ab_matrix(kMatrix12),
               ab_clut({2, 3, 2}, 2, 2, std::vector<double>(24, 0.5))};
  auto full = parse_lut(lut_ab("mAB ", 3, 2, e), LutDirection::DeviceToPcs);
  ASSERT_TRUE(full) << error_of(full);
  EXPECT_EQ(kinds(*full), (std::vector{Stage::Kind::Curves, Stage::Kind::Clut,
                                       Stage::Kind::Curves, Stage::Kind::Matrix,
                                       Stage::Kind::Curves}));
  EXPECT_EQ(full->stages[0].get_if<Stage::Curves>()->curves.size(), 3u);  // A: inputs
  EXPECT_EQ(full->stages[2].get_if<Stage::Curves>()->curves.size(), 2u);  // M: outputs
  EXPECT_EQ(full->stages[4].get_if<Stage::Curves>()->curves.size(), 2u);  // B: outputs
  const auto* matrix = full->stages[3].get_if<Stage::Matrix>();
  ASSERT_TRUE(matrix);
  EXPECT_EQ(matrix->coefficients, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(matrix->offsets, (std::vector<double>{0.5, -0.5, 0.25}));
  EXPECT_EQ(matrix->rows, 3u);
  EXPECT_EQ(matrix->cols, 3u);
  const clut::Clut& c = full->stages[1].get_if<Stage::Clut>()->clut;
  EXPECT_EQ(c.grid(), (std::vector<std::uint32_t>{2, 3, 2}));
  EXPECT_EQ(c.data()[0], 32768.0f / 65535.0f);
}

TEST(ParseLut, BtoAStageOrdersAndTheTagTypeDecides) {
  AbElements e{curves(3), curves(3), curves(2), ab_matrix(kMatrix12),
               ab_clut({2, 2, 2}, 2, 1, std::vector<double>(16, 1.0))};
  // An "mBA " under an AToB tag is still read as a lutBtoA.
  auto full = parse_lut(lut_ab("mBA ", 3, 2, e), LutDirection::DeviceToPcs);
  ASSERT_TRUE(full) << error_of(full);
  EXPECT_EQ(kinds(*full), (std::vector{Stage::Kind::Curves, Stage::Kind::Matrix,
                                       Stage::Kind::Curves, Stage::Kind::Clut,
                                       Stage::Kind::Curves}));
  EXPECT_EQ(full->stages[0].get_if<Stage::Curves>()->curves.size(), 3u);  // B: inputs
  EXPECT_EQ(full->stages[2].get_if<Stage::Curves>()->curves.size(), 3u);  // M: inputs
  EXPECT_EQ(full->stages[4].get_if<Stage::Curves>()->curves.size(), 2u);  // A: outputs
  EXPECT_EQ(full->stages[3].get_if<Stage::Clut>()->clut.data()[0], 1.0f);  // 8-bit values
}

TEST(ParseLut, AbErrors) {
  const std::string truncated = "ICC profile is truncated";
  const Bytes clut3 = ab_clut({2, 2, 2}, 3, 2, std::vector<double>(24, 0.0));
  struct Case {
    Bytes tag;
    std::string error;
  };
  const std::vector<Case> cases = {
      {lut_ab("mAB ", 3, 1, {curves(1), {}, {}, {}, {}}),
       "invalid ICC profile: lutAtoB without CLUT changes channel count"},
      {lut_ab("mBA ", 3, 1, {curves(3), {}, {}, {}, {}}),
       "invalid ICC profile: lutBtoA without CLUT changes channel count"},
      {lut_ab("mAB ", 3, 3, {{}, {}, {}, {}, {}}),
       "invalid ICC profile: lutAtoB without B curves"},
      {lut_ab("mBA ", 3, 3, {{}, {}, {}, {}, {}}),
       "invalid ICC profile: lutBtoA without B curves"},
      {lut_ab("mAB ", 3, 3, {curves(3), {}, {}, {}, clut3}),
       "invalid ICC profile: lutAtoB with CLUT but no A curves"},
      {lut_ab("mBA ", 3, 3, {curves(3), {}, {}, {}, clut3}),
       "invalid ICC profile: lutBtoA with CLUT but no A curves"},
      // A matrix whose M curves are missing reads the tag's own head as a curve.
      {lut_ab("mAB ", 3, 3, {curves(3), {}, {}, ab_matrix(kMatrix12), {}}),
       "unsupported ICC feature: curve type \"mAB \""},
      {lut_ab("mAB ", 0, 3, {curves(3), {}, {}, {}, {}}),
       "invalid ICC profile: bad lutAB dimensions"},
      {lut_ab("mBA ", 3, 16, {curves(3), {}, {}, {}, {}}),
       "invalid ICC profile: bad lutAB dimensions"},
      {lut_ab("mAB ", 3, 3, {curves(3), {}, curves(3), {},
                             ab_clut({2, 2, 2}, 3, 3, std::vector<double>(24, 0.0))}),
       "invalid ICC profile: CLUT precision 3"},
      {lut_ab("mAB ", 3, 3, {curves(3), {}, curves(3), {},
                             ab_clut({2, 0, 2}, 3, 2, std::vector<double>(24, 0.0))}),
       "invalid ICC profile: zero grid points"},
      {lut_ab("mAB ", 4, 4, {curves(4), {}, curves(4), {},
                             ab_clut({65, 65, 65, 65}, 4, 2, {})}),
       "invalid ICC profile: CLUT too large"},
      {lut_ab("mAB ", 3, 3, {curves(3), {}, curves(3), {}, ab_clut({2, 2, 2}, 3, 2, {})}),
       truncated},
      {lut_ab("mAB ", 3, 3, {curves(3), {}, {}, {}, {}}, {.matrix = 24, .m = 32}), truncated},
      {lut_ab("mAB ", 3, 3, {curves(3), {}, {}, {}, {}}, {.clut = 100, .a = 32}), truncated},
      {lut_ab("mAB ", 3, 3, {curves(2), {}, {}, {}, {}}), truncated},  // third B curve missing
      {lut_ab("mBA ", 3, 3, {curves(3), {}, {}, {}, {}}, {.b = 1000}), truncated},
      {cat({type_head("mAB "), {3}}), truncated},
      {cat({type_head("mAB "), {3, 3}, Bytes(21, 0)}), truncated},
      {{'m', 'f', 't'}, truncated},
      {text("abcd"), "unsupported ICC feature: LUT type \"text\""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(error_of(parse_lut(cases[i].tag, LutDirection::DeviceToPcs)), cases[i].error)
        << "case " << i;
  }
  // The A curves are not read without a CLUT, whatever their offset says.
  EXPECT_TRUE(parse_lut(lut_ab("mAB ", 3, 3, {curves(3), {}, {}, {}, {}}, {.a = 9999}),
                        LutDirection::DeviceToPcs));
}

TEST(LutAbElements, ClutAndMatrixBounds) {
  const Bytes tag = cat({Bytes(4, 0), ab_clut({2}, 1, 1, {0.0, 1.0})});  // 4 + 22 bytes
  ASSERT_EQ(tag.size(), 26u);
  auto c = lut_ab_clut(tag, 4, 1, 1);
  ASSERT_TRUE(c) << error_of(c);
  EXPECT_EQ(c->get_if<Stage::Clut>()->clut.data(), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(error_of(lut_ab_clut(Bytes(tag.begin(), tag.end() - 1), 4, 1, 1)),
            "ICC profile is truncated");
  EXPECT_EQ(error_of(lut_ab_clut(tag, 7, 1, 1)), "ICC profile is truncated");  // 27 > 26
  // Only the first `inputs` grid bytes are read.
  EXPECT_TRUE(lut_ab_clut(tag, 4, 1, 1));

  const Bytes m = cat({Bytes(2, 0), ab_matrix(kMatrix12)});
  EXPECT_TRUE(lut_ab_matrix(m, 2));
  EXPECT_EQ(error_of(lut_ab_matrix(m, 3)), "ICC profile is truncated");
}

// --- XYZ and chad ---

TEST(DecodeXyz, TypeSizeAndValues) {
  auto v = decode_xyz(cat({xyz(0.9642, 1.0, -0.5), Bytes(12, 0xFF)}), sig("wtpt"));
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (math::Xyz{63190 / 65536.0, 1.0, -0.5}));
  Bytes short_xyz = xyz(1, 1, 1);
  short_xyz.pop_back();
  EXPECT_EQ(error_of(decode_xyz(short_xyz, sig("rXYZ"))),
            "invalid ICC profile: tag rXYZ is not XYZType");
  EXPECT_EQ(error_of(decode_xyz(sf32({1, 2, 3}), 0x41FF4243u)),
            "invalid ICC profile: tag A\xEF\xBF\xBD" "BC is not XYZType");
}

TEST(DecodeChad, NineNumbersOrNothing) {
  const std::vector<double> nine = {1, 2, 3, 4, 5, 6, 7, 8, -9};
  auto m = decode_chad(cat({sf32(nine), Bytes(4, 1)}));
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (math::Mat3{1, 2, 3, 4, 5, 6, 7, 8, -9}));
  Bytes short_chad = sf32(nine);
  short_chad.pop_back();
  EXPECT_FALSE(decode_chad(short_chad));
  EXPECT_FALSE(decode_chad(xyz(1, 2, 3)));
}

// --- texts ---

TEST(ParseText, TypesAndTrimming) {
  const Bytes name = cat({type_head("text"), {' ', ' ', 'N', 'a', 'm', 'e', 0, 0, 'x', 'y'}});
  EXPECT_EQ(parse_text(name), "Name");
  EXPECT_EQ(parse_text(type_head("text")), "");
  EXPECT_EQ(parse_text(Bytes{'t', 'e', 'x', 't', 0}), "");
  EXPECT_EQ(parse_text(Bytes{'t', 'e', 'x'}), "");
  EXPECT_EQ(parse_text(xyz(1, 1, 1)), "");
  // Invalid UTF-8 becomes U+FFFD; Unicode white space goes at both ends.
  EXPECT_EQ(parse_text(cat({type_head("text"), {0xE3, 0x80, 0x80, 'a', 0xC3, 'b', 0xC2, 0xA0}})),
            "a\xEF\xBF\xBD" "b");

  EXPECT_EQ(parse_text(desc("sRGB IEC61966-2.1")), "sRGB IEC61966-2.1");
  EXPECT_EQ(parse_text(desc("abc", 2)), "ab");  // the declared length bounds it
  EXPECT_EQ(parse_text(desc("abc", 0)), "");
  EXPECT_EQ(parse_text(desc("abc", 5000)), "");  // past the end: empty, no error
  Bytes exact = cat({type_head("desc"), {0, 0, 0, 3, 'a', 'b', 'c'}});
  EXPECT_EQ(parse_text(exact), "abc");
  exact.pop_back();
  EXPECT_EQ(parse_text(exact), "");
}

TEST(ParseText, MlucRecordChoice) {
  EXPECT_EQ(parse_text(mluc({{"de", u"Farbe"}, {"en", u"Colour"}})), "Colour");
  EXPECT_EQ(parse_text(mluc({{"fr", u"Couleur"}})), "Couleur");
  EXPECT_EQ(parse_text(mluc({{"fr", u"Couleur"}, {"es", u"Color"}})), "Couleur");
  // Only 256 records are examined.
  std::vector<MlucRecord> many(300, MlucRecord{"de", u"Erste"});
  many[299] = {"en", u"English"};
  many[1] = {"de", u"Zweite"};
  EXPECT_EQ(parse_text(mluc(many)), "Erste");
  many[255] = {"en", u"Last examined"};
  EXPECT_EQ(parse_text(mluc(many)), "Last examined");
  // Surrogate pairs, unpaired surrogates, trailing NULs, an odd last byte.
  EXPECT_EQ(parse_text(mluc({{"en", u"\xD83D\xDE00 x\xD800y\0\0"}})), "\xF0\x9F\x98\x80 x\xEF\xBF\xBDy");
  Bytes odd = mluc({{"en", u"ab"}});
  odd[23] = 3;  // length 3: the last byte is dropped
  EXPECT_EQ(parse_text(odd), "a");
  odd[23] = 5;  // passes the end of the tag
  EXPECT_EQ(parse_text(odd), "");
  EXPECT_EQ(parse_text(mluc({})), "");
  Bytes head_only = mluc({{"en", u""}});
  head_only.resize(27);
  EXPECT_EQ(parse_text(head_only), "");
}

TEST(ParseText, MlucStopsAtTheFirstRecordPastTheEnd) {
  // Record size 100: record 1 would start at 116 and end at 128, past the
  // 40-byte tag, so only record 0 is examined.
  Bytes b = mluc({{"de", u"Eins"}, {"en", u"Two"}});
  b[15] = 100;
  b[16] = 'd', b[17] = 'e';
  EXPECT_EQ(parse_text(b), "Eins");
}

}  // namespace
}  // namespace marblewick_cms::profile
