// Bulk pixel conversion: quantisation, extra samples and strides, whole-pixel
// counts, the contract panics, the pool split (16383 vs 16384 pixels and
// larger buffers against pixel-by-pixel conversion), every 8-bit path
// against per-colour evaluation, the table paths of the built-in RGB / CMYK
// pairs against a plain scalar reference, 16-bit and float routes, and 8-bit
// matrix/shaper results against lcms2 on installed profiles (within one code).

#include "libs/cms/transform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/cms/builtin.hpp"
#include "libs/cms/tests/memory_profiles.hpp"
#include "libs/cms/transform/eval.hpp"
#include "libs/testing/lcms/lcms.hpp"
#include "libs/testing/panic/panic.hpp"

namespace marblewick_cms::transform {
namespace {

using LcmsProfile = marblewick_testing::lcms::Profile;
using LcmsTransform = marblewick_testing::lcms::Transform;

using marblewick_testing::panic_message;
using namespace memory_profiles;
using pipeline::Stage;
using Format = Transform::SampleFormat;
using Bytes = std::vector<std::uint8_t>;

constexpr TransformOptions kRelative{Intent::RelativeColorimetric, false, false};
constexpr TransformOptions kExactFloat{Intent::RelativeColorimetric, false, true};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Transform from_stages(std::vector<Stage> stages, std::uint32_t in, std::uint32_t out,
                      TransformOptions options = kRelative) {
  return Transform::from_pipeline(Pipeline{std::move(stages), in, out}, options);
}

// A transform whose outputs are the given constants whatever the input (one
// input, a zero-weight column plus offsets).
Transform constants(const std::vector<double>& values) {
  const auto rows = static_cast<std::uint32_t>(values.size());
  return from_stages({Stage(Stage::Matrix{std::vector<double>(rows, 0.0), values, rows, 1})}, 1,
                     rows);
}

// 3 -> 3 and 3 -> 4 matrices with distinct, in-range results.
Transform rgb_to_rgb() {
  return from_stages({Stage::matrix3({0.5, 0.25, 0.125, 0.1, 0.6, 0.2, 0.05, 0.15, 0.7})}, 3, 3);
}
Transform rgb_to_four() {
  return from_stages(
      {Stage(Stage::Matrix{{0.5, 0.25, 0.125, 0.1, 0.6, 0.2, 0.05, 0.15, 0.7, 0.3, 0.3, 0.3},
                           {0, 0, 0, 0.05},
                           4,
                           3})},
      3, 4);
}

// A table of pseudo-random node values in 0 ... 1.
clut::Clut random_clut(std::uint32_t inputs, std::uint32_t grid, std::uint32_t outputs,
                       unsigned seed) {
  std::size_t nodes = 1;
  for (std::uint32_t k = 0; k < inputs; ++k) nodes *= grid;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> data(nodes * outputs);
  for (float& v : data) v = unit(rng);
  return clut::Clut(std::vector<std::uint32_t>(inputs, grid), outputs, std::move(data));
}

Bytes random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

std::vector<float> random_floats(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-0.1f, 1.1f);
  std::vector<float> out(n);
  for (auto& v : out) v = dist(rng);
  return out;
}

std::uint8_t quantise8(float y) {  // the 8-bit rule, for reference values
  const float v = y > 0.0f ? (y < 1.0f ? y : 1.0f) : 0.0f;
  return static_cast<std::uint8_t>(std::min(255.0f, v * 255.0f + 0.5f));
}

std::array<float, 16> eval(const Transform& t, const std::array<float, 16>& in) {
  std::array<float, 16> out{};
  t.eval_fast(std::span<const float>(in).first(t.in_channels),
              std::span<float>(out).first(t.out_channels));
  return out;
}

std::vector<std::uint16_t> to_u16(const Bytes& b) {
  std::vector<std::uint16_t> out(b.size() / 2);
  // memcpy from an empty buffer's null data() is undefined even for 0 bytes.
  if (!out.empty()) std::memcpy(out.data(), b.data(), out.size() * 2);
  return out;
}
template <class T>
Bytes to_bytes(const std::vector<T>& v) {
  Bytes out(v.size() * sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), v.data(), out.size());
  return out;
}

// ---- Quantisation -------------------------------------------------------------

TEST(BulkQuantise, EightAndSixteenBitRules) {
  const struct {
    double value;
    int u8;
    int u16;  // -1: not checked
  } cases[] = {
      {1.0, 255, 65535},
      {0.0, 0, 0},
      {0.5 / 255.0, 1, -1},
      {-0.2, 0, 0},
      {1.7, 255, 65535},
      {254.5 / 255.0, 255, -1},
      {254.49 / 255.0, 254, -1},
      {0.5 / 65535.0, 0, 1},
      {0.49 / 65535.0, 0, 0},
      {kNaN, 0, 0},
      {kInf, 255, 65535},
      {-kInf, 0, 0},
  };
  std::vector<double> values;
  for (const auto& c : cases) values.push_back(c.value);
  const Transform t = constants(values);
  ASSERT_EQ(t.core.kind(), Core::Kind::MatrixShaper);
  const std::size_t n = values.size();

  Bytes out8(n, 77);
  const Bytes in8{200};
  t.convert_u8(in8, 1, out8, n, false);
  Bytes out16(2 * n, 0);
  const Bytes in16(2, 0);
  t.convert_bytes_many(Format::U16, {{in16, out16}}, 1, n, false);
  const auto samples16 = to_u16(out16);
  for (std::size_t k = 0; k < n; ++k) {
    SCOPED_TRACE(testing::Message() << "value " << values[k]);
    EXPECT_EQ(out8[k], cases[k].u8);
    if (cases[k].u16 >= 0) {
      EXPECT_EQ(samples16[k], cases[k].u16);
    }
  }
  // Float output is stored as computed, unclamped.
  std::vector<float> outf(n, 0.0f);
  const std::vector<float> inf{0.3f};
  t.convert_f32(inf, 1, outf, n, false);
  EXPECT_EQ(outf[4], 1.7f);
  EXPECT_EQ(outf[3], -0.2f);
  EXPECT_TRUE(std::isnan(outf[9]));
}

