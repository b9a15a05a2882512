#include "libs/base/json/parse.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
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

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonStructure, DepthAtTheLimitPassesOneMoreFails) {
  const Limits limits{.depth = 367, .values = 4194304};
  EXPECT_EQ(check_structure(nested(367), limits), std::nullopt);
  EXPECT_EQ(check_structure(nested(368), limits), LimitPassed::Depth);
  EXPECT_EQ(check_structure(R"({"a": {"b": [1, {"c": []}]}})", {.depth = 5, .values = 100}),
            std::nullopt);
  EXPECT_EQ(check_structure(R"({"a": {"b": [1, {"c": []}]}})", {.depth = 4, .values = 100}),
            LimitPassed::Depth);
  // Siblings do not add up.
  EXPECT_EQ(check_structure("[[[]],[[]],[[]]]", {.depth = 3, .values = 100}), std::nullopt);
  // A stray closing bracket does not make the depth negative; the parser
  // reports it.
  EXPECT_EQ(check_structure("]]]" + nested(2), {.depth = 2, .values = 100}), std::nullopt);
  EXPECT_EQ(check_structure("]]]" + nested(3), {.depth = 2, .values = 100}), LimitPassed::Depth);
}

TEST(JsonStructure, ValuesCountedAtOpeningBracketsAndCommas) {
  // Two brackets and 4,194,302 commas: 4,194,304 values.
  std::string text = "[[";
  text.append(4194302, ',');
  text += "]]";
  const Limits limits{.depth = 367, .values = 4194304};
  EXPECT_EQ(check_structure(text, limits), std::nullopt);
  text.insert(2, ",");
  EXPECT_EQ(check_structure(text, limits), LimitPassed::Values);
  // Scalars are counted only through the commas between them.
  EXPECT_EQ(check_structure("[1,2,3]", {.depth = 1, .values = 3}), std::nullopt);
  EXPECT_EQ(check_structure("[1,2,3]", {.depth = 1, .values = 2}), LimitPassed::Values);
  EXPECT_EQ(check_structure("7", {.depth = 0, .values = 0}), std::nullopt);
  // The first limit passed ends the scan.
  EXPECT_EQ(check_structure("[,,[]]", {.depth = 1, .values = 2}), LimitPassed::Values);
  EXPECT_EQ(check_structure("[[,,]]", {.depth = 1, .values = 2}), LimitPassed::Depth);
}

TEST(JsonStructure, NothingInsideStringsCounts) {
  const Limits limits{.depth = 1, .values = 1};
  for (const char* text : {R"({"name": "[[[{{{,,,"})", R"({"name": "a \"[[[,\" b"})",
                           R"(["\\"])", R"({"k\\": "\\\"[,"})"}) {
    EXPECT_EQ(check_structure(text, limits), std::nullopt) << text;
  }
  // A backslash escapes only the byte after it: after "\\" the string has
  // ended and the brackets count.
  EXPECT_EQ(check_structure(R"(["\\", [[]]])", {.depth = 2, .values = 10}), LimitPassed::Depth);
}

TEST(JsonStructure, ParseRefusesBeforeParsing) {
  const Limits limits{.depth = 3, .values = 5};
  const auto deep = parse(nested(4), limits);
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().limit, LimitPassed::Depth);
  EXPECT_EQ(deep.error().message, "JSON nested deeper than 3 levels");
  const auto many = parse("[1,2,3,4,5,6]", limits);
  ASSERT_FALSE(many.has_value());
  EXPECT_EQ(many.error().limit, LimitPassed::Values);
  EXPECT_EQ(many.error().message, "JSON holds more than 5 values");
  const auto bad = parse("[1,]", limits);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().limit, std::nullopt);
  EXPECT_EQ(bad.error().message.rfind("parse error", 0), 0u) << bad.error().message;
  EXPECT_EQ(parse(nested(3), limits).value(), json::parse(nested(3)));

  // Without limits of its own a text may nest 512 levels; far deeper nesting
  // is refused by the scan, without recursing.
  EXPECT_TRUE(parse(nested(512)).has_value());
  EXPECT_EQ(parse(nested(513)).error(), "JSON nested deeper than 512 levels");
  const std::string very_deep = nested(100000);
  EXPECT_EQ(parse(very_deep).error(), "JSON nested deeper than 512 levels");
  EXPECT_EQ(parse_refusing_duplicates(very_deep).error(), "JSON nested deeper than 512 levels");
  EXPECT_EQ(parse(very_deep, {.depth = 99999, .values = 1000000}).error().limit, LimitPassed::Depth);
}

TEST(JsonStructure, RefusingDuplicatesTakesLimits) {
  const Limits limits{.depth = 2, .values = 100};
  EXPECT_EQ(parse_refusing_duplicates(nested(3), limits).error().message,
            "JSON nested deeper than 2 levels");
  EXPECT_EQ(parse_refusing_duplicates(R"({"a":[1],"a":2})", limits).error().message,
            "duplicate field `a`");
  EXPECT_TRUE(parse_refusing_duplicates(R"({"a":[1],"b":2})", limits).has_value());
}

}  // namespace
}  // namespace marblewick_base::json
