#include "libs/base/blake3.hpp"
#include "libs/base/tests/byte_pattern.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace marblewick_base {
namespace {

using testing::pattern;  // byte i is i % 251, the input pattern of the BLAKE3 test vectors

struct Case {
  std::size_t length;
  std::string_view hex;
};

// Expected digests from b3sum 1.2.0:
//   python3 -c 'import sys; sys.stdout.buffer.write(bytes(i % 251 for i in range(N)))' | b3sum
//   --no-names
// Lengths sit on both sides of the block (64) and chunk (1024) edges and of
// the points where the tree of chunks gains a level or merges subtrees.
constexpr Case kCases[] = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
    {63, "e9bc37a594daad83be9470df7f7b3798297c3d834ce80ba85d6e207627b7db7b"},
    {64, "4eed7141ea4a5cd4b788606bd23f46e212af9cacebacdc7d1f4c6dc7f2511b98"},
    {65, "de1e5fa0be70df6d2be8fffd0e99ceaa8eb6e8c93a63f2d8d1c30ecb6b263dee"},
    {127, "d81293fda863f008c09e92fc382a81f5a0b4a1251cba1634016a0f86a6bd640d"},
    {128, "f17e570564b26578c33bb7f44643f539624b05df1a76c81f30acd548c44b45ef"},
    {129, "683aaae9f3c5ba37eaaf072aed0f9e30bac0865137bae68b1fde4ca2aebdcb12"},
    {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
    {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
    {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
    {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
    {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
    {3072, "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
    {3073, "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3"},
    {4096, "015094013f57a5277b59d8475c0501042c0b642e531b0a1c8f58d2163229e969"},
    {4097, "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995"},
    {5120, "9cadc15fed8b5d854562b26a9536d9707cadeda9b143978f319ab34230535833"},
    {8192, "aae792484c8efe4f19e2ca7d371d8c467ffb10748d8a5a1ae579948f718a2a63"},
    {8193, "bab6c09cb8ce8cf459261398d2e7aef35700bf488116ceb94a36d0f5f1b7bc3b"},
    {16384, "f875d6646de28985646f34ee13be9a576fd515f76b5b0a26bb324735041ddde4"},
    {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
    {65536, "68d647e619a930e7b1082f74f334b0c65a315725569bdc123f0ee11881717bfe"},
    {1048576 + 1, "2f053cd7472cf0cd2f9adaf45c1180255b91b9a865404a63671a0ee5f792ed33"},
};

TEST(Blake3, MatchesB3sumAtBlockAndChunkEdges) {
  for (const auto& c : kCases) {
    EXPECT_EQ(hex_lower(blake3(pattern(c.length))), c.hex) << "length " << c.length;
  }
}

TEST(Blake3, TextOverloadHashesTheBytes) {
  // printf abc | b3sum
  EXPECT_EQ(hex_lower(blake3(std::string_view("abc"))),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
  EXPECT_EQ(hex_lower(Blake3Hasher().update("ab").update("c").finalize()),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

TEST(Blake3Hasher, OddSizedPiecesEqualOneShot) {
  for (const auto& c : kCases) {
    const auto bytes = pattern(c.length);
    const std::span<const std::byte> all(bytes);
    for (std::size_t piece : {1u, 7u, 63u, 65u, 1000u, 1023u, 1025u, 4097u}) {
      if (piece == 1 && c.length > 65536) continue;
      Blake3Hasher hasher;
      for (std::size_t at = 0; at < all.size(); at += piece) {
        hasher.update(all.subspan(at, std::min(piece, all.size() - at)));
      }
      EXPECT_EQ(hex_lower(hasher.finalize()), c.hex)
          << "length " << c.length << " in pieces of " << piece;
    }
  }
}

TEST(Blake3Hasher, EverySplitEqualsOneShot) {
  for (const auto& c : kCases) {
    if (c.length > 3073) continue;
    const auto bytes = pattern(c.length);
    const std::span<const std::byte> all(bytes);
    for (std::size_t split = 0; split <= all.size(); ++split) {
      const auto digest =
          Blake3Hasher().update(all.first(split)).update(all.subspan(split)).finalize();
      ASSERT_EQ(hex_lower(digest), c.hex) << "length " << c.length << " split at " << split;
    }
  }
}

TEST(Blake3Hasher, FinalizeLeavesTheHasherUsable) {
  const auto bytes = pattern(2049);
  const std::span<const std::byte> all(bytes);
  Blake3Hasher hasher;
  hasher.update(all.first(1024));
  EXPECT_EQ(hex_lower(hasher.finalize()),
            "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7");
  hasher.update(all.subspan(1024, 1024));
  EXPECT_EQ(hex_lower(hasher.finalize()),
            "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a");
  hasher.update(all.subspan(2048));
  EXPECT_EQ(hex_lower(hasher.finalize()),
            "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030");
}

struct HexCase {
  std::vector<std::uint8_t> bytes;
  std::string_view hex;
};

TEST(HexLower, TwoLowercaseDigitsPerByte) {
  const HexCase cases[] = {
      {{}, ""},
      {{0x00}, "00"},
      {{0x0f, 0xf0}, "0ff0"},
      {{0xde, 0xad, 0xbe, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd},
       "deadbeef0123456789abcd"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_lower(c.bytes), c.hex);
}

}  // namespace
}  // namespace marblewick_base
