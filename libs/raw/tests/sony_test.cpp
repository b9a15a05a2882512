#include "libs/raw/sony.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace marblewick_raw::sony {
namespace {

// A 128-bit block from its fields and the 14 deltas (in pixel order).
std::array<std::uint8_t, 16> block(std::uint32_t max, std::uint32_t min, std::uint32_t imax, std::uint32_t imin,
                                   const std::vector<std::uint32_t>& deltas) {
  std::array<std::uint8_t, 16> b{};
  unsigned pos = 0;
  const auto put = [&](std::uint32_t v, unsigned n) {
    for (unsigned k = 0; k < n; ++k, ++pos) {
      if ((v >> k) & 1) b[pos / 8] |= static_cast<std::uint8_t>(1u << (pos % 8));
    }
  };
  put(max, 11);
  put(min, 11);
  put(imax, 4);
  put(imin, 4);
  for (std::uint32_t d : deltas) put(d, 7);
  return b;
}

TEST(RawSony, BlockFieldsAndShift) {
  std::vector<std::uint32_t> d(14);
  for (std::uint32_t i = 0; i < 14; ++i) d[i] = i * 9;
  // max - min = 127: shift 0.
  auto v = decode_block(block(227, 100, 3, 0, d));
  EXPECT_EQ(v[0], 100);
  EXPECT_EQ(v[3], 227);
  EXPECT_EQ(v[1], 100 + 0);
  EXPECT_EQ(v[2], 100 + 9);
  EXPECT_EQ(v[4], 100 + 18);
  // max - min = 128: shift 1.
  v = decode_block(block(228, 100, 3, 0, d));
  EXPECT_EQ(v[2], 100 + 18);
  // A large range caps at 2047.
  v = decode_block(block(2047, 1000, 0, 1, std::vector<std::uint32_t>(14, 127)));
  EXPECT_EQ(v[2], 2047);
  // Max and min at the same index: that pixel takes max and the other 15
  // read deltas; the last one no longer fits (30 + 15 x 7 > 128) and is min.
  v = decode_block(block(500, 400, 5, 5, std::vector<std::uint32_t>(14, 1)));
  EXPECT_EQ(v[5], 500);
  EXPECT_EQ(v[0], 401);
  EXPECT_EQ(v[15], 400);
}

TEST(RawSony, RowsThroughTheCurve) {
  std::vector<std::uint16_t> curve(2048);
  for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<std::uint16_t>(i * 4);
  const auto a = block(227, 100, 0, 1, std::vector<std::uint32_t>(14, 2));
  const auto b = block(300, 200, 1, 0, std::vector<std::uint32_t>(14, 3));
  std::vector<std::uint8_t> row;
  for (int g = 0; g < 124; ++g) {
    row.insert(row.end(), a.begin(), a.end());
    row.insert(row.end(), b.begin(), b.end());
  }
  // A row 4000 wide with 3968 bytes decodes 124 groups; the rest stays 0.
  std::vector<std::span<const std::uint8_t>> rows = {row, {}};
  const auto out = decode_rows(rows, 4000, curve);
  EXPECT_EQ(out[0], 227 * 4);
  EXPECT_EQ(out[1], 200 * 4);
  EXPECT_EQ(out[2], 100 * 4);
  EXPECT_EQ(out[3], 300 * 4);
  EXPECT_EQ(out[4], 102 * 4);
  EXPECT_EQ(out[3967], 203 * 4);
  EXPECT_EQ(out[3968], 0);
  EXPECT_EQ(out[4000], 0);
  // Values past a short curve give 0.
  std::vector<std::uint16_t> short_curve(150, 7);
  std::vector<std::uint16_t> one(32, 9);
  decode_row(std::span(row).first(32), one, short_curve);
  EXPECT_EQ(one[0], 0);    // 227 is past the curve
  EXPECT_EQ(one[2], 7);    // 102
}

}  // namespace
}  // namespace marblewick_raw::sony
