#include "libs/base/panic.hpp"
#include "libs/psd/compression.hpp"
#include "libs/psd/compression/rle_encode.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace marblewick_psd::compression {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string hex(const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (const std::uint8_t b : bytes) {
    if (!s.empty()) s += ' ';
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Noise with flat stretches, so rows mix runs, pairs and literals.
Bytes plane_bytes(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    out[i] = (x >> 28) < 6 && i > 0 ? out[i - 1] : static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

TEST(PackBits, EncodesRunsAndLiterals) {
  struct Case {
    Bytes row;
    std::string packed;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {text_bytes("A"), "00 41"},
      {text_bytes("AAAB"), "FE 41 00 42"},
      {text_bytes("ABCD"), "03 41 42 43 44"},
      {text_bytes("AB"), "01 41 42"},
      // A pair stays inside a literal; a pair at the start is a run.
      {text_bytes("ABBC"), "03 41 42 42 43"},
      {text_bytes("AABCC"), "FF 41 02 42 43 43"},
      // A literal ends where three equal bytes begin.
      {text_bytes("ABCCCD"), "01 41 42 FE 43 00 44"},
      {Bytes(130, 'A'), "81 41 FF 41"},
      {Bytes(129, 'A'), "81 41 00 41"},
  };
  for (const Case& c : cases) {
    Bytes out{0xEE};  // appends after what is there
    packbits::encode(c.row, out);
    EXPECT_EQ(hex(out), c.packed.empty() ? "EE" : "EE " + c.packed) << hex(c.row);
  }
}

TEST(PackBits, CutsLiteralsAt128Bytes) {
  Bytes row(130);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i);
  Bytes out;
  packbits::encode(row, out);
  ASSERT_EQ(out.size(), 1 + 128 + 1 + 2u);
  EXPECT_EQ(out[0], 0x7F);
  EXPECT_EQ(out[129], 0x01);
  EXPECT_EQ(out[130], 128);
  EXPECT_EQ(out[131], 129);
}

TEST(EncodePlanes, RleLayoutIsCountsThenRows) {
  // Two planes of one 3-byte row each; 2-byte and 4-byte counts.
  const Bytes decoded = text_bytes("AAAABC");
  const PlaneLayout psd{2, 3, 1, 8, false};
  const auto packed = encode_planes(Compression::from_code(1), decoded, psd);
  ASSERT_TRUE(packed) << packed.error().message();
  EXPECT_EQ(hex(*packed), "00 02 00 04 FE 41 02 41 42 43");
  PlaneLayout psb = psd;
  psb.long_counts = true;
  const auto wide = encode_planes(Compression::from_code(1), decoded, psb);
  ASSERT_TRUE(wide);
  EXPECT_EQ(hex(*wide), "00 00 00 02 00 00 00 04 FE 41 02 41 42 43");
}

TEST(EncodePlanes, RoundTripsEveryMethodAndDepth) {
  for (const std::uint16_t depth : {1, 8, 16, 32}) {
    for (const std::uint16_t code : {0, 1, 2, 3}) {
      for (const bool long_counts : {false, true}) {
        const PlaneLayout layout{3, 37, 11, depth, long_counts};
        const Bytes decoded = plane_bytes(*layout.decoded_len(), depth + code);
        const Compression method = Compression::from_code(code);
        const auto stored = encode_planes(method, decoded, layout);
        ASSERT_TRUE(stored) << stored.error().message();
        const auto back = decode_planes(method, *stored, layout);
        ASSERT_TRUE(back) << back.error().message();
        EXPECT_EQ(*back, decoded) << "depth " << depth << " code " << code;
        EXPECT_TRUE(validate_planes(method, *stored, layout));
      }
    }
  }
}

