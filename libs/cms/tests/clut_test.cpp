// Colour lookup tables: construction checks, the tetrahedral
// tie-breaks (shown with NaN at the nodes a tetrahedron must not touch), the
// four-input rule, multilinear corners, sampling order, and agreement with
// lcms2's float interpolation (reference only) within 2e-6.

#include "libs/cms/clut.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/testing/panic/panic.hpp"

namespace marblewick_cms::clut {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using marblewick_testing::panic_message;

// A 2 x 2 x 2 table with one output per node given in node order
// (c000, c001, c010, c011, c100, c101, c110, c111: input 0 slowest).
Clut cube(const std::array<float, 8>& nodes) {
  return Clut({2, 2, 2}, 1, std::vector<float>(nodes.begin(), nodes.end()));
}

float eval1out(const Clut& c, std::vector<float> in) {
  std::array<float, 15> out{};
  c.eval(in, out);
  return out[0];
}

TEST(ClutNew, StridesAndLength) {
  const Clut c({17, 17, 17}, 3, std::vector<float>(14739));
  EXPECT_EQ(c.strides(), (std::vector<std::size_t>{867, 51, 3}));
  EXPECT_EQ(c.inputs(), 3u);
  EXPECT_EQ(c.outputs(), 3u);
  const std::string m =
      panic_message([] { Clut({17, 17, 17}, 3, std::vector<float>(14738)); }).value_or("no panic");
  EXPECT_NE(m.find("CLUT data length"), std::string::npos) << m;
  EXPECT_NE(m.find("left: 14738"), std::string::npos) << m;
  EXPECT_NE(m.find("right: 14739"), std::string::npos) << m;
}

TEST(ClutNew, GridOfZeroCountsAsOne) {
  const Clut c({0, 3, 1}, 2, std::vector<float>(6));
  EXPECT_EQ(c.strides(), (std::vector<std::size_t>{6, 2, 2}));
}

TEST(ClutNew, BadDimensions) {
  EXPECT_EQ(panic_message([] { Clut({2}, 16, std::vector<float>(32)); }), "bad CLUT dimensions");
  EXPECT_EQ(panic_message([] { Clut({2}, 0, {}); }), "bad CLUT dimensions");
  EXPECT_EQ(panic_message([] { Clut({}, 1, {1.0f}); }), "bad CLUT dimensions");
  EXPECT_EQ(panic_message([] { Clut(std::vector<std::uint32_t>(16, 1), 1, {1.0f}); }),
            "bad CLUT dimensions");
  // 15 inputs and 15 outputs are fine.
  EXPECT_EQ(panic_message([] { Clut(std::vector<std::uint32_t>(15, 1), 15, std::vector<float>(15)); }),
            std::nullopt);
}

TEST(ClutEval, IdentityCubeIsExactAndClamps) {
  std::vector<float> data;
  for (int i0 = 0; i0 < 2; ++i0)
    for (int i1 = 0; i1 < 2; ++i1)
      for (int i2 = 0; i2 < 2; ++i2) data.insert(data.end(), {float(i0), float(i1), float(i2)});
  const Clut c({2, 2, 2}, 3, data);
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int k = 0; k < 1000; ++k) {
    const std::array<float, 3> in{u(rng), u(rng), u(rng)};
    std::array<float, 3> out{};
    c.eval(in, out);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(out[j], in[j], 1e-7f);
  }
  std::array<float, 3> out{};
  c.eval(std::array<float, 3>{-0.5f, 1.5f, 0.25f}, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 1.0f);
  EXPECT_EQ(out[2], 0.25f);
}

