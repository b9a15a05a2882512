#include "libs/base/num_cast.hpp"

#include <gtest/gtest.h>

#include "libs/testing/panic/panic.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace marblewick_base {
namespace {

using marblewick_testing::caught_panic;
using marblewick_testing::panic_message;

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The casts are usable in constant expressions, where undefined behaviour
// would be a compile error: these lines prove the edges are defined.
static_assert(saturating_cast<std::int32_t>(2147483648.0f) == INT32_MAX);
static_assert(saturating_cast<std::int32_t>(-2147483648.0f) == INT32_MIN);
static_assert(saturating_cast<std::int64_t>(9223372036854775808.0) == INT64_MAX);
static_assert(saturating_cast<std::uint64_t>(18446744073709551616.0) == UINT64_MAX);
static_assert(saturating_cast<std::uint8_t>(-0.5) == 0);
static_assert(saturating_cast<std::uint8_t>(255.5f) == 255);
static_assert(saturating_cast<int>(kNan) == 0);
static_assert(checked_narrow<std::uint8_t>(255) == std::uint8_t{255});
static_assert(!checked_narrow<std::uint8_t>(256).has_value());
static_assert(saturating_narrow<std::int32_t>(std::int64_t{1} << 40) == 2147483647);
static_assert(saturating_narrow<std::int32_t>(-(std::int64_t{1} << 40)) == -2147483647 - 1);
static_assert(saturating_narrow<std::int32_t>(std::int64_t{-5}) == -5);
static_assert(saturating_narrow<std::uint8_t>(-1) == 0);
static_assert(saturating_narrow<std::int8_t>(std::uint64_t{200}) == 127);

template <class Int, class F>
struct Case {
  F in;
  Int out;
};

TEST(SaturatingCast, Int32FromFloat) {
  const Case<std::int32_t, float> cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {0.9f, 0},
      {-0.9f, 0},
      {1.5f, 1},
      {-1.5f, -1},
      {2147483520.0f, 2147483520},  // largest float below 2^31
      {2147483648.0f, INT32_MAX},   // 2^31
      {4294967296.0f, INT32_MAX},
      {-2147483648.0f, INT32_MIN},  // -2^31 exactly: in range
      {-2147483904.0f, INT32_MIN},  // next float below -2^31
      {kInfF, INT32_MAX},
      {-kInfF, INT32_MIN},
      {kNanF, 0},
      {-kNanF, 0},
      {std::numeric_limits<float>::max(), INT32_MAX},
      {std::numeric_limits<float>::lowest(), INT32_MIN},
      {std::numeric_limits<float>::denorm_min(), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturating_cast<std::int32_t>(c.in), c.out) << "input " << c.in;
  }
}

TEST(SaturatingCast, Int32FromDouble) {
  const Case<std::int32_t, double> cases[] = {
      {2147483647.0, INT32_MAX},
      {2147483647.999, INT32_MAX},
      {2147483648.0, INT32_MAX},
      {-2147483648.0, INT32_MIN},
      {-2147483648.999, INT32_MIN},
      {-2147483649.0, INT32_MIN},
      {-123.75, -123},
      {kInf, INT32_MAX},
      {-kInf, INT32_MIN},
      {kNan, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturating_cast<std::int32_t>(c.in), c.out) << "input " << c.in;
  }
}

TEST(SaturatingCast, Int64AndUint64FromDouble) {
  const Case<std::int64_t, double> signed_cases[] = {
      {9223372036854775808.0, INT64_MAX},   // 2^63
      {9223372036854774784.0, 9223372036854774784LL},  // largest double below 2^63
      {-9223372036854775808.0, INT64_MIN},  // -2^63 exactly
      {-9223372036854777856.0, INT64_MIN},  // next double below -2^63
      {1e300, INT64_MAX},
      {-1e300, INT64_MIN},
      {kInf, INT64_MAX},
      {-kInf, INT64_MIN},
      {kNan, 0},
  };
  for (const auto& c : signed_cases) {
    EXPECT_EQ(saturating_cast<std::int64_t>(c.in), c.out) << "input " << c.in;
  }
  const Case<std::uint64_t, double> unsigned_cases[] = {
      {9223372036854775808.0, 9223372036854775808ULL},
      {18446744073709549568.0, 18446744073709549568ULL},  // largest double below 2^64
      {18446744073709551616.0, UINT64_MAX},               // 2^64
      {-1.0, 0},
      {-0.5, 0},
      {-kInf, 0},
      {kInf, UINT64_MAX},
      {kNan, 0},
  };
  for (const auto& c : unsigned_cases) {
    EXPECT_EQ(saturating_cast<std::uint64_t>(c.in), c.out) << "input " << c.in;
  }
  // 2^63 as float, to the 64-bit types.
  EXPECT_EQ(saturating_cast<std::int64_t>(9223372036854775808.0f), INT64_MAX);
  EXPECT_EQ(saturating_cast<std::uint64_t>(9223372036854775808.0f), 9223372036854775808ULL);
  EXPECT_EQ(saturating_cast<std::int64_t>(-9223372036854775808.0f), INT64_MIN);
}

