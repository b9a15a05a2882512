#include "libs/base/num_text.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace marblewick_base::num_text {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();

// One row per value: the four forms of the 64-bit value.
struct DoubleCase {
  double value;
  const char* display;
  const char* debug;
  const char* json_error;
  const char* json;
};

TEST(NumText, DoubleForms) {
  const DoubleCase cases[] = {
      {0.0, "0", "0.0", "0.0", "0.0"},
      {-0.0, "-0", "-0.0", "-0.0", "-0.0"},
      {1.0, "1", "1.0", "1.0", "1.0"},
      {3.0, "3", "3.0", "3.0", "3.0"},
      {-2.5, "-2.5", "-2.5", "-2.5", "-2.5"},
      {0.1, "0.1", "0.1", "0.1", "0.1"},
      {100.0, "100", "100.0", "100.0", "100.0"},
      {1e20, "100000000000000000000", "1e20", "100000000000000000000.0", "1e20"},
      {-2.5e20, "-250000000000000000000", "-2.5e20", "-250000000000000000000.0", "-2.5e20"},
      // Exponent cut-offs at 1e16 (debug and JSON agree there).
      {1e16, "10000000000000000", "1e16", "10000000000000000.0", "1e16"},
      {1.5e16, "15000000000000000", "1.5e16", "15000000000000000.0", "1.5e16"},
      {9999999999999998.0, "9999999999999998", "9999999999999998.0", "9999999999999998.0",
       "9999999999999998.0"},
      {1234567890123456.7, "1234567890123456.8", "1234567890123456.8", "1234567890123456.8",
       "1234567890123456.8"},
      // Small cut-offs: debug at 1e-4, JSON at 1e-5.
      {1e-4, "0.0001", "0.0001", "0.0001", "0.0001"},
      {9.9e-5, "0.000099", "9.9e-5", "0.000099", "0.000099"},
      {1e-5, "0.00001", "1e-5", "0.00001", "0.00001"},
      {9.999999999999999e-6, "0.000009999999999999999", "9.999999999999999e-6",
       "0.000009999999999999999", "9.999999999999999e-6"},
      {1.5e-7, "0.00000015", "1.5e-7", "0.00000015", "1.5e-7"},
      // Smallest subnormal: 323 zeros after the point in the plain forms.
      {5e-324, nullptr, "5e-324", nullptr, "5e-324"},
      {DBL_MAX, nullptr, "1.7976931348623157e308", nullptr, "1.7976931348623157e308"},
      {kNaN, "NaN", "NaN", "NaN", "null"},
      {kInf, "inf", "inf", "inf", "null"},
      {-kInf, "-inf", "-inf", "-inf", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debug);
    if (c.display) {
      EXPECT_EQ(display(c.value), c.display);
    }
    EXPECT_EQ(debug(c.value), c.debug);
    if (c.json_error) {
      EXPECT_EQ(json_error(c.value), c.json_error);
    }
    EXPECT_EQ(json(c.value), c.json);
  }
}

TEST(NumText, PlainFormsNeverUseAnExponent) {
  EXPECT_EQ(display(5e-324), "0." + std::string(323, '0') + "5");
  EXPECT_EQ(json_error(1e300), "1" + std::string(300, '0') + ".0");
  EXPECT_EQ(display(DBL_MAX), "17976931348623157" + std::string(292, '0'));
  EXPECT_EQ(json_error(-1e-7), "-0.0000001");
}

struct FloatCase {
  float value;
  const char* display;
  const char* debug;
  const char* json;
};

TEST(NumText, FloatFormsUseTheirOwnWidth) {
  const FloatCase cases[] = {
      {0.1f, "0.1", "0.1", "0.1"},
      {-0.0f, "-0", "-0.0", "-0.0"},
      {1.0f, "1", "1.0", "1.0"},
      {0.5f, "0.5", "0.5", "0.5"},
      {123456789.0f, "123456790", "123456790.0", "123456790.0"},
      {16777217.0f, "16777216", "16777216.0", "16777216.0"},
      // 32-bit JSON cut-offs: exponent from 1e13 and below 1e-6.
      {1e12f, "1000000000000", "1000000000000.0", "1000000000000.0"},
      {1e13f, "10000000000000", "10000000000000.0", "1e13"},
      {1e16f, "10000000000000000", "1e16", "1e16"},
      {1e-6f, "0.000001", "1e-6", "0.000001"},
      {1.5e-7f, "0.00000015", "1.5e-7", "1.5e-7"},
      {1e-4f, "0.0001", "0.0001", "0.0001"},
      {FLT_MAX, "340282350000000000000000000000000000000", "3.4028235e38", "3.4028235e38"},
      {-FLT_MAX, "-340282350000000000000000000000000000000", "-3.4028235e38",
       "-3.4028235e38"},
      // Smallest subnormal and smallest normal.
      {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001",
       "1e-45", "1e-45"},
      {FLT_MIN, "0.000000000000000000000000000000000000011754944", "1.1754944e-38",
       "1.1754944e-38"},
      {kNaNF, "NaN", "NaN", "null"},
      {kInfF, "inf", "inf", "null"},
      {-kInfF, "-inf", "-inf", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(display(c.value), c.display);
    EXPECT_EQ(debug(c.value), c.debug);
    EXPECT_EQ(json(c.value), c.json);
  }
}

TEST(NumText, WidenedFloatShowsItsDoubleDigits) {
  // The same bits as a 64-bit value print all their digits: callers choose the width.
  EXPECT_EQ(display(static_cast<double>(0.1f)), "0.10000000149011612");
  EXPECT_EQ(json_error(static_cast<double>(0.1f)), "0.10000000149011612");
}

TEST(NumText, EveryFormReadsBackToTheSameValue) {
  const double doubles[] = {0.1, 1.0 / 3.0, 5e-324, DBL_MAX, 1e-5, 123.456e10, -7.25e-300};
  for (double v : doubles) {
    EXPECT_EQ(std::strtod(display(v).c_str(), nullptr), v) << display(v);
    EXPECT_EQ(std::strtod(debug(v).c_str(), nullptr), v) << debug(v);
    EXPECT_EQ(std::strtod(json(v).c_str(), nullptr), v) << json(v);
  }
  const float floats[] = {0.1f, 1.0f / 3.0f, 1e-45f, FLT_MAX, 3.14159274f, 1e-7f};
  for (float v : floats) {
    EXPECT_EQ(std::strtof(display(v).c_str(), nullptr), v) << display(v);
    EXPECT_EQ(std::strtof(debug(v).c_str(), nullptr), v) << debug(v);
    EXPECT_EQ(std::strtof(json(v).c_str(), nullptr), v) << json(v);
  }
}

}  // namespace
}  // namespace marblewick_base::num_text
