// GPU tables of matrix/shaper transforms: sizes, entry order and byte
// layout, the identity fills, which transforms get none, and the
// finiteness and range refusals.

#include "libs/cms/gpu_matrix_shaper.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "libs/cms/builtin.hpp"

namespace marblewick_cms::gpu_matrix_shaper {
namespace {

using pipeline::Stage;
using transform::Core;
using transform::ShaperMatrix;
using transform::Transform;
using transform::TransformOptions;
using InputCurves = std::vector<std::array<float, transform::kInputCurveSize>>;
using OutputCurves = std::vector<std::array<float, transform::kOutputCurveSize>>;

constexpr float kFloatMax = std::numeric_limits<float>::max();

Transform from_stages(std::vector<Stage> stages, std::uint32_t in, std::uint32_t out) {
  return Transform::from_pipeline(pipeline::Pipeline{std::move(stages), in, out},
                                  TransformOptions{});
}

float float_at(const void* base, std::size_t byte_offset) {
  float v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(base) + byte_offset, sizeof v);
  return v;
}

TEST(GpuMatrixShaper, MatrixShaperDisplayTransformLayout) {
  auto t = Transform::with_options(Builtin::profile(Builtin::Srgb),
                                   Builtin::profile(Builtin::DisplayP3),
                                   TransformOptions{Intent::RelativeColorimetric, false, true});
  ASSERT_TRUE(t);
  const auto* shaper = t->core.get_if<Core::MatrixShaper>();
  ASSERT_TRUE(shaper && shaper->matrix && t->output_curves);
  const std::optional<GpuMatrixShaper> gpu = t->gpu_matrix_shaper();
  ASSERT_TRUE(gpu);

  // Sizes and packing: 16-byte entries, no padding anywhere.
  static_assert(sizeof(std::array<float, 4>) == 16);
  static_assert(sizeof(GpuMatrixShaper::matrix) == 48);
  ASSERT_EQ(gpu->input.size(), 4097u);
  ASSERT_EQ(gpu->output.size(), 4096u);

  for (const std::size_t k : {0u, 1u, 2048u, 4095u, 4096u}) {
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(float_at(gpu->input.data(), 16 * k + 4 * c), shaper->input_curves[c][k]);
    }
    EXPECT_EQ(float_at(gpu->input.data(), 16 * k + 12), 1.0f);
  }
  for (const std::size_t k : {0u, 1u, 1000u, 4095u}) {
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(float_at(gpu->output.data(), 16 * k + 4 * c), (*t->output_curves)[c][k]);
    }
    EXPECT_EQ(float_at(gpu->output.data(), 16 * k + 12), 1.0f);
  }
  // Rows of (m0, m1, m2, offset).
  const ShaperMatrix& m = *shaper->matrix;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(float_at(gpu->matrix.data(), 16 * r + 4 * c), m.coefficients[3 * r + c]);
    }
    EXPECT_EQ(float_at(gpu->matrix.data(), 16 * r + 12), m.offsets[r]);
  }
}

