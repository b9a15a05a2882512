#include "libs/raw/nefc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/raw/tests/fixtures/nef_encoder.hpp"
#include "libs/raw/tests/fixtures/tiff_writer.hpp"

namespace marblewick_raw::nefc {
namespace {

std::vector<std::int32_t> scene(std::uint32_t w, std::uint32_t h, std::int32_t top) {
  std::vector<std::int32_t> v(std::size_t{w} * h);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int32_t>((i * 131 + (i / w) * 17) % (top + 1));
  return v;
}

std::vector<std::uint8_t> table_bytes(std::uint8_t v0, std::uint8_t v1, const std::vector<std::uint16_t>& points,
                                      std::size_t size = 0, std::uint16_t split = 0) {
  std::vector<std::uint8_t> b(12 + 2 * points.size(), 0);
  b[0] = v0;
  b[1] = v1;
  for (int i = 0; i < 4; ++i) b[2 + 2 * i + 1] = static_cast<std::uint8_t>(i);  // big-endian predictors 0..3
  b[10] = static_cast<std::uint8_t>(points.size() >> 8);
  b[11] = static_cast<std::uint8_t>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    b[12 + 2 * i] = static_cast<std::uint8_t>(points[i] >> 8);
    b[13 + 2 * i] = static_cast<std::uint8_t>(points[i]);
  }
  if (size > b.size()) b.resize(size, 0);
  if (split != 0) {
    b[562] = static_cast<std::uint8_t>(split >> 8);
    b[563] = static_cast<std::uint8_t>(split);
  }
  return b;
}

TEST(RawNef, RoundTripEveryTree) {
  const std::uint32_t w = 20, h = 7;
  for (std::uint32_t bits : {12u, 14u}) {
    for (bool with_curve : {false, true}) {
      Table t;
      t.predictors = {100, 200, 300, 400};
      std::int32_t top = static_cast<std::int32_t>((1u << bits) - 1);
      if (with_curve) {
        t.curve = std::vector<std::uint16_t>(1000);
        for (std::size_t i = 0; i < 1000; ++i) (*t.curve)[i] = static_cast<std::uint16_t>(i * 3);
        top = 999;
      }
      const auto v = scene(w, h, top);
      const auto data = fixtures::nef_encode(v, w, h, tree(with_curve, bits), t.predictors);
      auto out = decode(data, w, h, bits, t);
      ASSERT_TRUE(out) << bits << " " << with_curve << ": " << out.error().message();
      for (std::size_t i = 0; i < v.size(); ++i) {
        ASSERT_EQ((*out)[i], with_curve ? (*t.curve)[static_cast<std::size_t>(v[i])] : v[i]) << i;
      }
    }
  }
}

TEST(RawNef, LimitsAndTruncation) {
  const std::uint32_t w = 64, h = 64;
  Table t;
  // Values above 4095 are limited and counted: 4096 x 1/1000 + 16 = 20.
  std::vector<std::int32_t> v(std::size_t{w} * h, 100);
  for (int i = 0; i < 20; ++i) v[static_cast<std::size_t>(i) * 64 + 5] = 4100;
  auto ok = decode(fixtures::nef_encode(v, w, h, tree(false, 12), t.predictors), w, h, 12, t);
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ((*ok)[5], 4095);
  v[21 * 64 + 5] = 4100;
  EXPECT_EQ(decode(fixtures::nef_encode(v, w, h, tree(false, 12), t.predictors), w, h, 12, t).error(),
            RawError::malformed("NEF: 21 decoded values out of range"));

  const auto full = fixtures::nef_encode(scene(w, h, 4095), w, h, tree(false, 12), t.predictors);
  auto cut8 = full;
  cut8.resize(full.size() - 8);
  EXPECT_TRUE(decode(cut8, w, h, 12, t));
  // Past the 64-bit allowance the data has ended (the zeros that follow
  // decode as shorter codes, so the failing row depends on the data).
  auto cut = full;
  cut.resize(full.size() - 200);
  auto r = decode(cut, w, h, 12, t);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text().rfind("NEF: compressed data ends in row ", 0), 0u) << r.error().message();
  EXPECT_EQ(decode(std::vector<std::uint8_t>(100), w, h, 12, t).error(),
            RawError::malformed("NEF: 100 bytes of compressed data for 64x64 pixels"));
  EXPECT_EQ(decode(full, 0, h, 12, t).error(), RawError::malformed("NEF image is empty"));
  EXPECT_EQ(decode(full, w, h, 10, t).error(), RawError::unsupported("Nikon compressed NEF with 10-bit samples"));
  // Tree C's symbol 255: its code is 11111110 (the tenth code, length 8).
  Table curve;
  curve.curve = std::vector<std::uint16_t>(4096, 1);
  std::vector<std::uint8_t> bad(2000, 0xFE);
  EXPECT_EQ(decode(bad, w, h, 12, curve).error(), RawError::malformed("NEF: invalid Huffman code in row 0"));
}

