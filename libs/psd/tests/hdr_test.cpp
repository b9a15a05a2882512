#include "libs/psd/hdr.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace marblewick_psd::hdr {
namespace {

TEST(HdrToning, DefaultsAreTheFixed110Bytes) {
  const std::vector<std::uint8_t> expected = {
      'h', 'd', 'r', 't', 0, 0, 0, 3, 0x3E, 0x6B, 0x85, 0x1F, 0, 0, 0, 2,  // 0..15
      0, 0, 0, 7, 0, 'L', 0, 'i', 0, 'n', 0, 'e', 0, 'a', 0, 'r', 0, 0,    // 16..33
      0, 2, 0, 2, 0, 0, 0, 0, 0, 255, 0, 255, 1, 1,                        // 34..47
      0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x80, 0, 0, 0, 0, 0, 1,                // 48..63
      0, 0, 0, 0, 0x3F, 0x80, 0, 0,                                        // 64..71
      'h', 'd', 'r', 'a', 0, 0, 0, 6, 0, 0, 0, 0, 0x41, 0xA0, 0, 0,        // 72..87
      0x41, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0x80, 0, 0,          // 88..103
      0, 0, 0, 0, 0, 0,                                                    // 104..109
  };
  EXPECT_EQ(default_toning_data(), expected);
}

}  // namespace
}  // namespace marblewick_psd::hdr
