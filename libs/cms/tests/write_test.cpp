// The ICC writer's byte layout: number encodings, each tag type, which
// lookups are left out, the data area with shared blocks and the header.

#include "libs/cms/write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "libs/cms/profile.hpp"

namespace marblewick_cms::write {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Expected bytes, spelt out field by field.
struct Expect {
  Bytes v;
  Expect& sig(std::string_view s) {
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
  Expect& u8(std::uint8_t x) {
    v.push_back(x);
    return *this;
  }
  Expect& u16(std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    v.push_back(static_cast<std::uint8_t>(x));
    return *this;
  }
  Expect& u32(std::uint32_t x) {
    u16(static_cast<std::uint16_t>(x >> 16));
    return u16(static_cast<std::uint16_t>(x));
  }
  Expect& zeros(std::size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
};

std::uint32_t be32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 |
         std::uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}
std::uint16_t be16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) << 8 | b.at(at + 1));
}
std::string sig_at(const Bytes& b, std::size_t at) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

struct TagEntry {
  std::string sig;
  std::uint32_t offset;
  std::uint32_t size;
};
std::vector<TagEntry> tag_table(const Bytes& file) {
  std::vector<TagEntry> out;
  for (std::uint32_t i = 0; i < be32(file, 128); ++i) {
    const std::size_t at = 132 + 12 * i;
    out.push_back({sig_at(file, at), be32(file, at + 4), be32(file, at + 8)});
  }
  return out;
}
std::vector<std::string> tag_sigs(const Bytes& file) {
  std::vector<std::string> out;
  for (const TagEntry& e : tag_table(file)) out.push_back(e.sig);
  return out;
}

Stage curves(std::vector<Curve> c) { return Stage(Stage::Curves{std::move(c)}); }
Stage identities(std::size_t n) { return curves(std::vector<Curve>(n, Curve::identity())); }
Stage clut_stage(std::vector<std::uint32_t> grid, std::uint32_t outputs) {
  std::size_t nodes = 1;
  for (std::uint32_t g : grid) nodes *= g;
  std::vector<float> data(nodes * outputs);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i % 7) / 6.0f;
  return Stage(Stage::Clut{Clut(std::move(grid), outputs, std::move(data))});
}
Lut lut(std::vector<Stage> stages, std::uint32_t inputs, std::uint32_t outputs, LutKind kind) {
  return Lut{std::move(stages), inputs, outputs, kind};
}

// ---------------------------------------------------------------------------
// Numbers

TEST(WriteNumbers, S15Fixed16RoundsHalfAwayFromZeroAndSaturates) {
  struct Case {
    double value;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {1.0, 0x00010000},
      {2.2, 0x00023333},
      {0.5 / 65536, 0x00000001},
      {-0.5 / 65536, 0xFFFFFFFF},
      {1.5 / 65536, 0x00000002},
      {-1.5 / 65536, 0xFFFFFFFE},
      {0.49 / 65536, 0x00000000},
      {-1.0, 0xFFFF0000},
      {0.9642, 0x0000F6D6},
      {0.8249, 0x0000D32D},
      {32767.99999, 0x7FFFFFFF},
      {40000.0, 0x7FFFFFFF},
      {-40000.0, 0x80000000},
      {-32768.0, 0x80000000},
      {std::numeric_limits<double>::infinity(), 0x7FFFFFFF},
      {-std::numeric_limits<double>::infinity(), 0x80000000},
      {kNaN, 0x00000000},
  };
  for (const Case& c : cases) {
    const Bytes b = xyz_type(c.value, 0.0, 0.0);
    EXPECT_EQ(be32(b, 8), c.bits) << c.value;
  }
}

