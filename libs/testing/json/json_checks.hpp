#pragma once
// Reading, writing and round-trip checks shared by the tests of every type
// with a JSON form (fuzz targets, which do not link GoogleTest, use
// fuzz_checks.hpp). They go through the type's entry points
// (libs/base/json/entry.hpp), so a test compiles none of the layer's
// templates itself.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace marblewick_testing::json {

namespace base_json = marblewick_base::json;

// Reads a T from text. Text that does not parse fails with "parse: " and the
// parser's message, so a test can tell a syntax error from a reading error.
template <typename T>
std::expected<T, std::string> read(std::string_view text) {
  auto tree = base_json::parse(text);
  if (!tree) return std::unexpected("parse: " + tree.error());
  return base_json::read<T>(*tree);
}

// The reading error of `text`, or "read succeeded" when it reads.
template <typename T>
std::string error_of(std::string_view text) {
  auto result = read<T>(text);
  return result ? std::string("read succeeded") : result.error();
}

// The same for text read with a repeated key refused, as records read from
// text through read_text_refusing_duplicates are.
template <typename T>
std::string error_of_refusing_duplicates(std::string_view text) {
  auto result = base_json::read_text_refusing_duplicates<T>(text);
  return result ? std::string("read succeeded") : result.error();
}

template <typename T>
std::string compact(const T& value) {
  return base_json::to_text(value, base_json::Layout::Compact);
}

template <typename T>
std::string pretty(const T& value) {
  return base_json::to_text(value, base_json::Layout::Pretty);
}

struct ErrorCase {
  std::string_view input;
  std::string_view expected;
};

// Every input fails to read as a T with exactly its expected text.
template <typename T>
void expect_errors(std::span<const ErrorCase> cases) {
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(error_of<T>(c.input), c.expected) << c.input;
  }
}

// The value reads back equal through the value tree (in memory and printed)
// and through both text layouts.
template <typename T>
void expect_round_trips(const T& value) {
  const nlohmann::json tree = base_json::to_value(value);
  const auto from_tree = base_json::read<T>(tree);
  ASSERT_TRUE(from_tree.has_value()) << from_tree.error() << "\n" << tree.dump();
  EXPECT_TRUE(*from_tree == value) << tree.dump();
  for (const auto layout : {base_json::Layout::Compact, base_json::Layout::Pretty}) {
    const std::string text = base_json::to_text(value, layout);
    const auto from_text = read<T>(text);
    ASSERT_TRUE(from_text.has_value()) << from_text.error() << "\n" << text;
    EXPECT_TRUE(*from_text == value) << text;
  }
}

}  // namespace marblewick_testing::json
