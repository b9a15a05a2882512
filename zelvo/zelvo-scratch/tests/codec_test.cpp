#include "zelvo/zelvo-scratch/src/codec.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <lz4.h>

#include "zelvo/zelvo-scratch/src/buffer.hpp"
#include "zelvo/zelvo-scratch/src/lz4.hpp"

namespace zelvo_scratch {
namespace {

std::vector<std::byte> bytes_of(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

std::vector<std::byte> bytes_of(std::string_view text) {
  const auto* p = reinterpret_cast<const std::byte*>(text.data());
  return {p, p + text.size()};
}

std::vector<std::byte> random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::byte> out(n);
  for (auto& b : out) b = static_cast<std::byte>(rng());
  return out;
}

std::vector<std::byte> solid_pixels(std::size_t count, std::initializer_list<int> pixel) {
  std::vector<std::byte> out;
  for (std::size_t i = 0; i < count; ++i)
    for (int v : pixel) out.push_back(static_cast<std::byte>(v));
  return out;
}

std::string text_of(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// ---- The LZ4 block decoder ----

TEST(Lz4Test, DecodesHandWrittenBlocks) {
  struct Case {
    const char* name;
    std::vector<std::byte> block;
    std::size_t room;
    std::string expected;
  };
  const Case cases[] = {
      {"only the last literals, none", bytes_of({0x00}), 0, ""},
      {"literals then a run from offset 1", bytes_of({0x10, 'a', 0x01, 0x00, 0x00}), 5, "aaaaa"},
      {"overlapping match repeats the pattern",
       bytes_of({0x22, 'a', 'b', 0x02, 0x00, 0x10, 'c'}), 9, "abababab" "c"},
      {"room to spare: the count says how much came out", bytes_of({0x30, 'x', 'y', 'z'}), 8, "xyz"},
  };
  for (const Case& c : cases) {
    std::vector<std::byte> out(c.room);
    const auto produced = lz4::decode_block(c.block, out);
    ASSERT_TRUE(produced.has_value()) << c.name;
    EXPECT_EQ(text_of(std::span(out).first(*produced)), c.expected) << c.name;
  }
}

TEST(Lz4Test, RefusesEveryBrokenBound) {
  struct Case {
    const char* name;
    std::vector<std::byte> block;
    std::size_t room;
  };
  const Case cases[] = {
      {"empty input", {}, 16},
      {"match offset 0", bytes_of({0x10, 'a', 0x00, 0x00, 0x00}), 16},
      {"match before the start", bytes_of({0x10, 'a', 0x02, 0x00, 0x00}), 16},
      {"literals past the end of the input", bytes_of({0x50, 'a', 'b'}), 16},
      {"literals past the end of the output", bytes_of({0x30, 'a', 'b', 'c'}), 2},
      {"match past the end of the output", bytes_of({0x10, 'a', 0x01, 0x00, 0x00}), 4},
      {"offset cut short", bytes_of({0x10, 'a', 0x01}), 16},
      {"input ends after a match", bytes_of({0x10, 'a', 0x01, 0x00}), 16},
      {"literal length extension missing", bytes_of({0xF0}), 64},
      {"literal length extension unfinished", bytes_of({0xF0, 0xFF}), 1024},
      {"match length extension missing", bytes_of({0x1F, 'a', 0x01, 0x00}), 64},
  };
  for (const Case& c : cases) {
    std::vector<std::byte> out(c.room);
    EXPECT_FALSE(lz4::decode_block(c.block, out).has_value()) << c.name;
  }
}

TEST(Lz4Test, RoundTripsLiblz4Blocks) {
  std::vector<std::vector<std::byte>> inputs = {
      {},
      bytes_of("a"),
      bytes_of("abcabcabcabcabcabcabcabcabcabcabc"),
      random_bytes(70'000, 1),                // literal lengths far above 15 and 255
      std::vector<std::byte>(300'000, std::byte{7}),  // match lengths far above 255
  };
  std::vector<std::byte> mixed = random_bytes(65'536 * 4, 2);
  for (std::size_t i = 0; i < mixed.size(); i += 3) mixed[i] = std::byte{0};
  inputs.push_back(std::move(mixed));
  std::vector<std::byte> far_match = random_bytes(200'000, 3);
  std::memcpy(far_match.data() + 150'000, far_match.data() + 150'000 - 65'535, 5'000);
  inputs.push_back(std::move(far_match));  // the largest offset the format has

  for (int acceleration : {1, 50}) {
    for (const auto& input : inputs) {
      std::vector<char> block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(input.size()))));
      const int n = LZ4_compress_fast(reinterpret_cast<const char*>(input.data()), block.data(),
                                      static_cast<int>(input.size()), static_cast<int>(block.size()),
                                      acceleration);
      ASSERT_GT(n, 0);
      const auto* begin = reinterpret_cast<const std::byte*>(block.data());
      std::vector<std::byte> out(input.size());
      const auto produced = lz4::decode_block(std::span(begin, static_cast<std::size_t>(n)), out);
      ASSERT_TRUE(produced.has_value()) << input.size();
      EXPECT_EQ(*produced, input.size());
      EXPECT_EQ(out, input) << input.size();
      // One byte too little room is refused rather than cut short.
      if (!input.empty()) {
        std::vector<std::byte> tight(input.size() - 1);
        EXPECT_FALSE(lz4::decode_block(std::span(begin, static_cast<std::size_t>(n)), tight));
      }
    }
  }
}

TEST(Lz4Test, CompressShorterOnlyWhenItIs) {
  EXPECT_FALSE(lz4::compress_shorter({}).has_value());
  EXPECT_FALSE(lz4::compress_shorter(random_bytes(4096, 4)).has_value());
  const std::vector<std::byte> runs(4096, std::byte{9});
  const auto block = lz4::compress_shorter(runs);
  ASSERT_TRUE(block.has_value());
  EXPECT_LT(block->size(), runs.size());
  std::vector<std::byte> out(runs.size());
  EXPECT_EQ(lz4::decode_block(*block, out).value(), runs.size());
  EXPECT_EQ(out, runs);
}

// ---- Encoding ----

TEST(CodecTest, CrcIsTheCommonCrc32) {
  EXPECT_EQ(encode(bytes_of("123456789"), 1).crc32, 0xCBF43926u);
}

TEST(CodecTest, EncodingChoice) {
  struct Case {
    const char* name;
    std::vector<std::byte> bytes;
    std::size_t element_size;
    std::uint8_t codec;
  };
  std::vector<std::byte> last_differs = solid_pixels(65'536, {1, 2, 3, 4});
  last_differs.back() = std::byte{5};
  const Case cases[] = {
      {"uniform tile", solid_pixels(65'536, {10, 20, 30, 255}), 4, kCodecSolid},
      {"one pixel", bytes_of({1, 2, 3}), 3, kCodecSolid},
      {"last pixel differs", last_differs, 4, kCodecLz4},
      {"not a whole number of pixels", std::vector<std::byte>(4098, std::byte{1}), 4, kCodecLz4},
      {"no element size", std::vector<std::byte>(4096, std::byte{1}), 0, kCodecLz4},
      {"LZ4 not shorter", random_bytes(4096, 5), 4, kCodecRaw},
      {"empty", {}, 4, kCodecRaw},
  };
  for (const Case& c : cases) {
    const Encoded e = encode(c.bytes, c.element_size);
    EXPECT_EQ(e.codec, c.codec) << c.name;
    if (c.codec == kCodecSolid) {
      EXPECT_EQ(e.payload, std::vector<std::byte>(c.bytes.begin(), c.bytes.begin() + c.element_size));
    }
    if (c.codec == kCodecRaw) {
      EXPECT_EQ(e.payload, c.bytes) << c.name;
    }
    if (c.codec == kCodecLz4) {
      EXPECT_LT(e.payload.size(), c.bytes.size()) << c.name;
    }
    const auto back = decode(e.codec, e.payload, c.bytes.size(), c.element_size, e.crc32);
    ASSERT_TRUE(back.has_value()) << c.name << ": " << back.error().message();
    EXPECT_EQ(*back, c.bytes) << c.name;
  }
}

TEST(CodecTest, UniformTileIsOnePixel) {
  const auto tile = solid_pixels(65'536, {1, 2, 3, 4});
  const Encoded e = encode(tile, 4);
  EXPECT_EQ(e.codec, kCodecSolid);
  EXPECT_EQ(e.payload, bytes_of({1, 2, 3, 4}));
}

// ---- Decoding refusals ----

TEST(CodecTest, DecodeRefusals) {
  const auto tile = solid_pixels(16, {1, 2, 3, 4});
  const std::uint32_t crc = encode(tile, 4).crc32;
  const auto lz4_tile = lz4::compress_shorter(tile).value();
  struct Case {
    const char* name;
    std::uint8_t codec;
    std::vector<std::byte> payload;
    std::uint64_t length;
    std::size_t element_size;
    std::uint32_t crc;
    std::string reason;
  };
  const Case cases[] = {
      {"raw, short payload", kCodecRaw, std::vector<std::byte>(63), 64, 4, crc, "raw length"},
      {"raw, long payload", kCodecRaw, std::vector<std::byte>(65), 64, 4, crc, "raw length"},
      {"raw, wrong checksum", kCodecRaw, tile, 64, 4, crc ^ 1, "pixel checksum"},
      {"LZ4, offset 0", kCodecLz4, bytes_of({0x10, 1, 0x00, 0x00, 0x00}), 64, 4, crc, "LZ4 data"},
      {"LZ4, more than the block", kCodecLz4, lz4_tile, 63, 4, crc, "LZ4 data"},
      {"LZ4, less than the block", kCodecLz4, lz4_tile, 65, 4, crc, "decoded length"},
      {"LZ4, wrong checksum", kCodecLz4, lz4_tile, 64, 4, crc + 1, "pixel checksum"},
      {"solid, no element size", kCodecSolid, bytes_of({1, 2, 3, 4}), 64, 0, crc, "solid pixel length"},
      {"solid, payload not one pixel", kCodecSolid, bytes_of({1, 2, 3}), 64, 4, crc, "solid pixel length"},
      {"solid, not whole pixels", kCodecSolid, bytes_of({1, 2, 3, 4}), 62, 4, crc, "solid pixel length"},
      {"solid, wrong checksum", kCodecSolid, bytes_of({1, 2, 3, 5}), 64, 4, crc, "pixel checksum"},
      {"codec 3", 3, tile, 64, 4, crc, "unknown codec"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode(c.codec, c.payload, c.length, c.element_size, c.crc);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), Error::damaged(c.reason)) << c.name << ": " << decoded.error().message();
  }
  ASSERT_TRUE(decode(kCodecLz4, lz4_tile, 64, 4, crc).has_value());
}

TEST(CodecTest, UnallocatableBufferIsOutOfMemory) {
  const AllocationLimit limit(64);
  const auto pixel = bytes_of({1, 2, 3, 4});
  const auto at_limit = solid_pixels(16, {1, 2, 3, 4});
  EXPECT_TRUE(decode(kCodecSolid, pixel, 64, 4, encode(at_limit, 4).crc32).has_value());

  for (const std::uint64_t length : {std::uint64_t{68}, std::uint64_t{1} << 62}) {
    const auto decoded = decode(kCodecSolid, pixel, length, 4, 0);
    ASSERT_FALSE(decoded.has_value()) << length;
    EXPECT_EQ(decoded.error(), Error::out_of_memory(length));
  }
  EXPECT_EQ(decode(kCodecSolid, pixel, std::uint64_t{1} << 62, 4, 0).error().message(),
            "Cannot page in 4611686018427387904 bytes. Free memory or choose another scratch disk.");
}

}  // namespace
}  // namespace zelvo_scratch
