#include "libs/text/tables/bytes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace marblewick_text {
namespace {

TEST(BeBytes, ReadsBigEndianInsideTheDataOnly) {
  const std::array<std::uint8_t, 5> data = {0x12, 0x34, 0x56, 0x78, 0x9A};
  const BeBytes b(data);
  EXPECT_EQ(b.u16(0), 0x1234u);
  EXPECT_EQ(b.u32(1), 0x3456789Au);
  EXPECT_EQ(b.uint(0, 5), 0x123456789Aull);
  EXPECT_EQ(b.u32(2), std::nullopt);
  EXPECT_EQ(b.u8(5), std::nullopt);
  EXPECT_EQ(b.uint(0, 0), std::nullopt);
  EXPECT_EQ(b.uint(0, 9), std::nullopt);
  EXPECT_TRUE(b.holds(5, 0));
  EXPECT_FALSE(b.holds(6, 0));
  // offset + length would wrap around
  EXPECT_FALSE(b.holds(2, std::numeric_limits<std::uint64_t>::max()));
  EXPECT_FALSE(b.slice(std::numeric_limits<std::uint64_t>::max(), 2));
}

TEST(ElementOffset, RefusesWhatWouldWrap) {
  const auto max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(element_offset(12, 3, 4), 24u);
  EXPECT_EQ(element_offset(1, max, 2), std::nullopt);
  EXPECT_EQ(element_offset(max, 1, 1), std::nullopt);
  EXPECT_EQ(tag("ttcf"), 0x74746366u);
}

}  // namespace
}  // namespace marblewick_text