TEST(BulkQuantise, IdentityLeavesEveryCodeUnchanged) {
  const Transform t = from_stages({}, 1, 1);
  Bytes in8(256), out8(256, 0);
  for (int b = 0; b < 256; ++b) in8[b] = static_cast<std::uint8_t>(b);
  t.convert_u8(in8, 1, out8, 1, false);
  EXPECT_EQ(out8, in8);

  std::vector<std::uint16_t> codes(65536);
  for (std::size_t s = 0; s < codes.size(); ++s) codes[s] = static_cast<std::uint16_t>(s);
  const Bytes in16 = to_bytes(codes);
  Bytes out16(in16.size(), 0);
  t.convert_bytes_many(Format::U16, {{in16, out16}}, 1, 1, false);
  EXPECT_EQ(out16, in16);
}

// ---- Extra samples, strides, whole pixels ------------------------------------

TEST(BulkExtra, ExtraSamplesFollowBothPixels) {
  const struct {
    const char* name;
    bool four_outputs;
    std::size_t src_stride, dst_stride;
    bool copy_extra;
    std::vector<int> copied;  // destination index <- source index, -1 keeps its value
  } cases[] = {
      {"rgba copied", false, 4, 4, true, {-1, -1, -1, 3}},
      {"rgba kept", false, 4, 4, false, {-1, -1, -1, -1}},
      {"no room in the source", false, 3, 4, true, {-1, -1, -1, -1}},
      {"three to four", true, 4, 5, true, {-1, -1, -1, -1, 3}},
      {"two extras, one copied", false, 4, 5, true, {-1, -1, -1, 3, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Transform t = c.four_outputs ? rgb_to_four() : rgb_to_rgb();
    const std::size_t pixels = 3;
    // u8
    Bytes src(pixels * c.src_stride), dst(pixels * c.dst_stride, 9);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(40 + i);
    t.convert_u8(src, c.src_stride, dst, c.dst_stride, c.copy_extra);
    // f32
    std::vector<float> srcf(src.begin(), src.end()), dstf(dst.size(), 9.0f);
    t.convert_f32(srcf, c.src_stride, dstf, c.dst_stride, c.copy_extra);
    // u16
    std::vector<std::uint16_t> src16(src.begin(), src.end()), dst16(dst.size(), 9);
    Bytes src16b = to_bytes(src16), dst16b = to_bytes(dst16);
    t.convert_bytes_many(Format::U16, {{src16b, dst16b}}, c.src_stride, c.dst_stride,
                         c.copy_extra);
    dst16 = to_u16(dst16b);
    for (std::size_t p = 0; p < pixels; ++p) {
      for (std::size_t k = t.out_channels; k < c.dst_stride; ++k) {
        const int from = c.copied[k];
        const std::size_t at = p * c.dst_stride + k;
        const int want = from < 0 ? 9 : src[p * c.src_stride + static_cast<std::size_t>(from)];
        EXPECT_EQ(dst[at], want) << "u8 pixel " << p << " sample " << k;
        EXPECT_EQ(dstf[at], static_cast<float>(want)) << "f32 pixel " << p << " sample " << k;
        EXPECT_EQ(dst16[at], want) << "u16 pixel " << p << " sample " << k;
      }
    }
  }
}

TEST(BulkExtra, FloatExtrasAreCopiedBitForBit) {
  const Transform t = rgb_to_rgb();
  const float payload = std::bit_cast<float>(0x7fa00001u);  // a signalling NaN pattern
  const std::vector<float> src{0.1f, 0.2f, 0.3f, payload};
  std::vector<float> dst(4, 0.0f);
  t.convert_f32(src, 4, dst, 4, true);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(dst[3]), 0x7fa00001u);
}

TEST(BulkPixels, OnlyWholePixelsBothBuffersHold) {
  const Transform t = rgb_to_rgb();
  // Source: 4 pixels and 2 stray samples; destination: 2 pixels and 1 stray.
  const Bytes src = random_bytes(4 * 3 + 2, 1);
  Bytes dst(2 * 3 + 1, 7);
  t.convert_u8(src, 3, dst, 3, false);
  Bytes expected(2 * 3 + 1, 7);
  for (std::size_t p = 0; p < 2; ++p) {
    const auto y = eval(t, {src[3 * p] / 255.0f, src[3 * p + 1] / 255.0f, src[3 * p + 2] / 255.0f});
    for (std::size_t c = 0; c < 3; ++c) expected[3 * p + c] = quantise8(y[c]);
  }
  EXPECT_EQ(dst, expected);
  // Empty buffers convert nothing.
  t.convert_u8({}, 3, dst, 3, true);
  t.convert_u8(src, 3, {}, 3, true);
  EXPECT_EQ(dst, expected);
}

TEST(BulkPixels, SixteenBitPairKeepsItsTrailingOddByte) {
  const Transform t = from_stages({}, 1, 1);
  const std::vector<std::uint16_t> src{1000, 2000, 3000, 4000};
  const Bytes srcb = to_bytes(src);
  Bytes dst(7, 0xAB);
  t.convert_bytes_many(Format::U16, {{srcb, dst}}, 1, 1, false);
  const auto got = to_u16(dst);
  EXPECT_EQ(got, (std::vector<std::uint16_t>{1000, 2000, 3000}));
  EXPECT_EQ(dst[6], 0xAB);
}

TEST(BulkPixels, ManyPairsEachByItself) {
  const Transform t = rgb_to_four();
  // Pairs of different sizes in every format, one of them empty.
  for (const Format format : {Format::U8, Format::U16, Format::F32}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::size_t width = format == Format::U8 ? 1 : (format == Format::U16 ? 2 : 4);
    std::vector<Bytes> srcs, dsts, expected;
    for (std::size_t pixels : {std::size_t{5}, std::size_t{0}, std::size_t{20000}, std::size_t{1}}) {
      Bytes src = random_bytes(pixels * 4 * width, static_cast<unsigned>(pixels));
      if (format == Format::F32) {
        const auto f = random_floats(pixels * 4, static_cast<unsigned>(pixels));
        src = to_bytes(f);
      }
      srcs.push_back(src);
      dsts.emplace_back(pixels * 5 * width, 3);
      // Expected: one pair at a time, pixel by pixel.
      Bytes e(pixels * 5 * width, 3);
      for (std::size_t p = 0; p < pixels; ++p) {
        t.convert_bytes_many(format,
                             {{std::span<const std::uint8_t>(src).subspan(p * 4 * width, 4 * width),
                               std::span<std::uint8_t>(e).subspan(p * 5 * width, 5 * width)}},
                             4, 5, true);
      }
      expected.push_back(e);
    }
    std::vector<Transform::BytePair> pairs;
    for (std::size_t k = 0; k < srcs.size(); ++k) pairs.push_back({srcs[k], dsts[k]});
    t.convert_bytes_many(format, std::move(pairs), 4, 5, true);
    EXPECT_EQ(dsts, expected);
  }
  t.convert_bytes_many(Format::U8, {}, 4, 5, true);  // an empty list converts nothing
}

TEST(BulkApply, InPlaceOverWholePixels) {
  const Transform t = rgb_to_rgb();
  std::vector<float> buf{0.1f, 0.2f, 0.3f, 40.0f, 0.4f, 0.5f, 0.6f, 41.0f, 42.0f, 43.0f};
  const auto before = buf;
  t.apply(buf, 4);
  for (std::size_t p = 0; p < 2; ++p) {
    const auto y = eval(t, {before[4 * p], before[4 * p + 1], before[4 * p + 2]});
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(buf[4 * p + c], y[c]);
  }
  for (const std::size_t k : {3, 7, 8, 9}) EXPECT_EQ(buf[k], before[k]) << k;
}

TEST(BulkApply, ThreeToFourInPlace) {
  // Stride 4 holds the larger of the two counts; the fourth sample becomes
  // the fourth result.
  const Transform t = rgb_to_four();
  std::vector<float> buf{0.1f, 0.2f, 0.3f, 9.0f};
  const auto y = eval(t, {0.1f, 0.2f, 0.3f});
  t.apply(buf, 4);
  EXPECT_EQ(buf, (std::vector<float>{y[0], y[1], y[2], y[3]}));
}

// ---- Contract breaches -------------------------------------------------------------

TEST(BulkContracts, StridesBelowTheChannelCountStop) {
  const Transform three = rgb_to_rgb();
  const Transform four_in = from_stages({Stage(Stage::Clut{random_clut(4, 3, 3, 1)})}, 4, 3);
  const std::string pixel = "pixel stride smaller than the channel count";
  Bytes src(64, 1), dst(64, 2);
  std::vector<float> srcf(64, 0.5f), dstf(64, 2.0f);
  const struct {
    const char* name;
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {"u8 source", [&] { three.convert_u8(src, 2, dst, 3, false); }, pixel},
      {"u8 destination", [&] { three.convert_u8(src, 3, dst, 2, true); }, pixel},
      {"u8 zero stride", [&] { three.convert_u8(src, 0, dst, 3, false); }, pixel},
      {"f32 source", [&] { three.convert_f32(srcf, 2, dstf, 3, false); }, pixel},
      {"f32 destination", [&] { three.convert_f32(srcf, 3, dstf, 0, false); }, pixel},
      {"many u8", [&] { three.convert_bytes_many(Format::U8, {{src, dst}}, 3, 2, false); }, pixel},
      {"many u16", [&] { three.convert_bytes_many(Format::U16, {{src, dst}}, 2, 3, true); }, pixel},
      {"many f32", [&] { three.convert_bytes_many(Format::F32, {{src, dst}}, 1, 3, false); }, pixel},
      {"many, empty list", [&] { three.convert_bytes_many(Format::U8, {}, 1, 3, false); }, pixel},
      {"u8 empty buffers", [&] { three.convert_u8({}, 2, {}, 3, false); }, pixel},
      {"apply below the inputs", [&] { four_in.apply(dstf, 3); }, "stride too small"},
      {"apply below the outputs", [&] { rgb_to_four().apply(dstf, 3); }, "stride too small"},
      {"apply zero stride", [&] { three.apply(dstf, 0); }, "stride too small"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.call(), marblewick_base::Panic);
    EXPECT_EQ(panic_message(c.call), c.message);
  }
  // Stopped before any sample was touched.
  EXPECT_EQ(dst, Bytes(64, 2));
  EXPECT_EQ(dstf, std::vector<float>(64, 2.0f));
}

TEST(BulkContracts, MalformedTransformsStopAtTheFirstPixel) {
  Transform wide = rgb_to_rgb();
  wide.in_channels = 17;
  Transform uncovered = from_stages({Stage(Stage::Clut{random_clut(3, 5, 3, 2)})}, 3, 3);
  ASSERT_EQ(uncovered.core.kind(), Core::Kind::Clut);
  uncovered.cell_tables_u8.pop_back();
  Bytes src(64, 1), dst(64, 2);
  // Nothing to convert: nothing checked.
  EXPECT_NO_THROW(wide.convert_u8({}, 17, dst, 3, false));
  EXPECT_NO_THROW(uncovered.convert_u8({}, 3, dst, 3, false));
  EXPECT_EQ(panic_message([&] { wide.convert_u8(src, 17, dst, 3, false); }),
            "transform with more than 16 input or output channels");
  EXPECT_EQ(panic_message([&] { uncovered.convert_u8(src, 3, dst, 3, false); }),
            "cell tables do not cover the table's inputs");
}

TEST(BulkContracts, APanicInAPoolPieceReachesTheCaller) {
  Transform uncovered = from_stages({Stage(Stage::Clut{random_clut(3, 5, 3, 2)})}, 3, 3);
  uncovered.cell_tables_u8.pop_back();
  const Bytes src(40000 * 3, 1);
  Bytes dst(40000 * 3, 2);
  EXPECT_EQ(panic_message([&] { uncovered.convert_u8(src, 3, dst, 3, false); }),
            "cell tables do not cover the table's inputs");
  EXPECT_EQ(panic_message([&] {
              uncovered.convert_bytes_many(Format::U8, {{src, dst}, {src, dst}}, 3, 3, false);
            }),
            "cell tables do not cover the table's inputs");
}

// ---- The pool split ----------------------------------------------------------------

// Every form the 8-bit paths distinguish, with its expected path.
struct Fixture {
  const char* name;
  Transform t;
  Core::Kind kind;
};

std::vector<Fixture> fixtures() {
  const std::vector<Curve> gammas{Curve::gamma(2.2), Curve::gamma(1.8), Curve::gamma(2.4)};
  std::vector<Fixture> out;
  out.push_back({"matrix/shaper with curves and output curves",
                 from_stages({Stage(Stage::Curves{gammas}),
                              Stage::matrix3({0.6, 0.3, 0.1, 0.2, 0.7, 0.1, 0.0, 0.1, 0.9}),
                              Stage(Stage::InverseCurves{gammas})},
                             3, 3),
                 Core::Kind::MatrixShaper});
  out.push_back({"matrix/shaper with NaN and out-of-range rows",
                 from_stages({Stage(Stage::Curves{gammas}),
                              Stage(Stage::Matrix{{0.6, 0.3, 0.1, 2.0, 2.0, 2.0, 1.0, -3.0, 1.0},
                                                  {std::nan(""), -0.5, 0.0},
                                                  3,
                                                  3}),
                              Stage(Stage::InverseCurves{gammas})},
                             3, 3),
                 Core::Kind::MatrixShaper});
  out.push_back({"matrix only", rgb_to_four(), Core::Kind::MatrixShaper});
  out.push_back({"three-input table",
                 from_stages({Stage(Stage::Clut{random_clut(3, 9, 4, 3)})}, 3, 4),
                 Core::Kind::Clut});
  out.push_back({"three-input table with output curves",
                 from_stages({Stage(Stage::Clut{random_clut(3, 9, 3, 4)}), Stage(Stage::Clamp{}),
                              Stage(Stage::InverseCurves{gammas})},
                             3, 3),
                 Core::Kind::Clut});
  out.push_back({"four-input table",
                 from_stages({Stage(Stage::Curves{{Curve::gamma(1.2), Curve::gamma(0.9),
                                                    Curve::gamma(1.0), Curve::gamma(1.5)}}),
                              Stage(Stage::Clut{random_clut(4, 5, 3, 5)})},
                             4, 3),
                 Core::Kind::Clut});
  out.push_back({"two-input table",
                 from_stages({Stage(Stage::Clut{random_clut(2, 7, 3, 6)})}, 2, 3),
                 Core::Kind::Clut});
  out.push_back({"pipeline",
                 from_stages({Stage::matrix3({0.6, 0.3, 0.1, 0.2, 0.7, 0.1, 0.0, 0.1, 0.9}),
                              Stage(Stage::Curves{gammas})},
                             3, 3),
                 Core::Kind::Pipeline});
  out.push_back({"five-input table (pipeline)",
                 from_stages({Stage(Stage::Clut{random_clut(5, 3, 2, 7)})}, 5, 2),
                 Core::Kind::Pipeline});
  return out;
}

TEST(BulkSplit, FixturesTakeTheirForms) {
  for (const auto& f : fixtures()) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.t.core.kind(), f.kind);
    if (const auto* c = f.t.core.get_if<Core::Clut>()) {
      EXPECT_EQ(f.t.cell_tables_u8.size(), c->clut.inputs());
    }
  }
}

