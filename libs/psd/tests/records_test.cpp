#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "libs/psd/compression.hpp"
#include "libs/psd/descriptor.hpp"
#include "libs/psd/filter_effects.hpp"
#include "libs/psd/layer.hpp"
#include "libs/psd/resources.hpp"

namespace marblewick_psd {
namespace {

using Bytes = std::vector<std::uint8_t>;
using compression::Compression;
using descriptor::UnicodeString;
using error::Limit;

TEST(UnicodeString, DropsTrailingNulsAndReplacesUnpairedSurrogates) {
  EXPECT_EQ((UnicodeString{{0x0041, 0x0000, 0x0000}}).to_string_lossy(), "A");
  EXPECT_EQ((UnicodeString{{0, 0, 0}}).to_string_lossy(), "");
  EXPECT_EQ((UnicodeString{{}}).to_string_lossy(), "");
  EXPECT_EQ((UnicodeString{{0, 0x42, 0}}).to_string_lossy(), std::string("\0B", 2));
  EXPECT_EQ((UnicodeString{{0xD800, 0x43, 0}}).to_string_lossy(),
            "\xEF\xBF\xBD"
            "C");
}

TEST(UnicodeString, NewNulEndsWithOneNul) {
  EXPECT_EQ(UnicodeString::new_nul("").units, (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(UnicodeString::new_nul("A\xF0\x9F\x98\x80").units,
            (std::vector<std::uint16_t>{0x41, 0xD83D, 0xDE00, 0}));
  // Names are not cut at the 1024 units of the swatch and contour writers.
  EXPECT_EQ(UnicodeString::new_nul(std::string(3000, 'x')).units.size(), 3001u);
}

TEST(UnicodeString, RoundTripsThroughItsStoredForm) {
  const UnicodeString s = UnicodeString::new_nul("Ebene 1");
  Bytes out;
  s.write(out);
  ASSERT_EQ(out.size(), 4u + 2 * 8);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0, 0, 0, 8, 0, 'E'}));
  io::Reader r(out);
  EXPECT_EQ(*UnicodeString::read(r), s);
  EXPECT_TRUE(r.at_end());
}

TEST(VecForCount, ReservesAtMost4096) {
  EXPECT_EQ(descriptor::vec_for_count<double>(3).capacity(), 3u);
  const auto huge = descriptor::vec_for_count<double>(4294967295u);
  EXPECT_TRUE(huge.empty());
  EXPECT_EQ(huge.capacity(), 4096u);
  EXPECT_EQ(descriptor::vec_for_count<int>(std::numeric_limits<std::uint64_t>::max()).capacity(),
            4096u);
}

TEST(Rect, SizesAtTheirEdges) {
  struct Case {
    const char* what;
    layer::Rect rect;
    std::string result;  // "w x h" or the error's text
  };
  const std::int32_t min = std::numeric_limits<std::int32_t>::min();
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  const std::vector<Case> cases = {
      {"empty", {0, 0, 0, 0}, "0 x 0"},
      {"top below bottom", {10, 0, 5, 0}, "invalid data: rectangle has negative size"},
      {"right before left", {0, 3, 0, 2}, "invalid data: rectangle has negative size"},
      {"300000 wide", {0, -100000, 1, 200000}, "300000 x 1"},
      {"300001 wide", {0, 0, 1, 300001}, "limit exceeded: layer dimensions exceed 300000"},
      {"300001 high", {-1, 0, 300000, 1}, "limit exceeded: layer dimensions exceed 300000"},
      {"sides that overflow 32 bits",
       {min, min, max, max},
       "limit exceeded: layer dimensions exceed 300000"},
      {"negative sides that overflow 32 bits",
       {max, max, min, min},
       "invalid data: rectangle has negative size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto size = c.rect.size();
    EXPECT_EQ(size ? std::to_string(size->first) + " x " + std::to_string(size->second)
                   : size.error().message(),
              c.result);
  }
}

TEST(Rect, RoundTripsAndFailsAtTheShortField) {
  const layer::Rect rect{-1, 2, 300, -4};
  Bytes out;
  rect.write(out);
  EXPECT_EQ(out,
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2, 0, 0, 1, 0x2C, 0xFF, 0xFF, 0xFF, 0xFC}));
  io::Reader r(out);
  EXPECT_EQ(*layer::Rect::read(r), rect);
  const Bytes le{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x2C, 1, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF};
  io::Reader rl(le, true);
  EXPECT_EQ(*layer::Rect::read(rl), rect);
  io::Reader shorter(std::span<const std::uint8_t>(out).first(14));
  EXPECT_EQ(layer::Rect::read(shorter).error().message(),
            "unexpected end of data at offset 12 (needed 2 more bytes)");
  EXPECT_EQ(shorter.pos(), 0u);
}