// Nodes that the expected tetrahedron does not use hold NaN: any other
// choice would bring a NaN into the result.
TEST(ClutTetra, TieBreaks) {
  // fx = fy = fz: the first tetrahedron (c000, c100, c110, c111).
  const Clut first = cube({1.0f, kNaN, kNaN, kNaN, 2.0f, kNaN, 4.0f, 8.0f});
  EXPECT_EQ(eval1out(first, {0.5f, 0.5f, 0.5f}), 4.5f);
  EXPECT_EQ(eval1out(first, {0.25f, 0.25f, 0.25f}), 2.75f);
  // fx = fy > fz: also the first.
  EXPECT_EQ(eval1out(first, {0.5f, 0.5f, 0.25f}), ((2.0f - 1.0f) * 0.5f + 1.0f) +
                                                      (4.0f - 2.0f) * 0.5f +
                                                      (8.0f - 4.0f) * 0.25f);
  // fx = fz > fy: the second (c100, c101).
  const Clut second = cube({1.0f, kNaN, kNaN, kNaN, 2.0f, 3.0f, kNaN, 8.0f});
  EXPECT_EQ(eval1out(second, {0.5f, 0.25f, 0.5f}),
            ((2.0f - 1.0f) * 0.5f + 1.0f) + (3.0f - 2.0f) * 0.5f + (8.0f - 3.0f) * 0.25f);
  // fz > fx > fy: the third (c001, c101).
  const Clut third = cube({1.0f, 5.0f, kNaN, kNaN, kNaN, 3.0f, kNaN, 8.0f});
  EXPECT_FALSE(std::isnan(eval1out(third, {0.5f, 0.25f, 0.75f})));
  // fy > fx >= fz: the fourth (c010, c110); fy = fz > fx: the fifth
  // (c010, c011); fz > fy > fx: the sixth (c001, c011).
  const Clut fourth = cube({1.0f, kNaN, 6.0f, kNaN, kNaN, kNaN, 4.0f, 8.0f});
  EXPECT_FALSE(std::isnan(eval1out(fourth, {0.25f, 0.5f, 0.25f})));
  const Clut fifth = cube({1.0f, kNaN, 6.0f, 7.0f, kNaN, kNaN, kNaN, 8.0f});
  EXPECT_FALSE(std::isnan(eval1out(fifth, {0.25f, 0.5f, 0.5f})));
  const Clut sixth = cube({1.0f, 5.0f, kNaN, 7.0f, kNaN, kNaN, kNaN, 8.0f});
  EXPECT_FALSE(std::isnan(eval1out(sixth, {0.25f, 0.5f, 0.75f})));
}

TEST(ClutTetra, PublicFormWritesAtMost15) {
  const Clut c = cube({1.0f, kNaN, kNaN, kNaN, 2.0f, kNaN, 4.0f, 8.0f});
  std::array<float, 15> out;
  out.fill(-1.0f);
  c.tetra_pub(0, {4, 2, 1}, {0.5f, 0.5f, 0.5f}, out);
  EXPECT_EQ(out[0], 4.5f);
  EXPECT_EQ(out[1], -1.0f);  // one output only
  std::array<float, 1> small{};
  c.tetra(0, {4, 2, 1}, {0.25f, 0.25f, 0.25f}, small);
  EXPECT_EQ(small[0], 2.75f);
}

TEST(ClutEval, InputAtOneGivesLastNode) {
  std::vector<float> data(5 * 5 * 5 * 2);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (float& v : data) v = u(rng);
  const Clut c({5, 5, 5}, 2, data);
  std::array<float, 2> out{};
  c.eval(std::array<float, 3>{1.0f, 1.0f, 1.0f}, out);
  EXPECT_NEAR(out[0], data[data.size() - 2], 1e-6f);
  EXPECT_NEAR(out[1], data[data.size() - 1], 1e-6f);
}