// Converts pixel by pixel, each pixel its own call.
template <class T, class Convert>
std::vector<T> pixel_by_pixel(const std::vector<T>& src, std::size_t ss, std::vector<T> dst,
                              std::size_t ds, const Convert& convert) {
  const std::size_t n = std::min(src.size() / ss, dst.size() / ds);
  for (std::size_t p = 0; p < n; ++p) {
    convert(std::span<const T>(src).subspan(p * ss, ss), std::span<T>(dst).subspan(p * ds, ds));
  }
  return dst;
}

TEST(BulkSplit, BoundaryAndPoolMatchPixelByPixel) {
  // 16383 pixels stay on the calling thread, 16384 go to the pool in two
  // pieces, 40001 in five (the last holding one pixel).
  for (const auto& f : fixtures()) {
    SCOPED_TRACE(f.name);
    const Transform& t = f.t;
    const std::size_t ss = t.in_channels + 1, ds = t.out_channels + 1;
    for (const std::size_t pixels : {std::size_t{16383}, std::size_t{16384}, std::size_t{40001}}) {
      SCOPED_TRACE(pixels);
      const Bytes src = random_bytes(pixels * ss, static_cast<unsigned>(pixels));
      Bytes dst(pixels * ds, 5);
      const auto u8 = [&](std::span<const std::uint8_t> s, std::span<std::uint8_t> d) {
        t.convert_u8(s, ss, d, ds, true);
      };
      const Bytes expected = pixel_by_pixel(src, ss, dst, ds, u8);
      u8(src, dst);
      EXPECT_EQ(dst, expected);

      const std::vector<float> srcf = random_floats(pixels * ss, static_cast<unsigned>(pixels));
      std::vector<float> dstf(pixels * ds, 5.0f);
      const auto f32 = [&](std::span<const float> s, std::span<float> d) {
        t.convert_f32(s, ss, d, ds, true);
      };
      const std::vector<float> expectedf = pixel_by_pixel(srcf, ss, dstf, ds, f32);
      f32(srcf, dstf);
      EXPECT_EQ(0, std::memcmp(dstf.data(), expectedf.data(), dstf.size() * sizeof(float)));

      const std::size_t stride = std::max(t.in_channels, t.out_channels) + 1;
      std::vector<float> buf = random_floats(pixels * stride, static_cast<unsigned>(pixels) + 1);
      std::vector<float> expected_buf = buf;
      for (std::size_t p = 0; p < pixels; ++p) {
        t.apply(std::span<float>(expected_buf).subspan(p * stride, stride), stride);
      }
      t.apply(buf, stride);
      EXPECT_EQ(0, std::memcmp(buf.data(), expected_buf.data(), buf.size() * sizeof(float)));
    }
  }
}

