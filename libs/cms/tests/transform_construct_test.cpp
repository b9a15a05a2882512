// Transform construction: which evaluation form each pipeline gets, the
// sampled tables (input curves, inverted output curves, baked grids, 8-bit
// cell tables), the white patch and the errors passed through from linking.

#include "libs/cms/transform.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "libs/cms/tests/memory_profiles.hpp"
#include "libs/cms/transform/construct.hpp"
#include "libs/cms/transform/link.hpp"

namespace marblewick_cms::transform {
namespace {

using namespace memory_profiles;
using pipeline::Stage;

constexpr TransformOptions kRelative{Intent::RelativeColorimetric, false, false};
constexpr TransformOptions kAbsolute{Intent::AbsoluteColorimetric, false, false};

Transform build(const Profile& src, const Profile& dst, TransformOptions o = kRelative) {
  auto t = Transform::with_options(src, dst, o);
  EXPECT_TRUE(t) << t.error().message();
  return t ? std::move(*t) : Transform{};
}

const clut::Clut& table_of(const Transform& t) {
  const auto* c = t.core.get_if<Core::Clut>();
  if (!c) ADD_FAILURE() << "not the table form";
  static const clut::Clut empty({2}, 1, {0.0f, 0.0f});
  return c ? c->clut : empty;
}

std::vector<float> node(const clut::Clut& t, std::size_t index) {
  const auto first = t.data().begin() + static_cast<std::ptrdiff_t>(index * t.outputs());
  return {first, first + t.outputs()};
}

// An RGB lookup-table source with Lab connection: L from the mean of the
// inputs scaled by `white_l`, a and b at `ab` (0.5 is half a unit off
// neutral in the version 4 encoding).
Profile rgb_lut_to_lab(float white_l, float ab) {
  Profile p;
  p.profile_class = ProfileClass::Input;
  p.color_space = ColorSpace::Rgb;
  p.pcs = Pcs::Lab;
  p.version = {4, 0x30};
  p.a2b[0] = clut_lut(linear_clut(3, 3, [=](std::span<const float> in, std::span<float> out) {
    out[0] = white_l * (in[0] + in[1] + in[2]) / 3.0f;
    out[1] = out[2] = ab;
  }));
  return p;
}

// A CMYK destination whose separation of Lab white is `paper` ink, not none.
Profile cmyk_with_paper_ink(float paper) {
  Profile p = cmyk_lut({0.2f, 0.2f, 0.2f, 0.9f});
  const auto b2a = linear_clut(3, 4, [paper](std::span<const float> in, std::span<float> out) {
    for (int c = 0; c < 4; ++c) out[c] = (1.0f - in[0]) * 0.5f + paper;
  });
  for (auto& lut : p.b2a) lut = clut_lut(b2a);
  return p;
}

// ---- Evaluation forms ----------------------------------------------------

TEST(TransformForms, MatrixTrcToMatrixTrcIsMatrixShaperWithOutputCurves) {
  const Transform t = build(rgb_matrix(Curve::gamma(2.2)), rgb_matrix(Curve::gamma(1.8)));
  ASSERT_EQ(t.core.kind(), Core::Kind::MatrixShaper);
  const auto& s = std::get<Core::MatrixShaper>(t.core.value);
  ASSERT_EQ(s.input_curves.size(), 3u);
  ASSERT_EQ(s.input_tables_u8.size(), 3u);
  ASSERT_TRUE(s.matrix);
  EXPECT_EQ(s.matrix->rows, 3u);
  EXPECT_EQ(s.matrix->cols, 3u);
  EXPECT_EQ(s.matrix->coefficients.size(), 9u);
  ASSERT_TRUE(t.output_curves);
  EXPECT_EQ(t.output_curves->size(), 3u);
  EXPECT_TRUE(t.cell_tables_u8.empty());
  EXPECT_EQ(t.in_channels, 3u);
  EXPECT_EQ(t.out_channels, 3u);
  // The optimiser folded the two matrices; the pipeline is what was sampled.
  ASSERT_EQ(t.pipeline.stages.size(), 3u);
  EXPECT_EQ(t.pipeline.stages[1].kind(), Stage::Kind::Matrix);
}

TEST(TransformForms, FromPipelinePicksTheFirstPatternThatFits) {
  const Stage curves3{Stage::Curves{std::vector<Curve>(3, Curve::gamma(2.0))}};
  const Stage curves2{Stage::Curves{std::vector<Curve>(2, Curve::gamma(2.0))}};
  const Stage matrix = Stage::matrix3({2, 0, 0, 0, 3, 0, 0, 0, 4});
  const Stage clut3{Stage::Clut{linear_clut(3, 3, [](auto in, auto out) {
    for (int c = 0; c < 3; ++c) out[c] = in[c];
  })}};
  const Stage clut5{Stage::Clut{linear_clut(5, 3, [](auto in, auto out) {
    for (int c = 0; c < 3; ++c) out[c] = in[c] * in[4];
  })}};
  const Stage grey_column{Stage::Matrix{{0.9642, 1.0, 0.8249}, {0, 0, 0}, 3, 1}};
  const Stage grey_row{Stage::Matrix{{0.0, 1.0, 0.0}, {0}, 1, 3}};
  const struct {
    const char* name;
    std::vector<Stage> stages;
    std::uint32_t in, out;
    Core::Kind kind;
    bool curves, has_matrix;
  } cases[] = {
      {"no stages", {}, 3, 3, Core::Kind::MatrixShaper, false, false},
      {"curves", {curves3}, 3, 3, Core::Kind::MatrixShaper, true, false},
      {"matrix", {matrix}, 3, 3, Core::Kind::MatrixShaper, false, true},
      {"curves then matrix", {curves3, matrix}, 3, 3, Core::Kind::MatrixShaper, true, true},
      {"curves of the wrong count", {curves2}, 3, 3, Core::Kind::Pipeline, false, false},
      {"matrix then curves", {matrix, curves3}, 3, 3, Core::Kind::Pipeline, false, false},
      {"three plain stages", {curves3, matrix, Stage(Stage::XyzToLab{})}, 3, 3,
       Core::Kind::Pipeline, false, false},
      {"grey column and row", {grey_column, grey_row}, 1, 1, Core::Kind::Pipeline, false, false},
      {"table", {clut3}, 3, 3, Core::Kind::Clut, false, false},
      {"curves then table", {curves3, clut3}, 3, 3, Core::Kind::Clut, false, false},
      {"five-input table", {clut5}, 5, 3, Core::Kind::Pipeline, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Transform t = Transform::from_pipeline(Pipeline{c.stages, c.in, c.out}, kRelative);
    EXPECT_EQ(t.core.kind(), c.kind);
    EXPECT_FALSE(t.output_curves);
    if (const auto* s = t.core.get_if<Core::MatrixShaper>()) {
      EXPECT_EQ(s->input_curves.size(), c.curves ? c.in : 0u);
      EXPECT_EQ(s->input_tables_u8.size(), c.curves ? c.in : 0u);
      EXPECT_EQ(s->matrix.has_value(), c.has_matrix);
    }
  }
}

TEST(TransformForms, BakedGridDependsOnTheInputCount) {
  const struct {
    std::uint32_t inputs;
    std::uint32_t grid;
    std::size_t nodes;
  } cases[] = {{1, 4096, 4096}, {2, 33, 1089}, {3, 33, 35937}, {4, 17, 83521}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs);
    const Stage table{Stage::Clut{linear_clut(c.inputs, 2, [](auto in, auto out) {
      out[0] = in[0];
      out[1] = in[in.size() - 1];
    })}};
    const Transform t = Transform::from_pipeline(Pipeline{{table}, c.inputs, 2}, kRelative);
    const clut::Clut& baked = table_of(t);
    EXPECT_EQ(baked.grid(), std::vector<std::uint32_t>(c.inputs, c.grid));
    EXPECT_EQ(baked.outputs(), 2u);
    EXPECT_EQ(baked.data().size(), c.nodes * 2);
    // A one-input table gets no cell tables.
    EXPECT_EQ(t.cell_tables_u8.size(), c.inputs >= 2 ? c.inputs : 0u);
  }
}

TEST(TransformForms, BakedNodesRunRowMajorWithTheLastInputFastest) {
  // An identity table: node (i, j, k) holds (i, j, k) / 32.
  const Stage identity{Stage::Clut{linear_clut(3, 3, [](auto in, auto out) {
    for (int c = 0; c < 3; ++c) out[c] = in[c];
  })}};
  const Transform t = Transform::from_pipeline(Pipeline{{identity}, 3, 3}, kRelative);
  const clut::Clut& baked = table_of(t);
  const std::array<std::array<int, 3>, 4> probes{{{0, 0, 0}, {1, 2, 3}, {31, 0, 7}, {32, 32, 32}}};
  for (const auto& p : probes) {
    const std::size_t index = (static_cast<std::size_t>(p[0]) * 33 + p[1]) * 33 + p[2];
    EXPECT_EQ(node(baked, index), (std::vector<float>{p[0] / 32.0f, p[1] / 32.0f, p[2] / 32.0f}));
  }
}

TEST(TransformForms, CellTablesHoldTheLowerNodeAndFraction) {
  const Stage identity{Stage::Clut{linear_clut(3, 4, [](auto in, auto out) {
    for (int c = 0; c < 3; ++c) out[c] = in[c];
    out[3] = 0.0f;
  })}};
  const Transform t = Transform::from_pipeline(Pipeline{{identity}, 3, 4}, kRelative);
  ASSERT_EQ(t.cell_tables_u8.size(), 3u);
  const std::array<std::uint32_t, 3> strides{33 * 33 * 4, 33 * 4, 4};
  for (std::size_t d = 0; d < 3; ++d) {
    const auto& cells = t.cell_tables_u8[d];
    EXPECT_EQ(cells[0], (CellEntry{0, 0.0f}));
    // 255 lands on the last node: the last cell with fraction 1.
    EXPECT_EQ(cells[255], (CellEntry{31 * strides[d], 1.0f}));
    const float p = (128.0f / 255.0f) * 32.0f;  // 16.06...
    EXPECT_EQ(cells[128], (CellEntry{16 * strides[d], p - 16.0f}));
    // Node 2 sits at byte 2 * 255 / 32 = 15.94: byte 15 is still in cell 1.
    EXPECT_EQ(cells[15].offset, 1 * strides[d]);
    EXPECT_EQ(cells[16].offset, 2 * strides[d]);
  }
}

TEST(TransformForms, FourInputCellTablesUseTheSeventeenGrid) {
  const Transform t = build(cmyk_lut({0, 0, 0, 1}), rgb_matrix());
  ASSERT_EQ(t.cell_tables_u8.size(), 4u);
  EXPECT_EQ(t.cell_tables_u8[0][255], (CellEntry{15 * 17 * 17 * 17 * 3, 1.0f}));
  EXPECT_EQ(t.cell_tables_u8[3][255], (CellEntry{15 * 3, 1.0f}));
  const float p = (100.0f / 255.0f) * 16.0f;
  EXPECT_EQ(t.cell_tables_u8[2][100], (CellEntry{6 * 17 * 3, p - 6.0f}));
}

// ---- Sampled curves --------------------------------------------------------

TEST(TransformTables, InputCurvesSampleEveryCurveKind) {
  std::vector<float> samples;
  for (int k = 0; k <= 10; ++k) samples.push_back(std::pow(k / 10.0f, 2.0f));
  const std::vector<Curve> curves{Curve::gamma(2.2),
                                  Curve::parametric(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92,
                                                        0.04045, 0, 0}),
                                  Curve::table(samples)};
  const Transform t = Transform::from_pipeline(
      Pipeline{{Stage(Stage::Curves{curves})}, 3, 3}, kRelative);
  const auto& s = std::get<Core::MatrixShaper>(t.core.value);
  for (std::size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    for (const int k : {0, 1, 37, 128, 254, 255}) {
      EXPECT_EQ(s.input_tables_u8[c][k], static_cast<float>(curves[c].eval64(k / 255.0)));
    }
    for (const int k : {0, 1, 1000, 2048, 4095}) {
      EXPECT_EQ(s.input_curves[c][k], static_cast<float>(curves[c].eval64(k / 4096.0)));
    }
    EXPECT_EQ(s.input_curves[c][4096], static_cast<float>(curves[c].eval64(1.0)));
  }
  EXPECT_EQ(s.input_curves[0][2048], static_cast<float>(std::pow(0.5, 2.2)));
  // The last table sample is the curve at 1.
  EXPECT_EQ(s.input_tables_u8[2][255], 1.0f);
}

TEST(TransformTables, MatrixBecomesFloat) {
  const Stage m{Stage::Matrix{{0.1, 0.2, 1.0 / 3.0, 4, 5, 6}, {0.7, -0.25}, 2, 3}};
  const Transform t = Transform::from_pipeline(Pipeline{{m}, 3, 2}, kRelative);
  const auto& s = std::get<Core::MatrixShaper>(t.core.value);
  ASSERT_TRUE(s.matrix);
  EXPECT_EQ(s.matrix->coefficients,
            (std::vector<float>{0.1f, 0.2f, static_cast<float>(1.0 / 3.0), 4, 5, 6}));
  EXPECT_EQ(s.matrix->offsets, (std::vector<float>{0.7f, -0.25f}));
  EXPECT_EQ(s.matrix->rows, 2u);
  EXPECT_EQ(s.matrix->cols, 3u);
  EXPECT_EQ(t.out_channels, 2u);
}

TEST(TransformTables, OutputCurvesInvertOnAQuarticScale) {
  const Curve g = Curve::gamma(2.2);
  const Transform t = Transform::from_pipeline(
      Pipeline{{Stage(Stage::InverseCurves{{g, g, g}})}, 3, 3}, kRelative);
  // Nothing remains: the output curves do all the work.
  ASSERT_EQ(t.core.kind(), Core::Kind::MatrixShaper);
  const auto& s = std::get<Core::MatrixShaper>(t.core.value);
  EXPECT_TRUE(s.input_curves.empty());
  EXPECT_FALSE(s.matrix);
  ASSERT_TRUE(t.output_curves);
  ASSERT_EQ(t.output_curves->size(), 3u);
  const auto& table = (*t.output_curves)[1];
  EXPECT_EQ(table[0], 0.0f);
  EXPECT_EQ(table[4095], 1.0f);
  for (const int k : {1, 100, 2047, 4000}) {
    const double x = std::pow(k / 4095.0, 4.0);
    EXPECT_FLOAT_EQ(table[k], static_cast<float>(std::pow(x, 1 / 2.2))) << k;
  }
}

TEST(TransformTables, OutputCurveEntriesAreClampedAndTablesInvertedInFloat) {
  // A decreasing table and a lifted one: inverses outside 0 ... 1 clamp.
  const Curve down = Curve::table({1.0f, 0.0f});
  const Curve lifted = Curve::table({0.2f, 0.6f});
  const Transform t = Transform::from_pipeline(
      Pipeline{{Stage(Stage::InverseCurves{{down, lifted}})}, 2, 2}, kRelative);
  ASSERT_TRUE(t.output_curves);
  const auto& d = (*t.output_curves)[0];
  const auto& l = (*t.output_curves)[1];
  for (const int k : {0, 1000, 3000, 4095}) {
    const double x = std::pow(k / 4095.0, 4.0);
    EXPECT_EQ(d[k], curve::table_inverse(std::vector<float>{1.0f, 0.0f}, static_cast<float>(x)));
    const float li = curve::table_inverse(std::vector<float>{0.2f, 0.6f}, static_cast<float>(x));
    EXPECT_EQ(l[k], std::min(std::max(li, 0.0f), 1.0f));
    EXPECT_GE(l[k], 0.0f);
    EXPECT_LE(l[k], 1.0f);
  }
}

TEST(TransformTables, OutputCurvesTakeATrailingClampWithThem) {
  // A table node above 1 survives baking once the clamp is gone.
  const Stage table{Stage::Clut{linear_clut(3, 3, [](auto in, auto out) {
    for (int c = 0; c < 3; ++c) out[c] = 1.5f * in[c];
  })}};
  const Stage inverse{Stage::InverseCurves{std::vector<Curve>(3, Curve::gamma(2.0))}};
  const Transform t = Transform::from_pipeline(
      Pipeline{{table, Stage(Stage::Clamp{}), inverse}, 3, 3}, kRelative);
  ASSERT_TRUE(t.output_curves);
  EXPECT_EQ(node(table_of(t), 35936), (std::vector<float>{1.5f, 1.5f, 1.5f}));
  // The stored pipeline keeps every stage.
  EXPECT_EQ(t.pipeline.stages.size(), 3u);

  // Inverse curves of another count than the outputs stay in the pipeline.
  const Stage two{Stage::InverseCurves{std::vector<Curve>(2, Curve::gamma(2.0))}};
  const Transform u = Transform::from_pipeline(Pipeline{{table, two}, 3, 3}, kRelative);
  EXPECT_FALSE(u.output_curves);
  EXPECT_EQ(u.core.kind(), Core::Kind::Clut);
}

// ---- White patch ---------------------------------------------------------------

TEST(TransformWhite, DeviceWhites) {
  using W = std::optional<std::vector<float>>;
  EXPECT_EQ(device_white(ColorSpace::Lab), (W{{1.0f, 128.0f / 255.0f, 128.0f / 255.0f}}));
  EXPECT_EQ(device_white(ColorSpace::Rgb), (W{{1.0f, 1.0f, 1.0f}}));
  EXPECT_EQ(device_white(ColorSpace::Gray), (W{{1.0f}}));
  EXPECT_EQ(device_white(ColorSpace::Cmyk), (W{{0.0f, 0.0f, 0.0f, 0.0f}}));
  EXPECT_EQ(device_white(ColorSpace::Cmy), (W{{0.0f, 0.0f, 0.0f}}));
  for (const ColorSpace s : {ColorSpace(ColorSpace::Xyz), ColorSpace(ColorSpace::Hsv),
                             ColorSpace::color(4), ColorSpace::unknown(0x41424344)}) {
    EXPECT_EQ(device_white(s), std::nullopt) << s.to_string();
  }
}

TEST(TransformWhite, LabDeviceWhiteIsTheNeutralCode) {
  // The Lab device white decodes to L 100, a 0, b 0.
  const auto white = *device_white(ColorSpace::Lab);
  const Pipeline decode{{Stage(Stage::DecodeLabV4{})}, 3, 3};
  std::array<float, 3> lab{};
  decode.eval(white, lab);
  EXPECT_EQ(lab, (std::array<float, 3>{100.0f, 0.0f, 0.0f}));

  // RGB white lands on the Lab neutral code, not on (0.995, 0.5, 0.5).
  const Profile src = rgb_lut_to_lab(0.995f, 0.5f);
  const Profile dst = identity_space(ColorSpace::Lab, Pcs::Lab);
  const Transform t = build(src, dst);
  ASSERT_EQ(t.core.kind(), Core::Kind::Clut);
  EXPECT_EQ(node(table_of(t), 35936), white);
  EXPECT_EQ(node(table_of(t), 0), (std::vector<float>{0.0f, 0.5f, 0.5f}));

  // A Lab source's white (128/255 * 32 = 16.06) is on no node: no patch.
  const Profile lab_in = identity_space(ColorSpace::Lab, Pcs::Lab);
  Profile rgb_out = rgb_lut_to_lab(1.0f, 0.5f);
  rgb_out.b2a[0] = clut_lut(linear_clut(3, 3, [](auto in, auto out) {
    for (int c = 0; c < 3; ++c) out[c] = 0.5f * in[c];
  }));
  const Transform u = build(lab_in, rgb_out);
  ASSERT_EQ(u.core.kind(), Core::Kind::Clut);
  const auto linked = link_stages(lab_in, rgb_out, Intent::RelativeColorimetric, false);
  ASSERT_TRUE(linked);
  const Transform plain = Transform::from_pipeline(Pipeline{*linked, 3, 3}, kRelative);
  EXPECT_EQ(u.core, plain.core);
}

TEST(TransformWhite, RgbToCmykTableHoldsNoInkAtWhite) {
  const Profile src = rgb_matrix();
  const Profile dst = cmyk_with_paper_ink(0.005f);
  const Transform t = build(src, dst);
  const clut::Clut& table = table_of(t);
  EXPECT_EQ(table.grid(), (std::vector<std::uint32_t>{33, 33, 33}));
  EXPECT_EQ(table.outputs(), 4u);
  EXPECT_EQ(t.cell_tables_u8.size(), 3u);
  EXPECT_FALSE(t.output_curves);
  EXPECT_EQ(node(table, 35936), (std::vector<float>{0, 0, 0, 0}));
  // Only that node changes.
  const auto linked = link_stages(src, dst, Intent::RelativeColorimetric, false);
  ASSERT_TRUE(linked);
  const Transform plain = Transform::from_pipeline(Pipeline{*linked, 3, 4}, kRelative);
  const clut::Clut& before = table_of(plain);
  EXPECT_NE(node(before, 35936), node(table, 35936));
  for (std::size_t k = 0; k < 35936 * 4; ++k) ASSERT_EQ(before.data()[k], table.data()[k]) << k;

  // Absolute colorimetric skips the patch.
  const Transform absolute = build(src, dst, kAbsolute);
  EXPECT_NE(node(table_of(absolute), 35936), (std::vector<float>{0, 0, 0, 0}));
}

TEST(TransformWhite, PinnedOnlyWhereTheExactConversionIsAlreadyWhite) {
  // The exact conversion of the source white must lie within 2/255 of the
  // destination white in every channel; farther away the node keeps what
  // the pipeline gives there.
  const auto unpinned = [](const Profile& src, const Profile& dst, std::uint32_t outputs) {
    const Transform t = build(src, dst);
    const auto linked = link_stages(src, dst, Intent::RelativeColorimetric, false);
    const Transform plain = Transform::from_pipeline(Pipeline{*linked, 3, outputs}, kRelative);
    return t.core == plain.core;
  };
  const struct {
    float paper;
    bool pinned;
  } inks[] = {{1.0f / 255.0f, true}, {1.9f / 255.0f, true}, {2.1f / 255.0f, false}, {0.05f, false}};
  for (const auto& c : inks) {
    SCOPED_TRACE(c.paper);
    EXPECT_EQ(unpinned(rgb_matrix(), cmyk_with_paper_ink(c.paper), 4), !c.pinned);
  }
  const Profile lab = identity_space(ColorSpace::Lab, Pcs::Lab);
  EXPECT_FALSE(unpinned(rgb_lut_to_lab(1.0f - 1.9f / 255.0f, 0.5f), lab, 3));
  EXPECT_TRUE(unpinned(rgb_lut_to_lab(1.0f - 2.1f / 255.0f, 0.5f), lab, 3));
  EXPECT_TRUE(unpinned(rgb_lut_to_lab(0.9f, 0.5f), lab, 3));
}

TEST(TransformWhite, CmykSourceWhiteIsTheFirstNodeAndRgbTargetIsOne) {
  // Output curves on an RGB destination: the value in front of them is 1.
  const Transform t = build(cmyk_lut({0, 0, 0, 1}, 0.3f), rgb_matrix());
  const clut::Clut& table = table_of(t);
  EXPECT_EQ(table.grid(), (std::vector<std::uint32_t>(4, 17)));
  ASSERT_TRUE(t.output_curves);
  EXPECT_EQ(node(table, 0), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  const Transform absolute = build(cmyk_lut({0, 0, 0, 1}, 0.3f), rgb_matrix(), kAbsolute);
  EXPECT_NE(node(table_of(absolute), 0), (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

TEST(TransformWhite, NoPatchOutsideTheTableForm) {
  // Matrix/shaper and pipeline forms are returned as built.
  const Transform m = build(rgb_matrix(), rgb_matrix(Curve::gamma(1.8)));
  const auto linked = link_stages(rgb_matrix(), rgb_matrix(Curve::gamma(1.8)),
                                  Intent::RelativeColorimetric, false);
  EXPECT_EQ(m, Transform::from_pipeline(Pipeline{*linked, 3, 3}, kRelative));
  const Transform g = build(gray(Pcs::Xyz), gray(Pcs::Xyz, Curve::gamma(1.8)));
  EXPECT_EQ(g.core.kind(), Core::Kind::Pipeline);
  ASSERT_TRUE(g.output_curves);
  EXPECT_EQ(g.output_curves->size(), 1u);
}

// ---- Options and errors ----------------------------------------------------------

TEST(TransformOptionsKey, StoredComparedAndHashedByEveryField) {
  std::unordered_set<TransformOptions> seen;
  for (int i = 0; i < 4; ++i) {
    for (const bool bpc : {false, true}) {
      for (const bool exact : {false, true}) {
        const TransformOptions o{static_cast<Intent::Value>(i), bpc, exact};
        EXPECT_TRUE(seen.insert(o).second);
        const Transform t = build(rgb_matrix(), rgb_matrix(Curve::gamma(1.8)), o);
        EXPECT_EQ(t.options, o);
      }
    }
  }
  EXPECT_EQ(seen.size(), 16u);
  EXPECT_NE((TransformOptions{Intent::Perceptual, false, false}),
            (TransformOptions{Intent::Perceptual, false, true}));
  // exact_float is stored, not read: both builds agree otherwise.
  Transform a = build(cmyk_lut({0, 0, 0, 1}), rgb_matrix(), {Intent::Perceptual, false, false});
  Transform b = build(cmyk_lut({0, 0, 0, 1}), rgb_matrix(), {Intent::Perceptual, false, true});
  b.options.exact_float = false;
  EXPECT_EQ(a, b);
}

TEST(TransformErrors, LinkingErrorsPassThroughUnchanged) {
  Profile link = rgb_matrix();
  link.profile_class = ProfileClass::DeviceLink;
  Profile no_trc = rgb_matrix();
  no_trc.rgb_trc.reset();
  Profile bad_white = rgb_matrix();
  bad_white.profile_class = ProfileClass::Output;
  bad_white.white_point = {0.0, 1.0, 0.8};
  const Profile lab = identity_space(ColorSpace::Lab, Pcs::Lab);
  const struct {
    Profile src, dst;
    TransformOptions options;
    std::string message;
  } cases[] = {
      {link, rgb_matrix(), kRelative,
       "unsupported ICC feature: DeviceLink profiles cannot be used as a source or destination"},
      {rgb_matrix(), link, kRelative,
       "unsupported ICC feature: DeviceLink profiles cannot be used as a source or destination"},
      {no_trc, rgb_matrix(), kRelative,
       "unsupported ICC feature: RGB profile without matrix/TRC or AToB tags"},
      {rgb_matrix(), no_trc, kRelative,
       "unsupported ICC feature: RGB profile without matrix/TRC or BToA tags"},
      {identity_space(ColorSpace::Hsv, Pcs::Lab), lab, kRelative,
       "unsupported ICC feature: Hsv profile without AToB tags"},
      {bad_white, lab, kAbsolute,
       "invalid ICC profile: absolute colorimetric needs a positive media white point (source "
       "[0.0, 1.0, 0.8], destination [0.9642, 1.0, 0.8249])"},
  };
  for (const auto& c : cases) {
    const auto t = Transform::with_options(c.src, c.dst, c.options);
    ASSERT_FALSE(t) << c.message;
    EXPECT_EQ(t.error().message(), c.message);
    const auto linked = link_stages(c.src, c.dst, c.options.intent, false);
    ASSERT_FALSE(linked);
    EXPECT_EQ(t.error(), linked.error());
  }
}

// ---- Installed profiles --------------------------------------------------------------

std::optional<Profile> installed(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  auto p = Profile::parse(read_file(path));
  EXPECT_TRUE(p) << path << ": " << p.error().message();
  return p ? std::optional<Profile>(std::move(*p)) : std::nullopt;
}

TEST(TransformInstalled, FormsOfRealProfiles) {
  const auto srgb = installed("/usr/share/color/icc/sRGB.icc");
  const auto adobe = installed("/usr/share/color/icc/colord/AdobeRGB1998.icc");
  const auto itu_lab = installed("/usr/share/color/icc/ITULab.icc");
  const auto grey = installed("/usr/share/color/icc/Gray.icc");
  if (!srgb || !adobe || !itu_lab || !grey) GTEST_SKIP() << "installed profiles missing";

  const Transform rgb = build(*srgb, *adobe);
  ASSERT_EQ(rgb.core.kind(), Core::Kind::MatrixShaper);
  const auto& s = std::get<Core::MatrixShaper>(rgb.core.value);
  EXPECT_EQ(s.input_curves.size(), 3u);
  ASSERT_TRUE(s.matrix);
  EXPECT_EQ(s.matrix->rows * s.matrix->cols, 9u);
  ASSERT_TRUE(rgb.output_curves);
  EXPECT_EQ(rgb.output_curves->size(), 3u);

  const Transform to_lab = build(*srgb, *itu_lab);
  EXPECT_EQ(to_lab.core.kind(), Core::Kind::Clut);
  EXPECT_EQ(table_of(to_lab).grid(), (std::vector<std::uint32_t>{33, 33, 33}));

  // Grey to RGB: curve, a 3 x 1 column and the RGB side: no pattern, no table.
  const Transform g = build(*grey, *srgb);
  EXPECT_EQ(g.core.kind(), Core::Kind::Pipeline);
  EXPECT_EQ(g.in_channels, 1u);
  EXPECT_EQ(g.out_channels, 3u);
}

}  // namespace
}  // namespace marblewick_cms::transform
