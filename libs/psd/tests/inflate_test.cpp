#include "libs/psd/compression.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace marblewick_psd::compression {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A zlib stream of `raw` that asks for a preset dictionary.
Bytes with_dictionary(const Bytes& raw) {
  z_stream zs{};
  EXPECT_EQ(deflateInit(&zs, 6), Z_OK);
  const Bytes dict(32, 'd');
  EXPECT_EQ(deflateSetDictionary(&zs, dict.data(), static_cast<uInt>(dict.size())), Z_OK);
  Bytes out(deflateBound(&zs, raw.size()));
  zs.next_in = const_cast<Bytef*>(raw.data());
  zs.avail_in = static_cast<uInt>(raw.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST(InflateChecked, HostileStreamsFailWithTheirTexts) {
  const Bytes good = zip_compress(Bytes(64, 3));
  struct Case {
    const char* what;
    Bytes stream;
    std::uint64_t declared;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 64, "decompression failed: incomplete zlib stream"},
      {"header only", {0x78, 0x9C}, 64, "decompression failed: incomplete zlib stream"},
      {"not zlib", {0x1F, 0x8B, 0x08, 0x00}, 64,
       "decompression failed: deflate decompression error: incorrect header check"},
      {"preset dictionary", with_dictionary(Bytes(64, 3)), 64,
       "decompression failed: deflate decompression error: requires a dictionary"},
      // A few bytes that claim 4 GiB reserve only what they could hold.
      {"small stream, large claim", good, std::uint64_t{4} << 30,
       "decompression failed: zlib stream produced 64 of 4294967296 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool keep : {true, false}) {
      const auto r = inflate_checked(c.stream, c.declared, keep);
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message(), c.message);
    }
  }
}

TEST(InflateChecked, KeepsTheDeclaredBytesOnlyWhenAsked) {
  Bytes raw(300);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7);
  Bytes stream = zip_compress(raw);
  stream.push_back(0xAB);  // bytes after the stream's end are not read
  const auto kept = inflate_checked(stream, 200, true);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, Bytes(raw.begin(), raw.begin() + 200));
  const auto checked = inflate_checked(stream, 300, false);
  ASSERT_TRUE(checked);
  EXPECT_TRUE(checked->empty());
}

TEST(DecodePlanes, SmallBudgetRefusesBeforeDecoding) {
  const PlaneLayout layout{2, 64, 64, 16, false};  // 16384 bytes
  for (const std::uint16_t code : {0, 1, 2, 3}) {
    const auto r = decode_planes(Compression::from_code(code), {}, layout, 16383);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(),
              "limit exceeded: decoded channel data exceeds MAX_DECODED_BYTES");
  }
}

}  // namespace
}  // namespace marblewick_psd::compression
