#include "libs/format/store/compress.hpp"
#include "libs/format/store/objects.hpp"
#include "libs/format/tests/run_tool.hpp"
#include "libs/testing/files/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace marblewick_format::store {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_raster::SharedTile;
using marblewick_raster::Tile;

constexpr PixelFormat kRgba8{ColorMode::Rgb, SampleType::U8, true};

SharedBytes shared(Bytes bytes) { return std::make_shared<const Bytes>(std::move(bytes)); }

// A tile whose bytes are not one repeated pixel.
SharedTile patterned_tile(const PixelFormat& format, std::uint8_t seed) {
  Tile tile = Tile::filled(format, Bytes(format.pixel_bytes(), 0));
  {
    auto lease = tile.bytes_mut();
    auto bytes = marblewick_raster::as_u8(lease.bytes());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) ^ (i >> 9));
    }
  }
  return SharedTile(std::move(tile));
}

TEST(StoreObjects, HashTextsAndEntryNames) {
  // b3sum of the empty input and of "abc".
  EXPECT_EQ(hash_bytes({}), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  const Bytes abc{'a', 'b', 'c'};
  EXPECT_EQ(hash_bytes(abc), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
  const std::string h(64, 'a');
  EXPECT_EQ(tile_entry_name(h), "tiles/" + h + ".zst");
  EXPECT_EQ(blob_entry_name(h), "blobs/" + h + ".zst");

  EXPECT_TRUE(is_hash_text(hash_bytes(abc)));
  for (const std::string bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                                std::string(63, 'a') + "g", std::string()}) {
    EXPECT_FALSE(is_hash_text(bad)) << bad;
  }
}

TEST(StoreObjects, TileBytesAreTheWholeBlock) {
  const auto tile = patterned_tile(kRgba8, 3);
  const Bytes raw = tile_le(*tile);
  EXPECT_EQ(raw.size(), 262144u);
  EXPECT_EQ(raw[0], 3u);
  EXPECT_EQ(raw[1], 34u);
  const Object object(Object::Tile{tile, SampleType::U8});
  EXPECT_TRUE(object.is_tile());
  EXPECT_EQ(*object.raw(), raw);

  const PixelFormat cmykf{ColorMode::Cmyk, SampleType::F32, true};
  EXPECT_EQ(tile_le(*patterned_tile(cmykf, 0)).size(), 1310720u);
}

TEST(StoreObjects, FramesRoundTripWithChecksumAndNoContentSize) {
  for (const Bytes& raw : {Bytes{}, Bytes{1, 2, 3}, Bytes(300000, 7)}) {
    const Bytes frame = compress_frame(raw);
    ASSERT_GE(frame.size(), 6u);
    // Magic number, then the frame header descriptor: checksum flag (bit 2)
    // set, content size flag (bits 6-7) and single segment (bit 5) clear.
    EXPECT_EQ(frame[0], 0x28);
    EXPECT_EQ(frame[3], 0xfd);
    EXPECT_EQ(frame[4] & 0x04, 0x04);
    EXPECT_EQ(frame[4] & 0xe0, 0x00);
    const auto back = decompress_bounded(frame, raw.size(), DecodeBound::Exact, raw.size(), "x");
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, raw);
  }
}

TEST(StoreObjects, BoundedDecodingErrors) {
  const Bytes raw(1000, 9);
  const Bytes frame = compress_frame(raw);
  Bytes damaged = frame;
  damaged[damaged.size() - 1] ^= 0xff;  // the checksum
  Bytes truncated(frame.begin(), frame.end() - 6);

  struct Case {
    const char* what;
    Bytes input;
    std::uint64_t max;
    DecodeBound bound;
    std::uint64_t expected;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"one byte more than expected", frame, 999, DecodeBound::Exact, 999,
       "corrupt .mwick bundle: tiles/t.zst: expected 999 bytes, got 1000"},
      {"fewer than expected", frame, 1001, DecodeBound::Exact, 1001,
       "corrupt .mwick bundle: tiles/t.zst: expected 1001 bytes, got 1000"},
      {"over the bound", frame, 999, DecodeBound::AtMost, 0,
       "limit exceeded: tiles/t.zst exceeds 999 bytes"},
      {"not a frame", Bytes{'h', 'e', 'l', 'l', 'o'}, 10, DecodeBound::AtMost, 0, ""},
      {"empty", Bytes{}, 10, DecodeBound::AtMost, 0, ""},
      {"bad checksum", damaged, 1000, DecodeBound::AtMost, 0, ""},
      {"truncated", truncated, 1000, DecodeBound::AtMost, 0, ""},
  };
  for (const Case& c : cases) {
    const auto out = decompress_bounded(c.input, c.max, c.bound, c.expected, "tiles/t.zst");
    ASSERT_FALSE(out) << c.what;
    if (c.message.empty()) {
      EXPECT_EQ(out.error().kind(), FormatError::Corrupt) << c.what;
      EXPECT_TRUE(out.error().message().starts_with("corrupt .mwick bundle: tiles/t.zst: zstd: "))
          << c.what << ": " << out.error().message();
    } else {
      EXPECT_EQ(out.error().message(), c.message) << c.what;
    }
  }
  EXPECT_EQ(decompress_bounded(frame, 1000, DecodeBound::AtMost, 0, "b").value(), raw);
}

TEST(StoreObjects, ParallelCompressionGivesEveryItemItsFrame) {
  std::vector<std::pair<std::string, Object>> items;
  for (std::uint8_t i = 0; i < 40; ++i) {
    items.emplace_back(tile_entry_name(std::string(63, 'a') + char('a' + i % 6)) + std::to_string(i),
                       Object(Object::Tile{patterned_tile(kRgba8, i), SampleType::U8}));
  }
  items.emplace_back("blobs/x", Object(Object::Blob{shared(Bytes{})}));
  const auto frames = par_compress(items);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), items.size());
  for (const auto& [name, object] : items) {
    const SharedBytes raw = object.raw();
    const auto back = decompress_bounded(*frames->at(name), raw->size(), DecodeBound::Exact,
                                         raw->size(), name);
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(*back, *raw) << name;
  }
  EXPECT_TRUE(par_compress({}).value().empty());
}

TEST(StoreObjects, TheZstdToolDecodesEveryFrameToItsName) {
  const auto zstd = testing::find_program("zstd");
  const auto b3sum = testing::find_program("b3sum");
  if (!zstd || !b3sum) GTEST_SKIP() << "zstd or b3sum is not installed";
  marblewick_testing::TempFolder tmp;
  const std::vector<Object> objects = {
      Object(Object::Tile{patterned_tile(kRgba8, 1), SampleType::U8}),
      Object(Object::Blob{shared(Bytes{'i', 'c', 'c'})}),
      Object(Object::Blob{shared(Bytes{})}),
  };
  for (const Object& object : objects) {
    const std::string hash = hash_bytes(*object.raw());
    const auto frame = tmp.path() / (hash + ".zst");
    const Bytes bytes = object.compressed();
    std::ofstream(frame, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto plain = tmp.path() / hash;
    const auto decoded = testing::run_tool(*zstd, {"-q", "-d", frame.string(), "-o", plain.string()});
    ASSERT_EQ(decoded.exit_code, 0) << decoded.output;
    const auto sum = testing::run_tool(*b3sum, {"--no-names", plain.string()});
    ASSERT_EQ(sum.exit_code, 0) << sum.output;
    EXPECT_EQ(sum.output.substr(0, 64), hash);
  }
}

}  // namespace
}  // namespace marblewick_format::store