TEST(ClutEval, GridOfOneIsIgnored) {
  std::vector<float> data{0.1f, 0.9f, 0.3f, 0.7f};  // grid [2, 1, 2]
  const Clut c({2, 1, 2}, 1, data);
  for (const float y : {-1.0f, 0.0f, 0.3f, 1.0f, 5.0f, kNaN}) {
    EXPECT_EQ(eval1out(c, {0.4f, y, 0.6f}), eval1out(c, {0.4f, 0.0f, 0.6f}));
  }
  const Clut ml({2, 1, 2, 1, 1}, 1, data);  // multilinear path
  for (const float y : {-1.0f, 0.3f, 1.0f}) {
    EXPECT_EQ(eval1out(ml, {0.4f, y, 0.6f, y, y}), eval1out(ml, {0.4f, 0.0f, 0.6f, 0.0f, 0.0f}));
  }
}

TEST(ClutEval, OneInput) {
  const Clut c({3}, 2, {0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f});
  std::array<float, 2> out{};
  c.eval1(out, 0.25f);
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(out[1], 0.75f);
  c.eval(std::array<float, 1>{2.0f}, out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 0.0f);
  // A short output gets only what fits.
  std::array<float, 1> one{};
  c.eval1(one, 0.75f);
  EXPECT_EQ(one[0], 0.75f);
  const Clut flat({1}, 2, {0.3f, 0.6f});
  flat.eval1(out, 0.9f);
  EXPECT_EQ(out[0], 0.3f);
  EXPECT_EQ(out[1], 0.6f);
}

// A four-input table: the upper plane of input 0 holds NaN, so only a single
// tetrahedral evaluation (f0 = 0) keeps the result finite.
TEST(ClutEval, FourInputsOnAPlaneOfTheFirstInput) {
  std::vector<float> data(3 * 2 * 2 * 2, kNaN);
  for (std::size_t k = 0; k < 8; ++k) data[k] = static_cast<float>(k);  // plane i0 = 0
  for (std::size_t k = 8; k < 16; ++k) data[k] = 10.0f + static_cast<float>(k - 8);  // i0 = 1
  const Clut c({3, 2, 2, 2}, 1, data);
  // Input 0 at 0.5 lies exactly on node 1 (fraction 0): NaN plane 2 stays out.
  const float on_node = eval1out(c, {0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_EQ(on_node, 10.0f + 3.5f);
  EXPECT_TRUE(std::isnan(eval1out(c, {0.75f, 0.5f, 0.5f, 0.5f})));
}

TEST(ClutEval, FourInputsAtOneReachTheUpperPlane) {
  std::vector<float> data(2 * 2 * 2 * 2 * 2);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (float& v : data) v = u(rng);
  const Clut c({2, 2, 2, 2}, 2, data);
  std::array<float, 2> out{};
  c.eval(std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}, out);
  EXPECT_NEAR(out[0], data[16], 1e-7f);
  EXPECT_NEAR(out[1], data[17], 1e-7f);
  c.eval(std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}, out);
  EXPECT_NEAR(out[0], data[30], 1e-7f);
  EXPECT_NEAR(out[1], data[31], 1e-7f);
}

TEST(ClutEval, MultilinearSkipsZeroWeightCorners) {
  const Clut c({2, 2}, 1, {0.0f, 1.0f, 2.0f, kNaN});
  EXPECT_EQ(eval1out(c, {0.5f, 0.0f}), 1.0f);
  EXPECT_EQ(eval1out(c, {0.0f, 0.5f}), 0.5f);
  EXPECT_TRUE(std::isnan(eval1out(c, {0.5f, 0.5f})));
}

TEST(ClutEval, MultilinearIsExactForBilinearData) {
  // 5 inputs, 2 outputs: output 0 = sum of inputs / 5, output 1 = x0 * x4.
  const std::vector<std::uint32_t> grid{2, 3, 2, 2, 2};
  std::vector<float> data;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 3; ++b)
      for (int c = 0; c < 2; ++c)
        for (int d = 0; d < 2; ++d)
          for (int e = 0; e < 2; ++e) {
            data.push_back((a + b * 0.5f + c + d + e) / 5.0f);
            data.push_back(static_cast<float>(a * e));
          }
  const Clut t(grid, 2, data);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int k = 0; k < 200; ++k) {
    const std::array<float, 5> in{u(rng), u(rng), u(rng), u(rng), u(rng)};
    std::array<float, 2> out{};
    t.eval(in, out);
    EXPECT_NEAR(out[0], (in[0] + in[1] + in[2] + in[3] + in[4]) / 5.0f, 1e-6f);
    EXPECT_NEAR(out[1], in[0] * in[4], 1e-6f);
  }
}

