#include "libs/psd/compression.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "libs/psd/filter_effects.hpp"
#include "libs/psd/image_data.hpp"

namespace marblewick_psd::compression {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes zlib_of(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
  out.resize(size);
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The decoded bytes in hex, or the error's text.
std::string text_of(const error::PsdResult<Bytes>& r) {
  if (!r) return r.error().message();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (const std::uint8_t b : *r) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

TEST(PlaneLayout, LengthsByDepth) {
  EXPECT_EQ((PlaneLayout{1, 9, 2, 1, false}).row_len(), 2u);
  EXPECT_EQ(*(PlaneLayout{1, 9, 2, 1, false}).decoded_len(), 4u);
  EXPECT_EQ(*(PlaneLayout{3, 10, 2, 16, false}).decoded_len(), 120u);
  EXPECT_EQ(*(PlaneLayout{2, 10, 2, 4, false}).decoded_len(), 40u);
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ((PlaneLayout{1, max, 1, 32, false}).row_len(), max);
  EXPECT_EQ((PlaneLayout{1, max, 1, 32, false}).decoded_len().error().message(),
            "limit exceeded: decoded size overflow");
  EXPECT_EQ((PlaneLayout{2, 1u << 31, 1u << 31, 8, false}).decoded_len().error().message(),
            "limit exceeded: decoded channel data exceeds MAX_DECODED_BYTES");
  EXPECT_TRUE((PlaneLayout{2, 1u << 31, 1u << 31, 8, false}).decoded_len(max));
  EXPECT_EQ(*(PlaneLayout{1, 1u << 31, 4, 8, false}).decoded_len(), MAX_DECODED_BYTES);
  EXPECT_EQ((PlaneLayout{1, 100, 10, 8, false}).decoded_len(999).error().limit_id(),
            error::Limit::DecodedBytes);
}

TEST(DecodePlanes, RawAndRleCases) {
  const PlaneLayout one_row{1, 4, 1, 8, false};
  const PlaneLayout two_rows{1, 3, 2, 8, false};
  struct Case {
    const char* what;
    Compression method;
    Bytes stored;
    PlaneLayout layout;
    std::string result;
  };
  const auto rle = Compression::from_code(1);
  const std::vector<Case> cases = {
      {"raw, longer", Compression::from_code(0), {1, 2, 3, 4, 5}, one_row, "01020304"},
      {"raw, one short",
       Compression::from_code(0),
       {1, 2, 3},
       one_row,
       "unexpected end of data at offset 3 (needed 1 more bytes)"},
      {"rle run and literal", rle, {0, 4, 0xFE, 0x41, 0x00, 0x42}, one_row, "41414142"},
      {"rle no-op header", rle, {0, 5, 0x80, 0xFD, 0x07, 0x80, 0x80}, one_row, "07070707"},
      {"rle row count longer than needed",
       rle,
       {0, 4, 0, 2, 0xFE, 9, 0xAA, 0xBB, 0xFE, 8},
       two_rows,
       "090909080808"},
      {"rle 4-byte counts", rle, {0, 0, 0, 2, 0xFD, 5}, {1, 4, 1, 8, true}, "05050505"},
      {"rle table missing",
       rle,
       {0},
       two_rows,
       "unexpected end of data at offset 0 (needed 3 more bytes)"},
      {"rle data too short",
       rle,
       Bytes{0, 10, 0, 10} + Bytes(10),
       {1, 1000, 2, 8, false},
       "decompression failed: RLE data too short for declared size"},
      {"rle row cut",
       rle,
       {0, 2, 0, 9, 0xFE, 1, 0xFE},
       two_rows,
       "unexpected end of data at offset 6 (needed 8 more bytes)"},
      {"run truncated", rle, {0, 1, 0xFE}, one_row, "decompression failed: PackBits run truncated"},
      {"run overflows",
       rle,
       {0, 2, 0xFB, 1},
       one_row,
       "decompression failed: PackBits run overflows row"},
      {"literal truncated",
       rle,
       {0, 3, 3, 1, 2},
       one_row,
       "decompression failed: PackBits literal truncated"},
      {"literal overflows",
       rle,
       {0, 6, 4, 1, 2, 3, 4, 5},
       one_row,
       "decompression failed: PackBits literal overflows row"},
      {"row ended early",
       rle,
       {0, 2, 0, 9, 7},
       one_row,
       "decompression failed: PackBits row ended early"},
      {"unknown method",
       Compression::from_code(9),
       {},
       one_row,
       "unsupported: compression method 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text_of(decode_planes(c.method, c.stored, c.layout)), c.result);
  }
}

TEST(DecodePlanes, ZipWithinItsAllowance) {
  const Bytes raw(1000, 7);
  const PlaneLayout layout{1, 100, 9, 8, false};  // 900 bytes
  const auto zip = Compression::from_code(2);
  const auto first = decode_planes(zip, zlib_of(raw), layout);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(*first, Bytes(900, 7));
  EXPECT_EQ(decode_planes(zip, zlib_of(Bytes(899, 7)), layout).error().message(),
            "decompression failed: zlib stream produced 899 of 900 bytes");
  EXPECT_EQ(decode_planes(zip, zlib_of(Bytes(900 + (1u << 20) + 1, 0)), layout).error().message(),
            "limit exceeded: zlib output exceeds the declared size and padding allowance");
  EXPECT_TRUE(decode_planes(zip, zlib_of(Bytes(900 + (1u << 20), 0)), layout));
  Bytes cut = zlib_of(raw);
  cut.resize(cut.size() / 2);
  EXPECT_EQ(decode_planes(zip, cut, layout).error().message(),
            "decompression failed: incomplete zlib stream");
  EXPECT_EQ(decode_planes(zip, Bytes{0x78, 0x9C, 0xFF, 0xFF}, layout).error().message(),
            "decompression failed: deflate decompression error: invalid block type");
}

TEST(DecodePlanes, UndoesRowPrediction) {
  const auto predicted = Compression::from_code(3);
  EXPECT_EQ(*decode_planes(predicted, zlib_of({0x01, 0x00, 0xFF, 0xFF}), {1, 2, 1, 16, false}),
            (Bytes{0x01, 0x00, 0x00, 0xFF}));
  EXPECT_EQ(*decode_planes(predicted, zlib_of({0x3F, 0x01, 0x40, 0x80, 0, 0, 0, 0}),
                           {1, 2, 1, 32, false}),
            (Bytes{0x3F, 0x80, 0, 0, 0x40, 0, 0, 0}));
  EXPECT_EQ(*decode_planes(predicted, zlib_of({5, 1, 0xFF, 9, 1}), {1, 3, 1, 8, false}),
            (Bytes{5, 6, 5}));
  Bytes four{1, 2};
  EXPECT_EQ(unpredict(four, {1, 4, 1, 4, false}).error().message(),
            "unsupported: prediction for depth 4");
}

TEST(ValidatePlanes, ChecksLengthsWithoutDecoding) {
  const PlaneLayout two_rows{1, 3, 2, 8, false};
  const auto rle = Compression::from_code(1);
  EXPECT_TRUE(validate_planes(rle, Bytes{0, 1, 0, 2, 9, 9, 9}, two_rows));
  EXPECT_EQ(validate_planes(rle, Bytes{0, 1, 0, 3, 9, 9, 9}, two_rows).error().message(),
            "unexpected end of data at offset 7 (needed 1 more bytes)");
  EXPECT_EQ(validate_planes(Compression::from_code(0), Bytes(5), two_rows).error().message(),
            "unexpected end of data at offset 5 (needed 1 more bytes)");
  EXPECT_TRUE(validate_planes(Compression::from_code(2), zlib_of(Bytes(6)), two_rows));
  EXPECT_EQ(
      validate_planes(Compression::from_code(2), zlib_of(Bytes(5)), two_rows).error().message(),
      "decompression failed: zlib stream produced 5 of 6 bytes");
  EXPECT_TRUE(validate_planes(Compression::from_code(7), Bytes{}, two_rows));
}

TEST(ImageData, ReadsTheMergedSection) {
  header::Header h;
  h.channels = 2;
  h.width = 2;
  h.height = 1;
  h.depth = 8;
  const Bytes raw{0, 0, 1, 2, 3, 4};
  io::Reader r(raw);
  const auto data = image_data::ImageData::read(r, h);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->compression, Compression::from_code(0));
  EXPECT_EQ(data->data, (Bytes{1, 2, 3, 4}));
  EXPECT_TRUE(r.at_end());

  const Bytes unknown{0, 7, 0xAA};
  io::Reader ru(unknown);
  EXPECT_EQ(image_data::ImageData::read(ru, h)->compression, (Compression{Compression::Other, 7}));

  h.large = true;  // 4-byte row counts
  const Bytes psb_rle{0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 1, 5, 6, 1, 7, 8};
  io::Reader rp(psb_rle);
  EXPECT_TRUE(image_data::ImageData::read(rp, h));

  const Bytes short_raw{0, 0, 1, 2, 3};
  io::Reader rs(short_raw);
  h.large = false;
  EXPECT_EQ(image_data::ImageData::read(rs, h).error().message(),
            "unexpected end of data at offset 3 (needed 1 more bytes)");
  EXPECT_EQ(rs.pos(), 0u);
  const Bytes one{0};
  io::Reader ro(one);
  EXPECT_EQ(image_data::ImageData::read(ro, h).error().message(),
            "unexpected end of data at offset 0 (needed 1 more bytes)");
}

TEST(EffectsPlane, DecodesWithFourByteRowCounts) {
  const filter_effects::EffectsPlane plane{Compression::from_code(1),
                                           {0, 0, 0, 2, 0, 0, 0, 2, 0xFF, 3, 0xFF, 4}};
  EXPECT_EQ(*plane.decode(2, 2, 8), (Bytes{3, 3, 4, 4}));
  EXPECT_EQ(plane.decode(2, 2, 8, 3).error().limit_id(), error::Limit::DecodedBytes);
  // 64 x 200 bytes could hold 10000: the decoder is asked, and finds the
  // row counts missing.
  const filter_effects::EffectsPlane rle{Compression::from_code(1), Bytes(200)};
  EXPECT_EQ(rle.decode(100, 100, 8).error().message(),
            "unexpected end of data at offset 0 (needed 200 more bytes)");
}

}  // namespace
}  // namespace marblewick_psd::compression