TEST(GpuMatrixShaper, IdentityFills) {
  // Curves only: no matrix, no output curves.
  const Transform curves =
      from_stages({Stage(Stage::Curves{std::vector<Curve>(3, Curve::gamma(2.0))})}, 3, 3);
  ASSERT_EQ(curves.core.kind(), Core::Kind::MatrixShaper);
  const auto gpu = curves.gpu_matrix_shaper();
  ASSERT_TRUE(gpu);
  EXPECT_EQ(gpu->matrix, (std::array<float, 12>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(gpu->input[2048], (std::array<float, 4>{0.25f, 0.25f, 0.25f, 1.0f}));

  // No stages at all: identity input positions k / 4096 too.
  const auto empty = from_stages({}, 3, 3).gpu_matrix_shaper();
  ASSERT_TRUE(empty);
  for (const std::size_t k : {0u, 1u, 1024u, 4096u}) {
    const float x = static_cast<float>(k) / 4096.0f;
    EXPECT_EQ(empty->input[k], (std::array<float, 4>{x, x, x, 1.0f})) << k;
  }
  EXPECT_EQ(empty->output[0], (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(empty->output[4095], (std::array<float, 4>{1, 1, 1, 1}));
  const float half = 2048.0f / 4095.0f;
  EXPECT_FLOAT_EQ(empty->output[2048][1], half * half * half * half);

  // The identity output table gives back its input through the shader's
  // fourth-root lookup (x = √√v × 4095).
  for (const float v : {0.0f, 1e-6f, 0.001f, 0.18f, 0.5f, 0.731f, 1.0f}) {
    const float x = std::sqrt(std::sqrt(v)) * 4095.0f;
    const std::size_t i = std::min(static_cast<std::size_t>(x), std::size_t{4094});
    const float a = empty->output[i][0], b = empty->output[i + 1][0];
    EXPECT_NEAR(a + (b - a) * (x - static_cast<float>(i)), v, 1e-6f + 1e-5f * v) << v;
  }
}

TEST(GpuMatrixShaper, OtherTransformsGiveNone) {
  const Stage grey_curve{Stage::Curves{{Curve::gamma(2.2)}}};
  const Stage to_grey{Stage::Matrix{{0.25, 0.5, 0.25}, {0.0}, 1, 3}};
  const Stage lab{Stage::XyzToLab{}};
  const Stage curves3{Stage::Curves{std::vector<Curve>(3, Curve::gamma(2.0))}};
  const clut::Clut table({2, 2, 2}, 3, std::vector<float>(24, 0.5f));
  const struct {
    const char* name;
    Transform t;
  } cases[] = {
      {"grey matrix/shaper", from_stages({grey_curve}, 1, 1)},
      {"3 → 1 matrix/shaper", from_stages({to_grey}, 3, 1)},
      {"pipeline form", from_stages({curves3, lab, curves3}, 3, 3)},
      {"table form", from_stages({Stage(Stage::Clut{table})}, 3, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "pipeline form") {
      ASSERT_EQ(c.t.core.kind(), Core::Kind::Pipeline);
    } else if (std::string(c.name) == "table form") {
      ASSERT_EQ(c.t.core.kind(), Core::Kind::Clut);
    } else {
      ASSERT_EQ(c.t.core.kind(), Core::Kind::MatrixShaper);
    }
    EXPECT_FALSE(c.t.gpu_matrix_shaper());
  }
}

InputCurves identity_inputs() {
  InputCurves curves(3);
  for (auto& curve : curves) {
    for (std::size_t k = 0; k < curve.size(); ++k) curve[k] = static_cast<float>(k) / 4096.0f;
  }
  return curves;
}

ShaperMatrix matrix_of(std::array<float, 9> v, std::array<float, 3> offsets = {}) {
  return ShaperMatrix{{v.begin(), v.end()}, {offsets.begin(), offsets.end()}, 3, 3};
}

TEST(GpuMatrixShaper, FromPartsRefusals) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ShaperMatrix unit = matrix_of({1, 0, 0, 0, 1, 0, 0, 0, 1});
  const auto with_input = [](std::size_t k, float v) {
    InputCurves curves = identity_inputs();
    curves[1][k] = v;
    return curves;
  };
  OutputCurves outputs(3);
  for (auto& o : outputs) o.fill(0.5f);
  OutputCurves outputs_inf = outputs;
  outputs_inf[2][7] = inf;

  InputCurves steep = identity_inputs();
  steep[0][10] = -3e38f;  // finite values whose step overflows f32
  steep[0][11] = 3e38f;

  ShaperMatrix four_rows = unit;
  four_rows.rows = 4;
  ShaperMatrix short_offsets = unit;
  short_offsets.offsets.pop_back();
  ShaperMatrix long_coefficients = unit;
  long_coefficients.coefficients.push_back(0.0f);

  const struct {
    const char* name;
    InputCurves input;
    std::optional<ShaperMatrix> matrix;
    std::optional<OutputCurves> output;
    bool accepted;
  } cases[] = {
      {"identity parts", {}, std::nullopt, std::nullopt, true},
      {"all three parts", identity_inputs(), unit, outputs, true},
      {"two input curves", InputCurves(2), unit, std::nullopt, false},
      {"four input curves", InputCurves(4), unit, std::nullopt, false},
      {"two output curves", {}, unit, OutputCurves(2), false},
      {"four matrix rows", {}, four_rows, std::nullopt, false},
      {"two offsets", {}, short_offsets, std::nullopt, false},
      {"ten coefficients", {}, long_coefficients, std::nullopt, false},
      {"NaN coefficient", {}, matrix_of({1, 0, 0, 0, nan, 0, 0, 0, 1}), std::nullopt, false},
      {"infinite offset", {}, matrix_of({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, inf, 0}), std::nullopt,
       false},
      {"infinite input value", with_input(4096, inf), unit, std::nullopt, false},
      {"NaN input value", with_input(0, nan), unit, std::nullopt, false},
      {"overflowing input step", steep, std::nullopt, std::nullopt, false},
      {"infinite output value", {}, unit, outputs_inf, false},
      // Range: |offset| + Σ |m| · max |input| must stay within the largest f32.
      {"row at the largest f32", {}, matrix_of({kFloatMax, 0, 0, 0, 1, 0, 0, 0, 1}),
       std::nullopt, true},
      {"row over the largest f32", {},
       matrix_of({kFloatMax, 0, 0, 0, 1, 0, 0, 0, 1}, {1e32f, 0, 0}), std::nullopt, false},
      {"row over by the curve range", with_input(4096, 4.0f),
       matrix_of({1, 0, 0, 0, 1e38f, 0, 0, 0, 1}), std::nullopt, false},
      {"negative values count by size", with_input(0, -2.0f),
       matrix_of({1, 0, 0, 0, -2e38f, 0, 0, 0, 1}), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto gpu = GpuMatrixShaper::from_parts(c.input, c.matrix, c.output);
    EXPECT_EQ(gpu.has_value(), c.accepted);
  }
}

}  // namespace
}  // namespace marblewick_cms::gpu_matrix_shaper