TEST(BulkSplit, SixteenThreeEightyThreeAndFourEqualTheirCommonPrefix) {
  const Transform t = fixtures()[0].t;
  const Bytes src = random_bytes(16384 * 4, 11);
  Bytes serial(16383 * 4, 0), pooled(16384 * 4, 0);
  t.convert_u8(std::span<const std::uint8_t>(src).first(16383 * 4), 4, serial, 4, true);
  t.convert_u8(src, 4, pooled, 4, true);
  EXPECT_TRUE(std::equal(serial.begin(), serial.end(), pooled.begin()));
}

// ---- Paths against per-colour evaluation -------------------------------------------

// Every 8-bit code on each channel (a 256-step ramp per channel mixed with
// random colours) through convert_u8, against eval_fast of b / 255.
TEST(BulkPaths, EightBitPathsAgainstEvalFast) {
  for (const auto& f : fixtures()) {
    SCOPED_TRACE(f.name);
    const Transform& t = f.t;
    const std::size_t in = t.in_channels, out = t.out_channels;
    const std::size_t pixels = 256 * 8;
    Bytes src = random_bytes(pixels * in, 21);
    for (std::size_t p = 0; p < 256; ++p) {
      for (std::size_t c = 0; c < in; ++c) {
        src[p * in + c] = static_cast<std::uint8_t>(p);                 // greys
        src[(256 + p) * in + c] = static_cast<std::uint8_t>(c ? 0 : p);  // one channel
      }
    }
    Bytes dst(pixels * out, 0);
    t.convert_u8(src, in, dst, out, false);
    // The table paths reproduce the table evaluation exactly; the shaper path
    // reads its input curves at the byte values instead of interpolating
    // them, which may move a result by one code.
    const bool curves_sampled =
        t.core.kind() == Core::Kind::MatrixShaper &&
        !std::get<Core::MatrixShaper>(t.core.value).input_tables_u8.empty();
    const int tolerance = curves_sampled ? 1 : 0;
    int worst = 0;
    for (std::size_t p = 0; p < pixels; ++p) {
      std::array<float, 16> x{};
      for (std::size_t c = 0; c < in; ++c) x[c] = src[p * in + c] / 255.0f;
      const auto y = eval(t, x);
      for (std::size_t c = 0; c < out; ++c) {
        worst = std::max(worst, std::abs(int{dst[p * out + c]} - int{quantise8(y[c])}));
      }
    }
    EXPECT_LE(worst, tolerance);
  }
}