TEST(WriteNumbers, NormalisedSamplesClampAndRoundInSinglePrecision) {
  struct Case {
    float value;
    std::uint16_t bits16;
    std::uint8_t bits8;
  };
  const Case cases[] = {
      {0.0f, 0, 0},
      {0.5f, 32768, 128},
      {1.0f / 3.0f, 21845, 85},
      {1.0f, 65535, 255},
      {-0.25f, 0, 0},
      {2.0f, 65535, 255},
      {kNaNf, 0, 0},
      {1.0f / 65535.0f, 1, 0},
      {0.4999f / 65535.0f, 0, 0},
      {0.99999994f, 65535, 255},
  };
  for (const Case& c : cases) {
    const Bytes curv = curve_elem(Curve::table({c.value}));
    EXPECT_EQ(be16(curv, 12), c.bits16) << c.value;

    // 8-bit values: the one CLUT value of a one-node "mft1".
    const Lut l = lut({identities(1), Stage(Stage::Clut{Clut({1}, 1, {c.value})}), identities(1)},
                      1, 1, LutKind::Lut8);
    const auto mft1 = encode_mft(l, Precision::Bits8);
    ASSERT_TRUE(mft1);
    EXPECT_EQ(mft1->at(48 + 256), c.bits8) << c.value;
  }
}

// ---------------------------------------------------------------------------
// Small tag types

TEST(WriteTags, XyzTypeLayout) {
  EXPECT_EQ(xyz_type(0.9642, 1.0, 0.8249),
            Expect{}.sig("XYZ ").zeros(4).u32(0xF6D6).u32(0x10000).u32(0xD32D).v);
}

TEST(WriteTags, CurveElementsByForm) {
  const curve::ParaParams p{2.4, 0.5, 0.25, -0.125, 0.0625, 1.0, -2.0};
  const auto para = [&](std::uint16_t type, std::size_t params) {
    Expect e;
    e.sig("para").zeros(4).u16(type).zeros(2);
    const std::uint32_t bits[] = {0x00026666, 0x00008000, 0x00004000, 0xFFFFE000,
                                  0x00001000, 0x00010000, 0xFFFE0000};
    for (std::size_t i = 0; i < params; ++i) e.u32(bits[i]);
    return e.v;
  };
  EXPECT_EQ(curve_elem(Curve::identity()), Expect{}.sig("curv").zeros(4).u32(0).v);
  // A gamma is always "para" type 0, never a one-entry "curv".
  EXPECT_EQ(curve_elem(Curve::gamma(2.2)),
            Expect{}.sig("para").zeros(4).u16(0).zeros(2).u32(0x00023333).v);
  EXPECT_EQ(curve_elem(Curve::parametric(0, p)), para(0, 1));
  EXPECT_EQ(curve_elem(Curve::parametric(1, p)), para(1, 3));
  EXPECT_EQ(curve_elem(Curve::parametric(2, p)), para(2, 4));
  EXPECT_EQ(curve_elem(Curve::parametric(3, p)), para(3, 5));
  EXPECT_EQ(curve_elem(Curve::parametric(4, p)), para(4, 7));
  EXPECT_EQ(curve_elem(Curve::table({0.0f, 0.5f, 1.0f})),
            Expect{}.sig("curv").zeros(4).u32(3).u16(0).u16(32768).u16(65535).v);
}