TEST(SaturatingCast, SmallTypes) {
  const Case<std::uint8_t, float> u8[] = {
      {-0.5f, 0}, {-1.0f, 0},   {-300.0f, 0}, {0.5f, 0},      {254.9f, 254},
      {255.0f, 255}, {255.5f, 255}, {256.0f, 255}, {1e30f, 255}, {kNanF, 0},
      {kInfF, 255},  {-kInfF, 0},
  };
  for (const auto& c : u8) {
    EXPECT_EQ(saturating_cast<std::uint8_t>(c.in), c.out) << "input " << c.in;
  }
  const Case<std::int8_t, double> i8[] = {
      {127.9, 127}, {128.0, 127}, {-128.0, -128}, {-128.9, -128}, {-129.0, -128},
      {-0.5, 0},    {kNan, 0},
  };
  for (const auto& c : i8) {
    EXPECT_EQ(saturating_cast<std::int8_t>(c.in), c.out) << "input " << c.in;
  }
  EXPECT_EQ(saturating_cast<std::uint16_t>(65535.5f), 65535);
  EXPECT_EQ(saturating_cast<std::uint16_t>(65536.0f), 65535);
  EXPECT_EQ(saturating_cast<std::int16_t>(-32768.75), -32768);
  EXPECT_EQ(saturating_cast<std::int16_t>(40000.0), 32767);
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967296.0f), UINT32_MAX);
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967040.0f), 4294967040U);
  EXPECT_EQ(saturating_cast<char>(kNanF), 0);
  EXPECT_EQ(saturating_cast<unsigned long long>(-kInf), 0ULL);
}

TEST(SaturatingRound, HalfAwayFromZero) {
  const Case<std::uint8_t, float> u8[] = {
      {0.5f * 255.0f, 128},  // 127.5
      {0.49999997f, 0},      // largest float below 0.5: no +0.5 trick error
      {0.5f, 1},
      {1.5f, 2},
      {2.5f, 3},
      {-0.5f, 0},  // rounds to -1, saturates to 0
      {-0.49f, 0},
      {254.5f, 255},
      {255.49f, 255},
      {255.5f, 255},  // rounds to 256, saturates
      {kNanF, 0},
      {kInfF, 255},
  };
  for (const auto& c : u8) {
    EXPECT_EQ(saturating_round<std::uint8_t>(c.in), c.out) << "input " << c.in;
  }
  const Case<std::int32_t, double> i32[] = {
      {-0.5, -1},
      {-1.5, -2},
      {-2.5, -3},
      {0.49999999999999994, 0},
      {2147483646.5, 2147483647},
      {2147483647.5, INT32_MAX},
      {-2147483648.5, INT32_MIN},
      {-2147483647.5, -2147483647 - 1},
      {kNan, 0},
      {-kInf, INT32_MIN},
  };
  for (const auto& c : i32) {
    EXPECT_EQ(saturating_round<std::int32_t>(c.in), c.out) << "input " << c.in;
  }
  EXPECT_EQ(saturating_round<std::int64_t>(9223372036854775808.0), INT64_MAX);
  EXPECT_EQ(saturating_round<std::uint16_t>(65534.5f), 65535);
}

TEST(CheckedNarrow, FitsExactlyOrNothing) {
  EXPECT_EQ(checked_narrow<std::uint8_t>(0), std::uint8_t{0});
  EXPECT_EQ(checked_narrow<std::uint8_t>(255), std::uint8_t{255});
  EXPECT_FALSE(checked_narrow<std::uint8_t>(256));
  EXPECT_FALSE(checked_narrow<std::uint8_t>(-1));
  EXPECT_EQ(checked_narrow<std::int8_t>(-128), std::int8_t{-128});
  EXPECT_FALSE(checked_narrow<std::int8_t>(-129));
  EXPECT_FALSE(checked_narrow<std::int8_t>(128u));
  EXPECT_EQ(checked_narrow<std::int32_t>(std::int64_t{INT32_MIN}), INT32_MIN);
  EXPECT_FALSE(checked_narrow<std::int32_t>(std::int64_t{INT32_MIN} - 1));
  EXPECT_FALSE(checked_narrow<std::int32_t>(std::uint32_t{0x80000000u}));
  EXPECT_EQ(checked_narrow<std::uint32_t>(std::int64_t{UINT32_MAX}), UINT32_MAX);
  EXPECT_FALSE(checked_narrow<std::uint32_t>(std::int64_t{UINT32_MAX} + 1));
  EXPECT_FALSE(checked_narrow<std::uint64_t>(std::int64_t{-1}));
  EXPECT_EQ(checked_narrow<std::int64_t>(std::uint64_t{INT64_MAX}), INT64_MAX);
  EXPECT_FALSE(checked_narrow<std::int64_t>(std::uint64_t{INT64_MAX} + 1));
  EXPECT_EQ(checked_narrow<std::size_t>(std::int64_t{42}), std::size_t{42});
}