TEST(BulkPaths, ShaperPathUsesTheSampledCurvesExactly) {
  // Input curves read at the byte values, the matrix step, the output step.
  const Transform t = fixtures()[0].t;
  const auto& shaper = std::get<Core::MatrixShaper>(t.core.value);
  // Nine pixels: the four-pixel groups of the run and a remainder.
  const Bytes src = random_bytes(27, 51);
  Bytes dst(27, 0);
  t.convert_u8(src, 3, dst, 3, false);
  for (std::size_t p = 0; p < 9; ++p) {
    std::array<float, 16> a{}, b{};
    for (std::size_t c = 0; c < 3; ++c) a[c] = shaper.input_tables_u8[c][src[3 * p + c]];
    const auto& m = *shaper.matrix;
    for (std::size_t r = 0; r < 3; ++r) {
      float acc = m.coefficients[3 * r] * a[0] + m.offsets[r];
      acc = acc + m.coefficients[3 * r + 1] * a[1];
      acc = acc + m.coefficients[3 * r + 2] * a[2];
      b[r] = acc;
    }
    std::array<float, 16> y{};
    t.finish(b, std::span<float>(y).first(3));
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(dst[3 * p + c], quantise8(y[c]));
  }
}

TEST(BulkPaths, SixteenBitAndFloatAgainstTheirEvaluation) {
  for (const auto& f : fixtures()) {
    SCOPED_TRACE(f.name);
    const std::size_t in = f.t.in_channels, out = f.t.out_channels;
    const std::size_t pixels = 500;
    // 16-bit: always s / 65535 through eval_fast.
    const Bytes src16 = random_bytes(pixels * in * 2, 31);
    Bytes dst16(pixels * out * 2, 0);
    f.t.convert_bytes_many(Format::U16, {{src16, dst16}}, in, out, false);
    const auto s16 = to_u16(src16), d16 = to_u16(dst16);
    for (std::size_t p = 0; p < pixels; ++p) {
      std::array<float, 16> x{};
      for (std::size_t c = 0; c < in; ++c) x[c] = s16[p * in + c] / 65535.0f;
      const auto y = eval(f.t, x);
      for (std::size_t c = 0; c < out; ++c) {
        const float v = y[c] > 0.0f ? (y[c] < 1.0f ? y[c] : 1.0f) : 0.0f;
        ASSERT_EQ(d16[p * out + c], static_cast<std::uint16_t>(v * 65535.0f + 0.5f));
      }
    }
    // Float: eval_fast without exact_float, the stored pipeline with it.
    const std::vector<float> srcf = random_floats(pixels * in, 32);
    for (const bool exact : {false, true}) {
      Transform t = f.t;
      t.options.exact_float = exact;
      std::vector<float> dstf(pixels * out, 0.0f);
      t.convert_f32(srcf, in, dstf, out, false);
      std::vector<float> viaf32(pixels * out, 0.0f);
      const Bytes srcb = to_bytes(srcf);
      const std::span<std::uint8_t> viaf32_bytes(reinterpret_cast<std::uint8_t*>(viaf32.data()),
                                                 viaf32.size() * sizeof(float));
      t.convert_bytes_many(Format::F32, {{srcb, viaf32_bytes}}, in, out, false);
      for (std::size_t p = 0; p < pixels; ++p) {
        std::array<float, 16> y{};
        const auto x = std::span<const float>(srcf).subspan(p * in, in);
        if (exact || t.core.kind() == Core::Kind::Pipeline) {
          t.pipeline.eval(x, std::span<float>(y).first(out));
        } else {
          t.eval_fast(x, std::span<float>(y).first(out));
        }
        for (std::size_t c = 0; c < out; ++c) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(dstf[p * out + c]),
                    std::bit_cast<std::uint32_t>(y[c]))
              << "exact " << exact << " pixel " << p;
        }
      }
      EXPECT_EQ(0, std::memcmp(dstf.data(), viaf32.data(), dstf.size() * sizeof(float)));
    }
  }
}