TEST(WriteTags, MlucHoldsOneEnglishRecordOfUtf16) {
  const auto mluc_of = [](std::initializer_list<std::uint16_t> units) {
    Expect e;
    e.sig("mluc").zeros(4).u32(1).u32(12).sig("enUS").u32(2 * units.size()).u32(28);
    for (std::uint16_t u : units) e.u16(u);
    return e.v;
  };
  EXPECT_EQ(mluc(""), mluc_of({}));
  EXPECT_EQ(mluc(""), Expect{}.sig("mluc").zeros(4).u32(1).u32(12).sig("enUS").u32(0).u32(28).v);
  // White space is kept; the reader trims it, the writer does not.
  EXPECT_EQ(mluc(" Ab "), mluc_of({0x20, 0x41, 0x62, 0x20}));
  // é, €, and U+1F600 as a surrogate pair (two code units, four bytes).
  EXPECT_EQ(mluc("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), mluc_of({0xE9, 0x20AC, 0xD83D, 0xDE00}));
  // Invalid UTF-8: a stray continuation byte, a truncated sequence, an
  // encoded surrogate and an overlong form each become U+FFFD per maximal
  // invalid subpart.
  EXPECT_EQ(mluc("a\x80z"), mluc_of({'a', 0xFFFD, 'z'}));
  EXPECT_EQ(mluc("a\xE2\x82"), mluc_of({'a', 0xFFFD}));
  EXPECT_EQ(mluc("\xED\xA0\x80"), mluc_of({0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(mluc("\xC0\xAF"), mluc_of({0xFFFD, 0xFFFD}));
}

// ---------------------------------------------------------------------------
// lut8Type and lut16Type

TEST(WriteMft, Lut16LayoutWithIdentityMatrixAndTwoEntryTables) {
  std::vector<float> data(2 * 2 * 2 * 1);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i) / 7.0f;
  const Lut l = lut({identities(3), Stage(Stage::Clut{Clut({2, 2, 2}, 1, data)}), identities(1)}, 3,
                    1, LutKind::Lut16);
  Expect e;
  e.sig("mft2").zeros(4).u8(3).u8(1).u8(2).u8(0);
  for (int i = 0; i < 9; ++i) e.u32(i % 4 == 0 ? 0x10000 : 0);
  e.u16(2).u16(2);
  for (int c = 0; c < 3; ++c) e.u16(0).u16(65535);
  for (float v : data) e.u16(static_cast<std::uint16_t>(v * 65535.0f + 0.5f));
  e.u16(0).u16(65535);
  EXPECT_EQ(encode_mft(l, Precision::Bits16), e.v);
}

TEST(WriteMft, LeadingMatrixIsWrittenInTheHeader) {
  const Lut l = lut({Stage::matrix3({0.5, 0, 0, 0, 2.0, 0, 0, 0, -1.0}), identities(3),
                     clut_stage({2, 2, 2}, 3), identities(3)},
                    3, 3, LutKind::Lut16);
  const auto b = encode_mft(l, Precision::Bits16);
  ASSERT_TRUE(b);
  EXPECT_EQ(be32(*b, 12), 0x8000u);
  EXPECT_EQ(be32(*b, 28), 0x20000u);
  EXPECT_EQ(be32(*b, 44), 0xFFFF0000u);
  EXPECT_EQ(b->size(), 52u + 2 * (3 * 2 + 8 * 3 + 3 * 2));
}

TEST(WriteMft, Lut8TablesAre256EntriesTakenOrResampled) {
  std::vector<float> exact(256), short_table(255);
  for (int i = 0; i < 256; ++i) exact[i] = (i % 2 == 0) ? 0.0f : 1.0f;  // not a ramp
  for (int i = 0; i < 255; ++i) short_table[i] = static_cast<float>(i) / 254.0f;
  const Lut l =
      lut({curves({Curve::table(exact)}), clut_stage({3}, 1), curves({Curve::table(short_table)})},
          1, 1, LutKind::Lut8);
  const auto b = encode_mft(l, Precision::Bits8);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->size(), 48u + 256 + 3 + 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ((*b)[48 + i], i % 2 == 0 ? 0 : 255) << i;
  // 255 samples of a ramp resampled at 256 points stay a ramp.
  for (int i = 0; i < 256; ++i) EXPECT_EQ((*b)[48 + 256 + 3 + i], i) << i;
}

TEST(WriteMft, Lut16TableSizesFollowTheLargestCurve) {
  struct Case {
    std::vector<Curve> input;
    std::uint16_t n_in;
  };
  std::vector<float> big(5000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<float>(i) / 4999.0f;
  const Case cases[] = {
      {{Curve::identity(), Curve::identity()}, 2},
      {{Curve::gamma(1.8), Curve::identity()}, 1024},
      {{Curve::parametric(1, {1, 1, 0, 0, 0, 0, 0}), Curve::identity()}, 1024},
      {{Curve::table({0.0f}), Curve::identity()}, 2},
      {{Curve::table(std::vector<float>(17, 0.5f)), Curve::identity()}, 17},
      {{Curve::table(big), Curve::identity()}, 4096},
  };
  for (const Case& c : cases) {
    const Lut l =
        lut({curves(c.input), clut_stage({2, 2}, 1), identities(1)}, 2, 1, LutKind::Lut16);
    const auto b = encode_mft(l, Precision::Bits16);
    ASSERT_TRUE(b);
    EXPECT_EQ(be16(*b, 48), c.n_in);
    EXPECT_EQ(be16(*b, 50), 2);
    EXPECT_EQ(b->size(), 52u + 2 * (2 * c.n_in + 4 + 2));
    // Identity as the second table: sampled evenly from 0 to 65535.
    const std::size_t second = 52 + 2 * c.n_in;
    EXPECT_EQ(be16(*b, second), 0);
    EXPECT_EQ(be16(*b, second + 2 * (c.n_in - 1)), 65535);
    if (c.n_in > 2) {
      const float x = static_cast<float>(1.0 / (c.n_in - 1));
      EXPECT_EQ(be16(*b, second + 2), static_cast<std::uint16_t>(x * 65535.0f + 0.5f));
    }
  }
  // The 5000-sample table is resampled at 4096 points by interpolation.
  const Lut l =
      lut({curves({Curve::table(big)}), clut_stage({2}, 1), identities(1)}, 1, 1, LutKind::Lut16);
  const auto b = encode_mft(l, Precision::Bits16);
  ASSERT_TRUE(b);
  const float x = static_cast<float>(1000.0 / 4095.0);
  EXPECT_EQ(be16(*b, 52 + 2 * 1000),
            static_cast<std::uint16_t>(curve::table_eval(big, x) * 65535.0f + 0.5f));
}

TEST(WriteMft, StageListsWithoutAnMftShapeGiveNothing) {
  const std::vector<std::vector<Stage>> lists = {
      {identities(3), clut_stage({2, 2, 2}, 3)},  // no output curves
      {clut_stage({2, 2, 2}, 3), identities(3)},
      {identities(3), clut_stage({9, 17, 9}, 3), identities(3)},  // uneven grid
      {Stage(Stage::Matrix{std::vector<double>(12, 0.0), {0, 0, 0}, 3, 4}), identities(3),
       clut_stage({2, 2, 2}, 3), identities(3)},  // 3 x 4 matrix
      {identities(3), clut_stage({2, 2, 2}, 3), identities(3), identities(3)},
      {Stage(Stage::InverseCurves{std::vector<Curve>(3)}), clut_stage({2, 2, 2}, 3), identities(3)},
      {identities(3), clut_stage({2, 2, 2}, 3), Stage(Stage::Clamp{})},
      {Stage(Stage::LabToXyz{}), identities(3), clut_stage({2, 2, 2}, 3), identities(3)},
      // Beyond what the layout can say and the reader would read back:
      {identities(2), clut_stage({2, 2, 2}, 3), identities(3)},  // 2 input curves, 3 inputs
      {identities(3), clut_stage({2, 2, 2}, 3), identities(4)},  // 4 output curves
      {identities(1), clut_stage({256}, 1), identities(1)},      // grid beyond a byte
  };
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const Lut l = lut(lists[i], 3, 3, LutKind::Lut16);
    EXPECT_FALSE(encode_mft(l, Precision::Bits16)) << "list " << i;
    EXPECT_FALSE(encode_mft(l, Precision::Bits8)) << "list " << i;
  }
}

// ---------------------------------------------------------------------------
// lutAtoBType and lutBtoAType

TEST(WriteAb, FullAtoBLayoutAndElementOrder) {
  // [A, CLUT, M, matrix, B]; every curve a gamma (16 bytes, no padding) except
  // one 3-sample table (18 bytes, padded to 20) among the A curves.
  const Stage a = curves({Curve::gamma(1.0), Curve::table({0, 0.5f, 1}), Curve::gamma(2.0)});
  const Stage m = curves({Curve::gamma(1.5), Curve::gamma(1.5), Curve::gamma(1.5)});
  const Stage b = identities(3);
  Stage::Matrix mat{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.25, 0.5, -0.5}, 3, 3};
  const Lut l = lut({a, clut_stage({2, 3, 2}, 3), m, Stage(mat), b}, 3, 3, LutKind::LutAB);
  const auto out = encode_ab(l, Direction::DeviceToPcs);
  ASSERT_TRUE(out);
  const Bytes& x = *out;
  EXPECT_EQ(sig_at(x, 0), "mAB ");
  EXPECT_EQ(be32(x, 4), 0u);
  EXPECT_EQ(x[8], 3);
  EXPECT_EQ(x[9], 3);
  EXPECT_EQ(be16(x, 10), 0);
  const std::uint32_t b_at = 32, mat_at = b_at + 3 * 12, m_at = mat_at + 48,
                      clut_at = m_at + 3 * 16;
  const std::uint32_t clut_size = 20 + 12 * 3 * 2;  // 12 nodes, 3 outputs: 92, a multiple of 4
  const std::uint32_t a_at = clut_at + clut_size;
  EXPECT_EQ(be32(x, 12), b_at);
  EXPECT_EQ(be32(x, 16), mat_at);
  EXPECT_EQ(be32(x, 20), m_at);
  EXPECT_EQ(be32(x, 24), clut_at);
  EXPECT_EQ(be32(x, 28), a_at);
  EXPECT_EQ(x.size(), a_at + 16 + 20 + 16);
  EXPECT_EQ(sig_at(x, b_at), "curv");
  // Matrix: nine coefficients, then the three offsets.
  EXPECT_EQ(be32(x, mat_at), 0x10000u);
  EXPECT_EQ(be32(x, mat_at + 36), 0x4000u);
  EXPECT_EQ(be32(x, mat_at + 44), 0xFFFF8000u);
  EXPECT_EQ(sig_at(x, m_at), "para");
  // CLUT: grid bytes, zeros from the fourth on, precision 2, three zeros.
  EXPECT_EQ(Bytes(x.begin() + clut_at, x.begin() + clut_at + 20),
            (Expect{}.u8(2).u8(3).u8(2).zeros(13).u8(2).zeros(3).v));
  EXPECT_EQ(be16(x, clut_at + 20 + 2), 10923);  // 1/6
  // A curves, the table padded with two zero bytes.
  EXPECT_EQ(sig_at(x, a_at + 16), "curv");
  EXPECT_EQ(be32(x, a_at + 16 + 8), 3u);
  EXPECT_EQ(be16(x, a_at + 16 + 18), 0);
  EXPECT_EQ(sig_at(x, a_at + 36), "para");
}

TEST(WriteAb, BtoAOffsetsByShape) {
  struct Case {
    std::vector<Stage> stages;
    std::uint32_t inputs, outputs;
    std::uint32_t offsets[5];  // B, matrix, M, CLUT, A
    std::size_t size;
  };
  const Stage b3 = identities(3);                                            // 36 bytes
  const Stage b3t = curves({Curve::table({0, 1, 0.5f}), Curve(), Curve()});  // 20 + 12 + 12
  const Case cases[] = {
      {{b3}, 3, 3, {32, 0, 0, 0, 0}, 68},
      {{b3, Stage::matrix3({1, 0, 0, 0, 1, 0, 0, 0, 1}), b3}, 3, 3, {32, 68, 116, 0, 0}, 152},
      // [B, CLUT, A]: the CLUT follows the padded B curves.
      {{b3t, clut_stage({2, 2, 2}, 4), identities(4)}, 3, 4, {32, 0, 0, 76, 76 + 84}, 76 + 84 + 48},
      {{b3, Stage::matrix3({1, 0, 0, 0, 1, 0, 0, 0, 1}), b3, clut_stage({2, 2, 2}, 1),
        identities(1)},
       3,
       1,
       {32, 68, 116, 152, 152 + 36},
       152 + 36 + 12},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto out =
        encode_ab(lut(c.stages, c.inputs, c.outputs, LutKind::LutAB), Direction::PcsToDevice);
    ASSERT_TRUE(out) << "case " << i;
    EXPECT_EQ(sig_at(*out, 0), "mBA ");
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(be32(*out, 12 + 4 * k), c.offsets[k]) << "case " << i << " element " << k;
    EXPECT_EQ(out->size(), c.size) << "case " << i;
  }
}

TEST(WriteAb, StageListsWithoutAnAbShapeGiveNothing) {
  const Stage m3 = Stage::matrix3({1, 0, 0, 0, 1, 0, 0, 0, 1});
  struct Case {
    std::vector<Stage> stages;
    Direction direction;
    std::uint32_t inputs = 3, outputs = 3;
  };
  const Case cases[] = {
      {{}, Direction::DeviceToPcs},
      {{clut_stage({2, 2, 2}, 3), identities(3)}, Direction::DeviceToPcs},  // CLUT without A curves
      {{identities(3), clut_stage({2, 2, 2}, 3)}, Direction::PcsToDevice},  // CLUT without A curves
      {{m3, identities(3)}, Direction::DeviceToPcs},  // matrix without M curves
      {{identities(3), m3}, Direction::PcsToDevice},
      {{identities(3), identities(3)}, Direction::DeviceToPcs},  // stages left over
      {{identities(3), identities(3), m3, identities(3), identities(3), identities(3)},
       Direction::DeviceToPcs},
      {{Stage(Stage::InverseCurves{std::vector<Curve>(3)})}, Direction::DeviceToPcs},
      {{identities(3), Stage(Stage::Clamp{})}, Direction::PcsToDevice},
      {{Stage(Stage::DecodeLabV4{}), identities(3)}, Direction::DeviceToPcs},
      // Shapes the reader would refuse or read differently:
      {{identities(3)}, Direction::DeviceToPcs, 3, 1},  // no CLUT, 3 -> 1
      {{identities(2)}, Direction::DeviceToPcs, 3, 3},  // 2 curves for 3 channels
      {{identities(4), clut_stage({2, 2, 2, 2}, 3), identities(3)}, Direction::DeviceToPcs, 3, 3},
      {{identities(3), clut_stage({2, 2, 2}, 3), identities(3)}, Direction::DeviceToPcs, 3, 4},
      {{identities(3), Stage(Stage::Matrix{std::vector<double>(6, 0.0), {0, 0}, 2, 3}),
        identities(3)},
       Direction::PcsToDevice},
      {{identities(1), clut_stage({256}, 1), identities(1)}, Direction::DeviceToPcs, 1, 1},
      {{identities(16)}, Direction::DeviceToPcs, 16, 16},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_FALSE(encode_ab(lut(c.stages, c.inputs, c.outputs, LutKind::LutAB), c.direction))
        << "case " << i;
  }
  // The same matrix shape that is refused above as 2 x 3 is fine as 3 x 3.
  const Lut ok = lut({identities(3), m3, identities(3)}, 3, 3, LutKind::LutAB);
  EXPECT_TRUE(encode_ab(ok, Direction::DeviceToPcs));
  EXPECT_TRUE(encode_ab(ok, Direction::PcsToDevice));
}

// ---------------------------------------------------------------------------
// The whole profile

TEST(WriteProfile, MinimalProfileIs216Bytes) {
  Profile p;              // display RGB, XYZ connection space, D50 white, nothing else
  p.version = {2, 0x10};  // never written: the header always says 4.3
  Expect e;
  e.u32(216).u32(0).u32(0x04300000).sig("mntr").sig("RGB ").sig("XYZ ");
  e.u16(2026).u16(1).u16(1).u16(0).u16(0).u16(0).sig("acsp").zeros(24);
  e.u32(0).u32(0xF6D6).u32(0x10000).u32(0xD32D).zeros(48);
  e.u32(3);
  e.sig("desc").u32(168).u32(28).sig("cprt").u32(168).u32(28).sig("wtpt").u32(196).u32(20);
  e.sig("mluc").zeros(4).u32(1).u32(12).sig("enUS").u32(0).u32(28);
  e.sig("XYZ ").zeros(4).u32(0xF6D6).u32(0x10000).u32(0xD32D);
  ASSERT_EQ(e.v.size(), 216u);
  EXPECT_EQ(encode(p), e.v);
}

TEST(WriteProfile, HeaderSignaturesAndIntent) {
  struct Case {
    ProfileClass profile_class;
    ColorSpace space;
    Pcs pcs;
    std::uint8_t intent;
    const char* class_sig;
    const char* space_sig;
    const char* pcs_sig;
  };
  const Case cases[] = {
      {ProfileClass::Input, ColorSpace::Gray, Pcs::Xyz, 1, "scnr", "GRAY", "XYZ "},
      {ProfileClass::Output, ColorSpace::Cmyk, Pcs::Lab, 3, "prtr", "CMYK", "Lab "},
      {ProfileClass::DeviceLink, ColorSpace::YCbCr, Pcs::Xyz, 2, "link", "YCbr", "XYZ "},
      {ProfileClass::ColorSpace, ColorSpace::Lab, Pcs::Lab, 0, "spac", "Lab ", "Lab "},
      {ProfileClass::Abstract, ColorSpace::color(3), Pcs::Lab, 0, "abst", "3CLR", "Lab "},
      {ProfileClass::NamedColor, ColorSpace::color(10), Pcs::Xyz, 0, "nmcl", "ACLR", "XYZ "},
      {ProfileClass::Display, ColorSpace::color(15), Pcs::Xyz, 0, "mntr", "FCLR", "XYZ "},
      {ProfileClass::unknown(0x61626364), ColorSpace::unknown(0x7A7A7A7A), Pcs::Xyz, 0, "abcd",
       "zzzz", "XYZ "},
  };
  for (const Case& c : cases) {
    Profile p;
    p.profile_class = c.profile_class;
    p.color_space = c.space;
    p.pcs = c.pcs;
    p.intent = c.intent;
    const Bytes b = encode(p);
    EXPECT_EQ(sig_at(b, 12), c.class_sig);
    EXPECT_EQ(sig_at(b, 16), c.space_sig);
    EXPECT_EQ(sig_at(b, 20), c.pcs_sig);
    EXPECT_EQ(be32(b, 64), c.intent);
  }
}

Profile full_profile() {
  Profile p;
  p.description = "Writer test";
  p.copyright = "No copyright";
  p.white_point = {0.95, 1.0, 1.09};
  p.black_point = math::Xyz{0.001, 0.002, 0.003};
  p.chad = math::Mat3{1.04, 0.02, -0.05, 0.03, 0.99, -0.02, -0.01, 0.01, 0.75};
  p.colorants = math::Mat3{0.43, 0.39, 0.14, 0.22, 0.72, 0.06, 0.01, 0.10, 0.71};
  p.rgb_trc = std::array<Curve, 3>{Curve::gamma(2.2), Curve::gamma(2.2), Curve::gamma(2.2)};
  p.gray_trc = Curve::table({0.0f, 0.25f, 1.0f});
  p.a2b[0] = lut({identities(3), clut_stage({2, 2, 2}, 3), identities(3)}, 3, 3, LutKind::Lut16);
  p.a2b[1] = lut({clut_stage({2, 2, 2}, 3), identities(3)}, 3, 3, LutKind::LutAB);  // left out
  p.a2b[2] = lut({identities(3), clut_stage({2, 2, 2}, 3), identities(3)}, 3, 3, LutKind::Lut8);
  p.b2a[0] = lut({identities(3), clut_stage({2, 2, 2}, 3)}, 3, 3, LutKind::Lut16);  // left out
  p.b2a[1] = lut({identities(3)}, 3, 3, LutKind::LutAB);
  p.b2a[2] = p.a2b[0];
  return p;
}

TEST(WriteProfile, TagOrderAndLookupsLeftOut) {
  const Bytes b = encode(full_profile());
  EXPECT_EQ(tag_sigs(b), (std::vector<std::string>{"desc", "cprt", "wtpt", "bkpt", "chad", "rXYZ",
                                                   "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC", "kTRC",
                                                   "A2B0", "A2B2", "B2A1", "B2A2"}));
  const std::vector<TagEntry> t = tag_table(b);
  EXPECT_EQ(t[0].offset, 132u + 12 * 16);  // data right behind the table
  // chad: "sf32", four zero bytes, nine numbers row by row.
  EXPECT_EQ(t[4].size, 44u);
  EXPECT_EQ(sig_at(b, t[4].offset), "sf32");
  EXPECT_EQ(be32(b, t[4].offset + 8 + 4 * 2), 0xFFFFF333u);  // -0.05
  // Colorant columns: rXYZ holds column 0.
  EXPECT_EQ(be32(b, t[5].offset + 8), static_cast<std::uint32_t>(std::lround(0.43 * 65536)));
  EXPECT_EQ(be32(b, t[5].offset + 12), static_cast<std::uint32_t>(std::lround(0.22 * 65536)));
  EXPECT_EQ(sig_at(b, t[12].offset), "mft2");
  EXPECT_EQ(sig_at(b, t[13].offset), "mft1");
  EXPECT_EQ(sig_at(b, t[14].offset), "mBA ");
  // The same lookup under A2B0 and B2A2 is one block.
  EXPECT_EQ(t[15].offset, t[12].offset);
  EXPECT_EQ(t[15].size, t[12].size);
  // Encoding is a function of the content.
  EXPECT_EQ(encode(full_profile()), b);
}

TEST(WriteProfile, EqualBlocksAreStoredOnceAndPaddedAfter) {
  Profile p;
  p.description = "same";
  p.copyright = "same";
  p.colorants = math::Mat3{0.5, 0.5, 0.2, 0.3, 0.3, 0.4, 0.1, 0.1, 0.9};  // red = green
  p.rgb_trc = std::array<Curve, 3>{Curve::table({0, 0.5f, 1}), Curve::table({0, 0.5f, 1}),
                                   Curve::table({0, 0.5f, 1})};
  const Bytes b = encode(p);
  const std::vector<TagEntry> t = tag_table(b);
  ASSERT_EQ(t.size(), 9u);
  const std::uint32_t start = 132 + 12 * 9;
  // desc = cprt (36 bytes), wtpt, rXYZ = gXYZ, bXYZ, rTRC = gTRC = bTRC.
  EXPECT_EQ(t[0].offset, start);
  EXPECT_EQ(t[1].offset, start);
  EXPECT_EQ(t[1].size, 36u);
  EXPECT_EQ(t[2].offset, start + 36);
  EXPECT_EQ(t[3].offset, start + 56);
  EXPECT_EQ(t[4].offset, start + 56);
  EXPECT_EQ(t[5].offset, start + 76);
  const std::uint32_t trc = start + 96;
  for (int i = 6; i < 9; ++i) {
    EXPECT_EQ(t[i].offset, trc);
    EXPECT_EQ(t[i].size, 18u);  // the recorded size leaves out the padding
  }
  EXPECT_EQ(b.size(), trc + 20u);
  EXPECT_EQ(be32(b, 0), b.size());
  EXPECT_EQ(be16(b, trc + 18), 0);
}

TEST(WriteProfile, LutAbSizeIncludesItsOwnPadding) {
  Profile p;
  p.b2a[0] = lut({curves({Curve::table({0, 1, 0.5f}), Curve(), Curve()})}, 3, 3, LutKind::LutAB);
  const Bytes b = encode(p);
  const TagEntry t = tag_table(b).back();
  EXPECT_EQ(t.sig, "B2A0");
  EXPECT_EQ(t.size, 32u + 20 + 12 + 12);
  EXPECT_EQ(b.size(), t.offset + t.size);
}

// ---------------------------------------------------------------------------
// The profile's image

TEST(WriteImage, ToBytesAndWithEncodedBytes) {
  Profile built = full_profile();
  const SharedBytes a = built.to_bytes();
  const SharedBytes b = built.to_bytes();
  EXPECT_NE(a, b);  // a fresh encoding each time
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(*a, encode(built));
  EXPECT_FALSE(built.bytes);

  // Stale bytes and a filled hash are replaced by the encoding of the fields.
  built.bytes = std::make_shared<const Bytes>(Bytes{1, 2, 3});
  built.hash.fill(42);
  const Profile done = Profile(built).with_encoded_bytes();
  ASSERT_TRUE(done.bytes);
  EXPECT_EQ(*done.bytes, encode(full_profile()));
  EXPECT_FALSE(done.hash.get());
  EXPECT_EQ(done.to_bytes(), done.bytes);
  EXPECT_EQ(done.to_bytes(), done.to_bytes());
  const Profile copy = done;
  EXPECT_EQ(copy.to_bytes(), done.bytes);  // copies share the buffer
}

}  // namespace
}  // namespace marblewick_cms::write