TEST(EncodePlanes, RefusesBadInputWithTheirTexts) {
  const PlaneLayout layout{1, 4, 2, 8, false};
  struct Case {
    Compression method;
    Bytes decoded;
    PlaneLayout layout;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Compression::from_code(1), Bytes(7), layout,
       "invalid data: decoded buffer has 7 bytes, layout requires 8"},
      {Compression::from_code(0), Bytes(9), layout,
       "invalid data: decoded buffer has 9 bytes, layout requires 8"},
      {Compression::from_code(7), Bytes(8), layout, "unsupported: compression method 7"},
      {Compression::from_code(3), Bytes(4), PlaneLayout{1, 2, 2, 4, false},
       "unsupported: prediction for depth 4"},
      {Compression::from_code(0), Bytes{}, PlaneLayout{1u << 31, 1u << 31, 1u << 31, 8, false},
       "limit exceeded: decoded size overflow"},
      {Compression::from_code(0), Bytes{}, PlaneLayout{3, 1u << 16, 1u << 16, 8, false},
       "limit exceeded: decoded channel data exceeds MAX_DECODED_BYTES"},
  };
  for (const Case& c : cases) {
    const auto r = encode_planes(c.method, c.decoded, c.layout);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(EncodePlanes, ZeroRowsPackToNothing) {
  for (const PlaneLayout layout :
       {PlaneLayout{0, 10, 10, 8, false}, PlaneLayout{4, 10, 0, 16, true}}) {
    const auto r = encode_planes(Compression::from_code(1), {}, layout);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
  }
}

TEST(EncodePlanes, RowCountWidthDecidesTheLongestRow) {
  const std::uint64_t width = 70000;
  const Bytes flat(width, 0x55);
  Bytes ramp(width);  // no two neighbours equal: packs to more than its size
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i);
  const Compression rle = Compression::from_code(1);

  const auto flat_psd = encode_planes(rle, flat, PlaneLayout{1, width, 1, 8, false});
  ASSERT_TRUE(flat_psd);
  EXPECT_LT(flat_psd->size(), 1200u);

  const auto ramp_psd = encode_planes(rle, ramp, PlaneLayout{1, width, 1, 8, false});
  ASSERT_FALSE(ramp_psd);
  EXPECT_EQ(ramp_psd.error().limit_id(), error::Limit::RleRowTooLongForPsd);
  EXPECT_EQ(ramp_psd.error().message(), "limit exceeded: RLE row exceeds 65535 bytes (use PSB)");

  const PlaneLayout psb{1, width, 1, 8, true};
  const auto ramp_psb = encode_planes(rle, ramp, psb);
  ASSERT_TRUE(ramp_psb) << ramp_psb.error().message();
  EXPECT_EQ(*decode_planes(rle, *ramp_psb, psb), ramp);
}

TEST(EncodeRle, SameBytesForEveryChunkCount) {
  for (const std::uint64_t rows : {1u, 3u, 37u, 64u}) {
    const std::uint64_t row_len = 29;
    const Bytes input = plane_bytes(rows * row_len, static_cast<std::uint32_t>(rows));
    const auto one = encode_rle(input, rows, row_len, 2, 1);
    ASSERT_TRUE(one);
    for (std::size_t threads = 2; threads <= 33; ++threads) {
      const auto many = encode_rle(input, rows, row_len, 2, threads);
      ASSERT_TRUE(many);
      EXPECT_EQ(*many, *one) << rows << " rows on " << threads << " threads";
    }
  }
}

TEST(EncodeRle, SameBytesOnOneThreadAndThePool) {
  const PlaneLayout layout{4, 301, 97, 8, false};
  const Bytes input = plane_bytes(*layout.decoded_len(), 7);
  Bytes pooled;
  {
    const auto r = encode_planes(Compression::from_code(1), input, layout);
    ASSERT_TRUE(r);
    pooled = *r;
  }
  tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  EXPECT_EQ(rle_threads(), 1u);
  const auto single = encode_planes(Compression::from_code(1), input, layout);
  ASSERT_TRUE(single);
  EXPECT_EQ(*single, pooled);
}