TEST(BulkPaths, FourInputTableOnAGridPlaneAndAtTheTop) {
  // Byte 0 of the first input lies on a grid plane (one interpolation), 255
  // in the last cell with fraction 1: both land on the table's own nodes.
  const Transform t = fixtures()[5].t;
  const auto& table = std::get<Core::Clut>(t.core.value).clut;
  ASSERT_EQ(table.inputs(), 4u);
  EXPECT_EQ(t.cell_tables_u8[0][0].fraction, 0.0f);
  EXPECT_EQ(t.cell_tables_u8[0][255].fraction, 1.0f);
  const Bytes src{0, 0, 0, 0, 255, 255, 255, 255, 0, 255, 0, 255};
  Bytes dst(9, 0);
  t.convert_u8(src, 4, dst, 3, false);
  const auto& strides = table.strides();
  const std::size_t top = 16 * (strides[0] + strides[1] + strides[2] + strides[3]);
  const std::size_t mixed = 16 * (strides[1] + strides[3]);
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_EQ(dst[c], quantise8(table.data()[c]));
    EXPECT_EQ(dst[3 + c], quantise8(table.data()[top + c]));
    EXPECT_EQ(dst[6 + c], quantise8(table.data()[mixed + c]));
  }
}

// The segment index of the curve lookups takes the floor without calling
// floor: every position near the integers it distinguishes, and the values a
// lookup can meet (NaN, infinities, negatives, far beyond the table), give
// what the floor gives.
TEST(BulkPaths, SegmentIndexIsTheClampedFloor) {
  const auto by_floor = [](float f, std::size_t last) -> std::size_t {
    const float floor_f = std::floor(f);
    if (!(floor_f > 0.0f)) return 0;
    if (!(floor_f < static_cast<float>(last))) return last;
    return static_cast<std::size_t>(floor_f);
  };
  std::vector<float> positions{kNaN, kInf, -kInf, -0.0f, 0.0f, -1e30f, 1e30f, -0.5f, 0.25f};
  for (int k = -2; k <= 4100; ++k) {
    const float v = static_cast<float>(k);
    positions.insert(positions.end(), {v, std::nextafter(v, -kInf), std::nextafter(v, kInf),
                                       v + 0.5f});
  }
  for (const std::size_t last : {kInputCurveSize - 2, kOutputCurveSize - 2}) {
    for (const float f : positions) {
      ASSERT_EQ(segment_index(f, last), by_floor(f, last)) << f << " last " << last;
    }
  }
}

