#include "libs/base/json/parse.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace marblewick_base::json {
namespace {

using nlohmann::json;

TEST(JsonParse, ObjectKeysInByteOrder) {
  for (const auto& tree : {json::parse(R"({"b": 1, "\u00e9": 2, "B": 3, "a": 4, "ab": 5})"),
                           parse(R"({"b": 1, "\u00e9": 2, "B": 3, "a": 4, "ab": 5})").value()}) {
    std::string keys;
    for (auto it = tree.begin(); it != tree.end(); ++it) keys += it.key() + " ";
    EXPECT_EQ(keys, "B a ab b \xC3\xA9 ");  // 0xC3 sorts after ASCII
  }
}

TEST(JsonParse, RepeatedKeyKeepsLaterValueWhole) {
  const std::string text = R"({"a": {"x": 1}, "b": [1], "a": {"y": 2}, "b": 2})";
  const json expected = json::parse(R"({"a": {"y": 2}, "b": 2})");
  EXPECT_EQ(json::parse(text), expected);  // nlohmann's own parser
  EXPECT_EQ(parse(text).value(), expected);
}

TEST(JsonParse, RefusingDuplicatesNamesTheFirstRepeatedKey) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: parses
  };
  const Case cases[] = {
      {R"({"a": 1, "b": 2})", nullptr},
      {R"({"a": 1, "a": 1})", "duplicate field `a`"},
      {R"({"outer": [{"k": 1}, {"k": 2, "z": {"q": 0, "q": 1}}], "outer": 0})", "duplicate field `q`"},
      {R"({"b": 1, "a": 2, "b": 3, "a": 4})", "duplicate field `b`"},
      {R"([{"x": 1}, {"x": 2}])", nullptr},
      {R"({"x": {"x": 1}})", nullptr},
  };
  for (const auto& c : cases) {
    const auto tree = parse_refusing_duplicates(c.text);
    if (c.expected) {
      ASSERT_FALSE(tree.has_value()) << c.text;
      EXPECT_EQ(tree.error(), c.expected);
    } else {
      ASSERT_TRUE(tree.has_value()) << c.text << ": " << tree.error();
      EXPECT_EQ(*tree, json::parse(c.text));
    }
  }
}

TEST(JsonParse, SyntaxErrorsAreMessages) {
  for (const char* text : {"", "{", R"({"a": 1} x)", "[1,]", "1e400", R"("\ud800")", "\"\xFF\""}) {
    for (const auto& tree : {parse(text), parse_refusing_duplicates(text)}) {
      ASSERT_FALSE(tree.has_value()) << text;
      EXPECT_FALSE(tree.error().empty());
      EXPECT_EQ(tree.error().find("[json.exception"), std::string::npos) << tree.error();
    }
  }
  EXPECT_EQ(parse("[1,]").error().rfind("parse error", 0), 0u) << parse("[1,]").error();
}

TEST(JsonParse, NumbersKeepTheirKind) {
  const json tree = parse(R"([3, -3, 3.0, 1e2, 18446744073709551616, -0])").value();
  EXPECT_TRUE(tree[0].is_number_unsigned());
  EXPECT_TRUE(tree[1].is_number_integer());
  EXPECT_TRUE(tree[2].is_number_float());
  EXPECT_TRUE(tree[3].is_number_float());
  EXPECT_TRUE(tree[4].is_number_float());  // too large for 64 bits
  EXPECT_FALSE(tree[5].is_number_float());
}

}  // namespace
}  // namespace marblewick_base::json