TEST(ResolutionInfo, KeepsTheStoredNumbers) {
  const Bytes bytes{0, 0x48, 0, 0, 0, 1, 0, 2, 0, 0x96, 0x80, 0, 0, 2, 0, 3, 0xEE};
  const auto info = resources::ResolutionInfo::from_bytes(bytes);
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, (resources::ResolutionInfo{72u << 16, 1, 2, 0x00968000, 2, 3}));
  struct Case {
    std::size_t length;
    std::string message;
  };
  for (const Case& c :
       std::vector<Case>{{0, "unexpected end of data at offset 0 (needed 4 more bytes)"},
                         {5, "unexpected end of data at offset 4 (needed 1 more bytes)"},
                         {10, "unexpected end of data at offset 8 (needed 2 more bytes)"},
                         {15, "unexpected end of data at offset 14 (needed 1 more bytes)"}}) {
    EXPECT_EQ(
        resources::ResolutionInfo::from_bytes(std::span<const std::uint8_t>(bytes).first(c.length))
            .error()
            .message(),
        c.message);
  }
}

TEST(Compression, KeepsTheStoredCode) {
  EXPECT_EQ(Compression::from_code(1), (Compression{Compression::Rle, 1}));
  EXPECT_EQ(Compression::from_code(3), (Compression{Compression::ZipPrediction, 3}));
  EXPECT_EQ(Compression::from_code(7), (Compression{Compression::Other, 7}));
  EXPECT_EQ(compression::MAX_DECODED_BYTES, 8589934592u);
}

TEST(EffectsPlane, RefusesPlanesLargerThanTheirDataBeforeDecoding) {
  struct Case {
    const char* what;
    std::uint16_t code;
    std::size_t stored;
    std::uint64_t width, height;
    std::uint16_t depth;
    std::string result;
  };
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::string too_large = "invalid data: filter effects: plane larger than its data can hold";
  const std::vector<Case> cases = {
      {"raw 9999 for 10000", 0, 9999, 100, 100, 8, too_large},
      {"raw exactly", 0, 10000, 100, 100, 8, "10000"},
      {"RLE 200 for 10000", 1, 200, 100, 100, 8, "10000"},
      {"RLE 156 for 10000", 1, 156, 100, 100, 8, too_large},
      {"ZIP 9 bytes", 2, 9, 100, 93, 8, "9300"},
      {"ZIP 9 bytes, one row more", 2, 9, 100, 94, 8, too_large},
      {"unknown code bounded as ZIP", 9, 0, 8, 8, 8, "64"},
      {"depth 1 rounds rows up", 0, 4, 9, 2, 1, "4"},
      {"depth 16", 0, 400, 10, 10, 16, "200"},
      {"depth 4 is a byte a sample", 0, 100, 10, 10, 4, "100"},
      {"depth 32", 0, 0, 1, 1, 32, too_large},
      {"overflow", 0, 0, max, 2, 8, "limit exceeded: decoded size overflow"},
      {"overflow at depth 32", 0, 0, max / 4 + 1, 1, 32, "limit exceeded: decoded size overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const filter_effects::EffectsPlane plane{Compression::from_code(c.code), Bytes(c.stored)};
    const auto len = plane.checked_decoded_len(c.width, c.height, c.depth);
    EXPECT_EQ(len ? std::to_string(*len) : len.error().message(), c.result);
  }
}

}  // namespace
}  // namespace marblewick_psd