// ---- Table paths against a plain scalar reference -----------------------------------

// The three- and four-input table paths written out one pixel at a time: cell
// tables, Clut::tetra_pub, the blend along the first input, Transform::finish,
// the 8-bit rule.
Bytes table_path_reference(const Transform& t, const Bytes& src, std::size_t ss, Bytes dst,
                           std::size_t ds, bool copy_extra) {
  const auto& table = std::get<Core::Clut>(t.core.value).clut;
  const auto& strides = table.strides();
  const std::size_t inputs = table.inputs(), in = t.in_channels, out = t.out_channels;
  const std::size_t extra = copy_extra ? std::min(ds - out, ss - in) : 0;
  const std::size_t n = std::min(src.size() / ss, dst.size() / ds);
  for (std::size_t p = 0; p < n; ++p) {
    const std::uint8_t* s = src.data() + p * ss;
    std::uint8_t* d = dst.data() + p * ds;
    std::array<CellEntry, 4> e{};
    std::uint32_t base = 0;
    for (std::size_t k = 0; k < inputs; ++k) {
      e[k] = t.cell_tables_u8[k][s[k]];
      base += e[k].offset;
    }
    std::array<float, 15> lower{}, upper{};
    std::array<float, 16> b{}, y{};
    if (inputs == 3) {
      table.tetra_pub(base, {strides[0], strides[1], strides[2]},
                      {e[0].fraction, e[1].fraction, e[2].fraction}, lower);
    } else {
      const std::array<std::size_t, 3> steps{strides[1], strides[2], strides[3]};
      const std::array<float, 3> fractions{e[1].fraction, e[2].fraction, e[3].fraction};
      table.tetra_pub(base, steps, fractions, lower);
      if (e[0].fraction > 0.0f) {
        table.tetra_pub(base + strides[0], steps, fractions, upper);
        for (std::size_t o = 0; o < table.outputs(); ++o) {
          lower[o] = (upper[o] - lower[o]) * e[0].fraction + lower[o];
        }
      }
    }
    std::copy(lower.begin(), lower.end(), b.begin());
    t.finish(b, std::span<float>(y).first(out));
    for (std::size_t c = 0; c < out; ++c) d[c] = quantise8(y[c]);
    for (std::size_t j = 0; j < extra; ++j) d[out + j] = s[in + j];
  }
  return dst;
}

// Every built-in RGB (and Lab) profile to the coated CMYK and back, both
// directions of each pair for two intents, over a large random buffer (on the
// pool) seeded with greys, single-channel ramps, pure colours and cell edges
// (equal fractions decide the tetrahedron's tie-breaks), with and without
// extra samples. The bulk table paths must give the reference's bytes exactly,
// and those bytes equal per-colour evaluation of b / 255.
TEST(BulkPaths, BuiltinTablePathsMatchTheScalarReference) {
  using builtin::Builtin;
  const Profile& cmyk = Builtin::profile(Builtin::CoatedCmyk);
  const Builtin others[] = {Builtin::Srgb,          Builtin::DisplayP3, Builtin::AdobeRgbCompat,
                            Builtin::ProZovovCompat, Builtin::LinearSrgb, Builtin::AcesCg,
                            Builtin::Rec2020,       Builtin::LabD50};
  const std::size_t pixels = 40000;
  for (const Builtin other : others) {
    const Profile& rgb = Builtin::profile(other);
    for (const Intent intent : {Intent::Perceptual, Intent::RelativeColorimetric}) {
      for (const bool to_cmyk : {true, false}) {
        SCOPED_TRACE(testing::Message() << "builtin " << int{other.number()} << " intent "
                                        << int{intent.number()} << (to_cmyk ? " to" : " from")
                                        << " CMYK");
        const Transform t = (to_cmyk ? Transform::with_options(rgb, cmyk, {intent, false, true})
                                     : Transform::with_options(cmyk, rgb, {intent, false, true}))
                                .value();
        ASSERT_EQ(t.core.kind(), Core::Kind::Clut);
        const std::size_t in = t.in_channels, out = t.out_channels;
        ASSERT_EQ(std::get<Core::Clut>(t.core.value).clut.inputs(), in);
        for (const bool extra : {false, true}) {
          const std::size_t ss = in + (extra ? 1 : 0), ds = out + (extra ? 1 : 0);
          Bytes src = random_bytes(pixels * ss, 61 + other.number());
          const std::uint8_t edges[] = {0, 1, 8, 16, 127, 128, 239, 254, 255};
          std::size_t p = 0;
          for (std::size_t v = 0; v < 256; ++v, ++p) {  // greys
            for (std::size_t c = 0; c < in; ++c) src[p * ss + c] = static_cast<std::uint8_t>(v);
          }
          for (std::size_t c = 0; c < in; ++c) {  // one channel at a time
            for (std::size_t v = 0; v < 256; ++v, ++p) {
              for (std::size_t k = 0; k < in; ++k) {
                src[p * ss + k] = static_cast<std::uint8_t>(k == c ? v : 0);
              }
            }
          }
          for (const std::uint8_t a : edges) {  // every mix of cell edges
            for (const std::uint8_t b : edges) {
              for (const std::uint8_t c : edges) {
                for (const std::uint8_t d : edges) {
                  const std::uint8_t mix[4] = {a, b, c, d};
                  for (std::size_t k = 0; k < in; ++k) src[p * ss + k] = mix[k];
                  ++p;
                }
              }
            }
          }
          ASSERT_LT(p, pixels);
          const Bytes dst(pixels * ds, 0x5A);
          const Bytes expected = table_path_reference(t, src, ss, dst, ds, extra);
          Bytes got = dst;
          t.convert_u8(src, ss, got, ds, extra);
          ASSERT_EQ(got, expected) << "extra " << extra;
          // Per-colour evaluation agrees (a sample of the buffer).
          for (std::size_t q = 0; q < pixels; q += 7) {
            std::array<float, 16> x{};
            for (std::size_t c = 0; c < in; ++c) x[c] = src[q * ss + c] / 255.0f;
            const auto y = eval(t, x);
            for (std::size_t c = 0; c < out; ++c) {
              ASSERT_EQ(expected[q * ds + c], quantise8(y[c])) << "pixel " << q;
            }
          }
        }
      }
    }
  }
}