TEST(RawNef, LinearizationTables) {
  auto t = parse_table(table_bytes(0x46, 0x30, {}), false, 12);
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->curve);
  EXPECT_EQ(t->predictors, (std::array<std::int32_t, 4>{0, 1, 2, 3}));
  std::vector<std::uint16_t> points(257);
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = static_cast<std::uint16_t>(i * 64);
  t = parse_table(table_bytes(0x44, 0x20, points), false, 14);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->curve->size(), 16385u);
  EXPECT_EQ((*t->curve)[65], 65);
  std::vector<std::uint16_t> p600(600, 1);
  p600[275] = 0;  // the split row at byte 562 reads 0
  EXPECT_EQ(parse_table(table_bytes(0x44, 0x20, p600), false, 14).error(),
            RawError::unsupported("Nikon compressed NEF: 600-point curve for 14-bit data"));
  std::vector<std::uint16_t> p65(65, 1);
  EXPECT_TRUE(parse_table(table_bytes(0x44, 0x40, p65, 564, 0), false, 14));
  EXPECT_EQ(parse_table(table_bytes(0x44, 0x40, p65, 564, 2000), false, 14).error(),
            RawError::unsupported("Nikon \"lossy after split\" compressed NEF (split at row 2000)"));
  EXPECT_EQ(parse_table(table_bytes(0x50, 0x00, {}), false, 12).error(),
            RawError::unsupported("Nikon compressed NEF version 0x50 0x00"));
  EXPECT_EQ(parse_table(table_bytes(0x44, 0x10, {7}), false, 12).error(),
            RawError::malformed("NEF linearization curve of 1 points"));
  EXPECT_EQ(parse_table(std::vector<std::uint8_t>(5, 0x46), false, 12).error(),
            RawError::malformed("NEF linearization table too short (5 bytes)"));
}

TEST(RawNef, PackedRows) {
  // 12-bit rows of width 4001: 6002 bytes, or 6016 when padded to 16.
  const std::uint32_t w = 4001, h = 2;
  std::vector<std::uint16_t> v(std::size_t{w} * h);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint16_t>((i * 7) % 4096);
  for (std::uint64_t stride : {6002u, 6016u}) {
    std::vector<std::uint8_t> bytes(stride * h, 0);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint64_t bit = std::uint64_t{x} * 12;
        for (int k = 0; k < 12; ++k) {
          if ((v[y * w + x] >> k) & 1) bytes[y * stride + (bit + k) / 8] |= static_cast<std::uint8_t>(1u << ((bit + k) % 8));
        }
      }
    }
    auto out = unpack_little_rows(bytes, w, h, 12);
    ASSERT_TRUE(out) << stride;
    EXPECT_EQ(*out, v);
    bytes.push_back(0);
    EXPECT_EQ(unpack_little_rows(bytes, w, h, 12).error(), RawError::malformed("packed NEF row layout is invalid or truncated"));
  }
  fixtures::TiffWriter big(false);
  const auto ifd = big.add_ifd();
  big.ints(ifd, 256, 3, {4});
  big.ints(ifd, 257, 3, {1});
  big.ints(ifd, 258, 3, {12});
  big.block_offsets(ifd, 273, {big.add_block(std::vector<std::uint8_t>(6, 0))}, 279);
  const auto bytes = big.bytes();
  const tiff::Tiff t = *tiff::Tiff::from_header(bytes);
  EXPECT_EQ(read_packed(t, t.ifd_at(t.first_ifd)->entries, 12, Limits{1 << 20, 1 << 20, 100, 100}).error(),
            RawError::unsupported("packed NEF byte order, bit depth or sample layout"));
}

}  // namespace
}  // namespace marblewick_raw::nefc
