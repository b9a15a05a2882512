#include "libs/base/crc32.hpp"
#include "libs/base/tests/byte_pattern.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace marblewick_base {
namespace {

std::span<const std::byte> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

using testing::pattern;  // byte i is i % 251

struct TextCase {
  std::string_view text;
  std::uint32_t expected;
};

// The CRC-32 check value (0xCBF43926 for "123456789") and Python's zlib.crc32.
constexpr TextCase kTextCases[] = {
    {"", 0x00000000},
    {"a", 0xe8b7be43},
    {"abc", 0x352441c2},
    {"123456789", 0xcbf43926},
    {"The quick brown fox jumps over the lazy dog", 0x414fa339},
};

TEST(Crc32, KnownValues) {
  for (const auto& c : kTextCases) EXPECT_EQ(crc32(bytes_of(c.text)), c.expected) << c.text;
}

struct PatternCase {
  std::size_t length;
  std::uint32_t expected;
};

// python3 -c 'import zlib; print(hex(zlib.crc32(bytes(i % 251 for i in range(N)))))'
constexpr PatternCase kPatternCases[] = {
    {1, 0xd202ef8d},  {63, 0xdbdea683},   {64, 0x100ece8c},
    {65, 0x40c06fd8}, {1000, 0x721746a6}, {65536, 0x7faa50d3},
};

TEST(Crc32, PatternValuesAndEveryContinuationSplit) {
  for (const auto& c : kPatternCases) {
    const auto bytes = pattern(c.length);
    const std::span<const std::byte> all(bytes);
    EXPECT_EQ(crc32(all), c.expected) << "length " << c.length;
    const std::size_t step = c.length > 1000 ? 997 : 1;
    for (std::size_t split = 0; split <= all.size(); split += step) {
      EXPECT_EQ(crc32(all.subspan(split), crc32(all.first(split))), c.expected)
          << "length " << c.length << " split at " << split;
    }
  }
}

TEST(Crc32, EmptyContinuationKeepsTheRunningValue) {
  EXPECT_EQ(crc32(std::span<const std::byte>{}, 0xcbf43926), 0xcbf43926u);
  EXPECT_EQ(crc32(bytes_of(""), 0x12345678), 0x12345678u);
}

}  // namespace
}  // namespace marblewick_base
