#include "libs/format/store/manifest_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace marblewick_format::store {
namespace {

std::string nested(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += i % 2 == 0 ? "[" : "{\"a\":";
  for (std::size_t i = levels; i-- > 0;) text += i % 2 == 0 ? "]" : "}";
  return text;
}

// `values` counted values: one opening bracket and values - 1 commas.
std::string counted(std::size_t values) {
  std::string text = "[";
  text.reserve(values * 2 + 2);
  text += "0";
  for (std::size_t i = 1; i < values; ++i) text += ",0";
  text += "]";
  return text;
}

TEST(ManifestCheck, DepthLimit) {
  EXPECT_TRUE(check_manifest_depth(nested(367)));
  const auto deeper = check_manifest_depth(nested(368));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error(),
            FormatError::limit_exceeded("manifest JSON nested deeper than 367 levels"));
  EXPECT_EQ(deeper.error().message(), "limit exceeded: manifest JSON nested deeper than 367 levels");
}

TEST(ManifestCheck, ValueLimit) {
  EXPECT_TRUE(check_manifest_depth(counted(4194304)));
  const auto more = check_manifest_depth(counted(4194305));
  ASSERT_FALSE(more);
  EXPECT_EQ(more.error(),
            FormatError::limit_exceeded("manifest JSON holds more than 4194304 values"));
}

TEST(ManifestCheck, StringsAreNotCounted) {
  // Brackets, commas and escaped quotes inside names count for nothing.
  std::string deep = nested(366);
  const std::string named = R"({"name":"[[[,,,{\"[[[","b":"\\"})";
  deep.insert(1, named + ",");
  EXPECT_TRUE(check_manifest_depth(deep));
  // An escaped backslash ends the escape: the quote after it closes the string.
  EXPECT_FALSE(check_manifest_depth(R"(["\\")" + nested(367) + "]"));
}

TEST(ManifestCheck, StrayClosingBracketsLeftToTheParse) {
  // Depth never goes below 0, so the brackets after the strays still count from 0.
  EXPECT_TRUE(check_manifest_depth("]]]}" + nested(367)));
  EXPECT_FALSE(check_manifest_depth("]]]}" + nested(368)));
  EXPECT_TRUE(check_manifest_depth("[[["));
}

}  // namespace
}  // namespace marblewick_format::store
