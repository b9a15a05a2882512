#include "libs/raw/error.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "libs/raw/limits.hpp"

namespace marblewick_raw {
namespace {

TEST(RawError, DisplaysEachKind) {
  struct Case {
    RawError error;
    RawError::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {RawError::not_raw(), RawError::Kind::NotRaw, "not a camera raw file"},
      {RawError::unsupported("Sony compressed ARW"), RawError::Kind::Unsupported,
       "unsupported camera raw: Sony compressed ARW"},
      {RawError::malformed("CR2 has no IFD0"), RawError::Kind::Malformed,
       "malformed camera raw: CR2 has no IFD0"},
      {RawError::exceeds_limits("5 pixels exceed 4"), RawError::Kind::ExceedsLimits,
       "camera raw exceeds limits: 5 pixels exceed 4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.message(), c.message);
  }
}

TEST(RawLimits, ChecksInOrder) {
  const Limits limits{100, 150, 20, 10};
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t w, h, bpp;
    std::optional<RawError> error;
  };
  const std::vector<Case> cases = {
      // A zero side is malformed even when a limit is also exceeded.
      {0, 10, 2, RawError::malformed("zero-sized image 0x10")},
      {500, 0, 2, RawError::malformed("zero-sized image 500x0")},
      {21, 1, 2, RawError::exceeds_limits("dimensions 21x1 exceed 20x10")},
      {1, 11, 2, RawError::exceeds_limits("dimensions 1x11 exceed 20x10")},
      {20, 5, 1, std::nullopt},
      {20, 6, 1, RawError::exceeds_limits("120 pixels exceed 100")},
      {15, 5, 2, std::nullopt},
      {16, 5, 2, RawError::exceeds_limits("160 bytes exceed 150")},
      {10, 10, 2, RawError::exceeds_limits("200 bytes exceed 150")},
      {10, 10, 1, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    auto r = limits.check(c.w, c.h, c.bpp);
    if (c.error) {
      ASSERT_FALSE(r.has_value()) << i;
      EXPECT_EQ(r.error(), *c.error) << i;
    } else {
      EXPECT_TRUE(r.has_value()) << i;
    }
  }
  // Bytes saturate instead of wrapping.
  const Limits wide{max, 1000, 0xFFFFFFFFu, 0xFFFFFFFFu};
  auto r = wide.check(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "camera raw exceeds limits: 18446744073709551615 bytes exceed 1000");
}

TEST(RawLimits, RedevelopmentLimits) {
  EXPECT_EQ(Limits::redevelopment(), (Limits{1073741824, 8589934592, 262144, 262144}));
}

}  // namespace
}  // namespace marblewick_raw