TEST(EncodeRle, CutsRowsIntoEqualChunksInOrder) {
  // 3 rows over 8 chunks: three chunks of one row, five empty ones.
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  const auto r = encode_rle_split(3, 8, [&](std::uint64_t first, std::uint64_t count) {
    {
      std::lock_guard lock(mutex);
      calls.emplace_back(first, count);
    }
    RleChunk chunk;
    for (std::uint64_t k = 0; k < count; ++k) {
      chunk.counts.push_back(static_cast<std::uint8_t>(first + k));
      chunk.data.push_back(static_cast<std::uint8_t>(0xA0 + first + k));
    }
    return error::PsdResult<RleChunk>(std::move(chunk));
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(hex(*r), "00 01 02 A0 A1 A2");
  std::sort(calls.begin(), calls.end());
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
      {0, 1}, {1, 1}, {2, 1}, {3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}};
  EXPECT_EQ(calls, expected);
}

TEST(EncodeRle, FirstFailedChunkOrAWorkerPanicDecides) {
  const auto failing = encode_rle_split(8, 4, [](std::uint64_t first, std::uint64_t) {
    if (first == 2) return error::PsdResult<RleChunk>(std::unexpected(error::PsdError::limit(
                               error::Limit::RleRowTooLarge)));
    if (first == 6) return error::PsdResult<RleChunk>(std::unexpected(error::PsdError::limit(
                               error::Limit::RleRowTooLongForPsd)));
    return error::PsdResult<RleChunk>(RleChunk{});
  });
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().limit_id(), error::Limit::RleRowTooLarge);

  const auto panicked = encode_rle_split(8, 4, [](std::uint64_t first, std::uint64_t) {
    if (first == 4) MW_PANIC("test worker failure");
    return error::PsdResult<RleChunk>(RleChunk{});
  });
  ASSERT_FALSE(panicked);
  EXPECT_EQ(panicked.error().message(), "limit exceeded: an RLE worker panicked");
}

TEST(ZipCompress, WritesTheDefaultZlibStream) {
  const Bytes input = plane_bytes(100000, 3);
  const Bytes stream = zip_compress(input);
  // Level 6 with a 15-bit window: what zlib's own compress2 writes.
  uLongf size = compressBound(static_cast<uLong>(input.size()));
  Bytes reference(size);
  ASSERT_EQ(compress2(reference.data(), &size, input.data(), static_cast<uLong>(input.size()), 6),
            Z_OK);
  reference.resize(size);
  EXPECT_EQ(stream, reference);
  EXPECT_EQ(hex(zip_compress({})), "78 9C 03 00 00 00 00 01");
}

TEST(Predict, StoresDifferencesPerDepth) {
  struct Case {
    PlaneLayout layout;
    Bytes decoded;
    std::string stored;
  };
  const std::vector<Case> cases = {
      // Byte differences modulo 256; the short tail stays.
      {{1, 3, 1, 8, false}, {10, 5, 250, 7, 9}, "0A FB F5 07 09"},
      {{1, 16, 1, 1, false}, {0x80, 0x01}, "80 81"},
      {{1, 2, 1, 16, false}, {0x01, 0x00, 0x00, 0xFF}, "01 00 FF FF"},
      {{1, 2, 1, 32, false}, {0x3F, 0x80, 0, 0, 0x40, 0, 0, 0}, "3F 01 40 80 00 00 00 00"},
  };
  for (const Case& c : cases) {
    Bytes bytes = c.decoded;
    ASSERT_TRUE(predict(bytes, c.layout));
    EXPECT_EQ(hex(bytes), c.stored);
    ASSERT_TRUE(unpredict(bytes, c.layout));
    EXPECT_EQ(bytes, c.decoded);
  }
  Bytes bytes{1, 2};
  const auto r = predict(bytes, PlaneLayout{1, 4, 1, 4, false});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "unsupported: prediction for depth 4");
}

}  // namespace
}  // namespace marblewick_psd::compression