// ---- Against lcms2 -----------------------------------------------------------------

// lcms2 as the reference: its full-precision evaluation, quantised to 8
// bits by lcms2 itself. (Its optimised 8-bit matrix/shaper path runs in fixed
// point and lands up to 3 codes from the exact result on these profiles.)
TEST(BulkVsLcms, RgbaEightBitMatrixShaperWithinOneCode) {
  const std::string srgb = "/usr/share/color/icc/sRGB.icc";
  const char* const destinations[] = {
      "/usr/share/color/icc/colord/WideGamutRGB.icc",
      "/usr/share/color/icc/colord/AdobeRGB1998.icc",
      "/usr/share/color/icc/colord/ProPhotoRGB.icc",
      "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
  };
  if (!std::filesystem::exists(srgb)) GTEST_SKIP() << "no sRGB profile installed";
  const Bytes src_bytes = read_file(srgb);
  const Profile src = Profile::parse(src_bytes).value();
  const LcmsProfile lsrc(src_bytes);
  // Every code on each channel, the grey ramp, and random colours, with
  // alpha; 70000 pixels, so the conversion runs on the pool.
  const std::size_t pixels = 70000;
  Bytes in = random_bytes(pixels * 4, 41);
  for (std::size_t v = 0; v < 256; ++v) {
    for (std::size_t c = 0; c < 3; ++c) {
      in[v * 4 + c] = static_cast<std::uint8_t>(v);
      in[(256 + v) * 4 + c] = static_cast<std::uint8_t>(c == 0 ? v : 0);
      in[(512 + v) * 4 + c] = static_cast<std::uint8_t>(c == 1 ? v : 0);
      in[(768 + v) * 4 + c] = static_cast<std::uint8_t>(c == 2 ? v : 0);
    }
  }
  int compared = 0;
  for (const char* path : destinations) {
    if (!std::filesystem::exists(path)) continue;
    const Bytes dst_bytes = read_file(path);
    const Profile dst = Profile::parse(dst_bytes).value();
    const LcmsProfile ldst(dst_bytes);
    for (const Intent intent : {Intent::Perceptual, Intent::RelativeColorimetric}) {
      SCOPED_TRACE(testing::Message() << path << " intent " << int{intent.number()});
      const Transform t = Transform::with_options(src, dst, {intent, false, true}).value();
      ASSERT_EQ(t.core.kind(), Core::Kind::MatrixShaper);
      const LcmsTransform theirs(lsrc, TYPE_RGBA_8, ldst, TYPE_RGBA_8, intent.number(),
                                 marblewick_testing::lcms::kReference);
      ASSERT_TRUE(theirs.handle);
      Bytes ours(pixels * 4, 0), expected(pixels * 4, 0);
      t.convert_u8(in, 4, ours, 4, true);
      cmsDoTransform(theirs.handle, in.data(), expected.data(),
                     static_cast<cmsUInt32Number>(pixels));
      int worst = 0;
      for (std::size_t p = 0; p < pixels; ++p) {
        for (std::size_t c = 0; c < 3; ++c) {
          worst = std::max(worst, std::abs(int{ours[4 * p + c]} - int{expected[4 * p + c]}));
        }
        ASSERT_EQ(ours[4 * p + 3], in[4 * p + 3]) << "alpha of pixel " << p;
      }
      EXPECT_LE(worst, 1);
      ++compared;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no destination profiles installed";
}

}  // namespace
}  // namespace marblewick_cms::transform