TEST(Narrow, ReturnsValueOrPanics) {
  EXPECT_EQ(narrow<std::uint16_t>(65535), 65535);
  EXPECT_EQ(narrow<std::int32_t>(std::int64_t{-5}), -5);
  const std::string message = "integer value does not fit the narrower type";
  const std::optional<Panic> p = caught_panic([] { (void)narrow<std::uint16_t>(65536); });
  ASSERT_TRUE(p) << "narrow returned";
  EXPECT_EQ(p->message(), message);
  // The location is the caller's, not the header's.
  EXPECT_NE(p->location().find("num_cast_test.cpp:"), std::string::npos) << p->location();
  EXPECT_EQ(panic_message([] { (void)narrow<std::uint32_t>(-1); }), message);
  EXPECT_EQ(panic_message([] { (void)narrow<std::int8_t>(std::uint64_t{200}); }), message);
}

// Checked arithmetic is constant-evaluable too.
static_assert(checked_add(std::uint64_t{UINT64_MAX - 1}, 1) == UINT64_MAX);
static_assert(!checked_mul(std::int64_t{INT64_MIN}, -1).has_value());

TEST(CheckedArithmetic, U64ResultOrNothingAtTheEdges) {
  constexpr std::uint64_t kMax = UINT64_MAX;
  struct Case {
    std::uint64_t a, b;
    std::optional<std::uint64_t> sum, product;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {kMax, 0, kMax, 0},
      {kMax - 1, 1, kMax, kMax - 1},
      {kMax, 1, std::nullopt, kMax},
      {kMax / 2 + 1, kMax / 2 + 1, std::nullopt, std::nullopt},  // 2^63 + 2^63
      {std::uint64_t{1} << 32, (std::uint64_t{1} << 32) - 1, (std::uint64_t{1} << 33) - 1,
       kMax - (std::uint64_t{1} << 32) + 1},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, std::uint64_t{1} << 33, std::nullopt},
      {kMax / 3, 3, kMax / 3 + 3, kMax},  // kMax is divisible by 3
      {kMax / 3 + 1, 3, kMax / 3 + 4, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checked_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(checked_add(c.b, c.a), c.sum) << c.b << " + " << c.a;
    EXPECT_EQ(checked_mul(c.a, c.b), c.product) << c.a << " * " << c.b;
    EXPECT_EQ(checked_mul(c.b, c.a), c.product) << c.b << " * " << c.a;
  }
}

TEST(CheckedArithmetic, I64ResultOrNothingAtTheEdges) {
  constexpr std::int64_t kMax = INT64_MAX, kMin = INT64_MIN;
  struct Case {
    std::int64_t a, b;
    std::optional<std::int64_t> sum, product;
  };
  const Case cases[] = {
      {kMax, 0, kMax, 0},
      {kMax - 1, 1, kMax, kMax - 1},
      {kMax, 1, std::nullopt, kMax},
      {kMin, -1, std::nullopt, std::nullopt},  // -kMin does not exist
      {kMin, 1, kMin + 1, kMin},
      {kMin, kMax, -1, std::nullopt},
      {kMin + 1, -1, kMin, kMax},
      {std::int64_t{1} << 62, 2, (std::int64_t{1} << 62) + 2, std::nullopt},  // 2^63
      {-(std::int64_t{1} << 62), 2, -(std::int64_t{1} << 62) + 2, kMin},      // -2^63 fits
      {3037000499, 3037000499, 6074000998, 9223372030926249001},               // floor(sqrt(kMax))
      {3037000500, 3037000500, 6074001000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checked_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(checked_add(c.b, c.a), c.sum) << c.b << " + " << c.a;
    EXPECT_EQ(checked_mul(c.a, c.b), c.product) << c.a << " * " << c.b;
    EXPECT_EQ(checked_mul(c.b, c.a), c.product) << c.b << " * " << c.a;
  }
}

TEST(SaturatingArithmetic, StopsAtTheEnds) {
  EXPECT_EQ(saturating_add(UINT64_MAX - 1, 1), UINT64_MAX);
  EXPECT_EQ(saturating_add(UINT64_MAX, 1), UINT64_MAX);
  EXPECT_EQ(saturating_add(UINT64_MAX, UINT64_MAX), UINT64_MAX);
  EXPECT_EQ(saturating_add(2, 3), 5u);
  EXPECT_EQ(saturating_sub(5, 3), 2u);
  EXPECT_EQ(saturating_sub(3, 3), 0u);
  EXPECT_EQ(saturating_sub(3, 5), 0u);
  EXPECT_EQ(saturating_sub(UINT64_MAX, 0), UINT64_MAX);
  EXPECT_EQ(saturating_mul(UINT64_MAX / 3, 3), UINT64_MAX);
  EXPECT_EQ(saturating_mul(UINT64_MAX / 3 + 1, 3), UINT64_MAX);
  EXPECT_EQ(saturating_mul(std::uint64_t{1} << 32, std::uint64_t{1} << 32), UINT64_MAX);
  EXPECT_EQ(saturating_mul(std::uint64_t{1} << 31, std::uint64_t{1} << 32), std::uint64_t{1} << 63);
  EXPECT_EQ(saturating_mul(0, UINT64_MAX), 0u);
}

}  // namespace
}  // namespace marblewick_base