TEST(ClutEval, ContractBreachesStop) {
  const Clut four({2, 2, 2, 2}, 3, std::vector<float>(48));
  std::array<float, 2> short_out{};
  EXPECT_EQ(panic_message([&] { four.eval(std::array<float, 4>{}, short_out); }),
            "CLUT output shorter than the table's outputs");
  EXPECT_EQ(panic_message([&] { four.eval(std::array<float, 3>{}, std::span<float>()); }),
            "CLUT input shorter than the table's inputs");
  const Clut two({2, 2}, 3, std::vector<float>(12));
  EXPECT_EQ(panic_message([&] { two.eval(std::array<float, 2>{}, short_out); }),
            "CLUT output shorter than the table's outputs");
}

TEST(ClutSample, VisitsNodesLastInputFastest) {
  std::vector<std::pair<float, float>> seen;
  const Clut c = Clut::sample({3, 2}, [&](std::span<const float> p) {
    seen.emplace_back(p[0], p[1]);
    return p[0] + 10.0f * p[1];
  });
  const std::vector<std::pair<float, float>> want{{0, 0}, {0, 1}, {0.5f, 0},
                                                  {0.5f, 1}, {1, 0}, {1, 1}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(c.outputs(), 1u);
  EXPECT_EQ(c.data(), (std::vector<float>{0, 10, 0.5f, 10.5f, 1, 11}));
  // A grid of 1 samples at 0.
  const Clut one = Clut::sample({1, 2}, [](std::span<const float> p) { return p[0] + p[1]; });
  EXPECT_EQ(one.data(), (std::vector<float>{0, 1}));
}

// lcms2's float CLUT stage interpolates the same way for 1 to 4 inputs
// (linear, bilinear, tetrahedral, tetrahedral plus linear).
TEST(ClutReference, MatchesLcms2Float) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (const std::uint32_t inputs : {1u, 2u, 3u, 4u}) {
    const std::uint32_t outputs = 3;
    const std::uint32_t g = inputs == 1 ? 33 : (inputs == 4 ? 5 : 9);
    std::vector<std::uint32_t> grid(inputs, g);
    std::size_t nodes = 1;
    for (std::uint32_t k = 0; k < inputs; ++k) nodes *= g;
    std::vector<float> data(nodes * outputs);
    for (float& v : data) v = u(rng);
    const Clut ours(grid, outputs, data);

    cmsStage* stage = cmsStageAllocCLutFloat(nullptr, g, inputs, outputs, data.data());
    ASSERT_NE(stage, nullptr);
    cmsPipeline* ref = cmsPipelineAlloc(nullptr, inputs, outputs);
    ASSERT_TRUE(cmsPipelineInsertStage(ref, cmsAT_END, stage));
    for (int k = 0; k < 2000; ++k) {
      std::array<float, 4> in{};
      for (std::uint32_t j = 0; j < inputs; ++j) {
        in[j] = u(rng);
        if (k % 7 == 0) in[j] = std::round(in[j] * (g - 1)) / (g - 1);  // on nodes
      }
      std::array<float, 3> got{}, want{};
      ours.eval(in, got);
      cmsPipelineEvalFloat(in.data(), want.data(), ref);
      for (std::uint32_t o = 0; o < outputs; ++o) {
        EXPECT_NEAR(got[o], want[o], 2e-6f) << "inputs " << inputs << " sample " << k;
      }
    }
    cmsPipelineFree(ref);
  }
}

}  // namespace
}  // namespace marblewick_cms::clut
