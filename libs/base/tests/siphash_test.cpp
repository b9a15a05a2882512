#include "libs/base/siphash.hpp"
#include "libs/base/tests/byte_pattern.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace marblewick_base {
namespace {

using testing::pattern;  // byte i is i % 251

// Expected values: PYTHONHASHSEED=0 python3 -c 'print(hash(bytes(i % 251 for i in range(N))) %
// 2**64)' (CPython 3.11, sys.hash_info.algorithm == 'siphash13'). None of these is one of CPython's
// special cases (0 for empty input, -1 mapped to -2).
struct PatternCase {
  std::size_t length;
  std::uint64_t expected;
};

constexpr PatternCase kPatternCases[] = {
    {1, 0x68a914128e01e473},    {2, 0x010bac45c41e3669},   {3, 0x4d4c9a4a8ef6e0ad},
    {4, 0x7cc43f98813e4dbd},    {5, 0x5abe2169dff36275},   {6, 0xe3c25f87624f1cdb},
    {7, 0x2f098ab0c751325a},    {8, 0xead411e67ebe2eea},   {9, 0x75927f9d95124362},
    {15, 0xf30eb725bb91c9ea},   {16, 0x8972188433a5c5b7},  {17, 0x4883c49a2c009c1d},
    {31, 0x169739443111d49b},   {32, 0x31ef8061c910629b},  {33, 0x7fb71d24dfa4c9f6},
    {63, 0x385d3e39e5f37359},   {64, 0x75e05fd5bbc870c6},  {65, 0x9551550c825974c6},
    {100, 0x1c6a66e1506e7908},  {255, 0x3e0b11e29f69fb60}, {1000, 0xa5c99acabaf7b2fa},
    {4096, 0x1ea5cb10d0f916e3},
};

TEST(SipHash13, MatchesCPythonOnPattern) {
  for (const auto& c : kPatternCases) {
    EXPECT_EQ(siphash13(pattern(c.length)), c.expected) << "length " << c.length;
  }
}

struct TextCase {
  std::string_view text;
  std::uint64_t expected;
};

// Same source: PYTHONHASHSEED=0 python3 -c 'print(hash(b"abc") % 2**64)'.
constexpr TextCase kTextCases[] = {
    {"a", 0x407448d2b89b1813},
    {"abc", 0xc03bc3a0042630f2},
    {"message digest", 0xb2f79a9462cf6700},
    {"The quick brown fox jumps over the lazy dog", 0x8df676d3d00c451e},
    {std::string_view("\0\0\0\0\0\0\0\0", 8), 0xbd60acb658c79e45},
    {"\xff\xff\xff\xff\xff\xff\xff\xff", 0x2f205be2fec8e38d},
    {"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 0x5282cefa6bc1a1ad},
};

TEST(SipHash13, MatchesCPythonOnTexts) {
  for (const auto& c : kTextCases) {
    EXPECT_EQ(siphash13(c.text), c.expected) << "text of length " << c.text.size();
    EXPECT_EQ(SipHasher13().write(c.text).finish(), c.expected);
  }
}

// CPython reports 0 for empty input, so this value comes from a separate
// Python transcription of SipHash-1-3 that agrees with CPython's hash() at
// every pattern length from 1 to 599.
TEST(SipHash13, EmptyInputIsTheRealDigestNotZero) {
  EXPECT_EQ(siphash13(std::span<const std::byte>{}), 0xd1fba762150c532cULL);
  EXPECT_EQ(siphash13(std::string_view{}), 0xd1fba762150c532cULL);
  EXPECT_EQ(SipHasher13().finish(), 0xd1fba762150c532cULL);
}

TEST(SipHasher13, EverySplitEqualsOneShot) {
  for (const auto& c : kPatternCases) {
    if (c.length > 255) continue;
    const auto bytes = pattern(c.length);
    const std::span<const std::byte> all(bytes);
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
      SipHasher13 hasher;
      hasher.write(all.first(split)).write(all.subspan(split));
      EXPECT_EQ(hasher.finish(), c.expected) << "length " << c.length << " split at " << split;
    }
  }
}

TEST(SipHasher13, ByteAtATimeAndUnevenPiecesEqualOneShot) {
  const auto bytes = pattern(4096);
  const std::span<const std::byte> all(bytes);
  SipHasher13 single;
  for (std::byte b : bytes) single.write(std::span<const std::byte>(&b, 1));
  EXPECT_EQ(single.finish(), 0x1ea5cb10d0f916e3ULL);

  for (std::size_t piece : {3u, 7u, 9u, 13u, 64u, 1001u}) {
    SipHasher13 hasher;
    for (std::size_t at = 0; at < all.size(); at += piece) {
      hasher.write(all.subspan(at, std::min(piece, all.size() - at)));
    }
    EXPECT_EQ(hasher.finish(), 0x1ea5cb10d0f916e3ULL) << "pieces of " << piece;
  }
}

TEST(SipHasher13, FinishLeavesTheHasherUsable) {
  const auto bytes = pattern(17);
  const std::span<const std::byte> all(bytes);
  SipHasher13 hasher;
  hasher.write(all.first(9));
  EXPECT_EQ(hasher.finish(), 0x75927f9d95124362ULL);
  EXPECT_EQ(hasher.finish(), 0x75927f9d95124362ULL);
  hasher.write(all.subspan(9));
  EXPECT_EQ(hasher.finish(), 0x4883c49a2c009c1dULL);
}

}  // namespace
}  // namespace marblewick_base
