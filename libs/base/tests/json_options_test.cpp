// The record layer's options and read modes: the buffered mode and how it
// is carried into nested reads, enumeration options, optionals the array
// form must give, tag-and-value fields and types with a form of their own.

#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

#include "libs/base/tests/json_test_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace marblewick_base::json::test_records {

Status Range::json_read(const nlohmann::json& in, Range& out, ReadMode mode) {
  std::array<float, 2> bounds{};
  if (auto status = detail::read_into(in, bounds, mode); !status) return status;
  out = Range(bounds[0], bounds[1]);
  return {};
}

bool Range::json_visit(Visitor& v, const Range& value) {
  return v.begin_array() && v.element(0) && v.f32(value.low_) && v.element(1) &&
         v.f32(value.high_) && v.end_array();
}

Status Tally::json_read(const nlohmann::json& in, Tally& out, ReadMode mode) {
  if (in.is_number()) return detail::read_into(in, out.count, mode);
  return detail::read_record(in, out, mode);
}

namespace {

using nlohmann::json;

// The error text of reading T from `text` in `mode`, or "ok".
template <typename T>
std::string outcome(std::string_view text, ReadMode mode = ReadMode::Tree) {
  const auto result = read<T>(json::parse(text), mode);
  return result ? std::string("ok") : result.error();
}

struct Case {
  std::string text;
  std::string expected;
};

template <typename T>
void expect_outcomes(std::span<const Case> cases, ReadMode mode = ReadMode::Tree) {
  for (const auto& c : cases) EXPECT_EQ(outcome<T>(c.text, mode), c.expected) << c.text;
}

std::vector<std::string> number_paths(const auto& value) {
  std::vector<std::string> paths;
  walk_numbers(value, [&](std::string_view path, const Number&) -> std::optional<std::string> {
    paths.emplace_back(path);
    return std::nullopt;
  });
  return paths;
}

const char* const kShadowArray =
    R"([{"enabled":true,"blend":"Multiply","opacity":0.75},{"mode":"Rgb","c":[0,0,0,0],"alpha":1},)"
    R"(120,true,5,0,5,"Linear",false,0,true])";

TEST(JsonReadMode, OverLongArraysNameTheExpectedCountWhenBuffered) {
  std::string twelve = kShadowArray;
  twelve.insert(twelve.size() - 1, ",1");
  const Case tree[] = {
      {twelve, "invalid length 12, expected fewer elements in array"},
  };
  const Case buffered[] = {
      {twelve, "invalid length 12, expected 11 elements in sequence"},
      // A wrong element is still reported before the length.
      {R"([{"enabled":true,"blend":"Multiply","opacity":"x"},2,3,4,5,6,7,8,9,10,11,12])",
       R"(invalid type: string "x", expected f32)"},
  };
  expect_outcomes<Shadow>(tree);
  expect_outcomes<Shadow>(buffered, ReadMode::Buffered);
  const Case more[] = {
      {"[1, 2]", "invalid length 2, expected 1 element in sequence"},
  };
  expect_outcomes<Mask>(more, ReadMode::Buffered);
  const Case settings[] = {
      {R"({"name": "n", "phase": [1, 2, 3]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"name": "n", "tint": {"mode": "Rgb", "c": [0, 0, 0, 0, 0], "alpha": 1}})",
       "invalid length 5, expected 4 elements in sequence"},
      {R"({"name": "n", "tint": {"mode": "Rgb", "c": [0, 0, 0], "alpha": 1}})",
       "invalid length 3, expected an array of length 4"},
  };
  expect_outcomes<Settings>(settings, ReadMode::Buffered);
  const Case shapes[] = {
      {R"(["line", [0, 0], [1, 1], 2, 3])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["line", [0, 0]])", "invalid length 1, expected struct variant LiveShape::Line with 3 elements"},
  };
  expect_outcomes<LiveShape>(shapes, ReadMode::Buffered);
}

TEST(JsonReadMode, BufferedModeNamesVariantsByPosition) {
  const Case tree[] = {
      {"1", "invalid type: integer `1`, expected string or map"},
  };
  expect_outcomes<BlendMode>(tree);
  const Case buffered[] = {
      {"1", "ok"},
      {"2", "ok"},
      {"3", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {"18446744073709551615",
       "invalid value: integer `18446744073709551615`, expected variant index 0 <= i < 3"},
      {"-1", "invalid type: integer `-1`, expected variant identifier"},
      {"1.0", "invalid type: floating point `1.0`, expected string or map"},
      {R"("Screen")", "ok"},
  };
  expect_outcomes<BlendMode>(buffered, ReadMode::Buffered);
  EXPECT_EQ(read<BlendMode>(json::parse("1"), ReadMode::Buffered).value(), BlendMode::Multiply);

  const Case effects[] = {
      {"0", "invalid type: unit variant, expected newtype variant"},
      {"2", "invalid type: unit variant, expected struct variant"},
  };
  expect_outcomes<Effect>(effects, ReadMode::Buffered);

  const Case tags_tree[] = {
      {R"({"type": 2})", "invalid type: integer `2`, expected variant identifier"},
  };
  expect_outcomes<VarKind>(tags_tree);
  const Case tags[] = {
      {R"({"type": 2, "clip": true})", "ok"},
      {R"([2, "fill"])", "ok"},
      {R"({"type": 3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {R"({"type": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"type": true})", "invalid type: boolean `true`, expected variant identifier"},
  };
  expect_outcomes<VarKind>(tags, ReadMode::Buffered);
  EXPECT_EQ(read<VarKind>(json::parse(R"([2, "fill"])"), ReadMode::Buffered).value(),
            VarKind(PixelReplacement{PixelMethod::Fill, false}));
}

TEST(JsonReadMode, ModeIsCarriedIntoNestedReads) {
  // A layer in array form with one element too many, three records down.
  const std::string manifest =
      R"({"document": {"width": 1, "resolution_dpi": 72, "layers": [)"
      R"(["a", 1, null, [{"ColorOverlay": {"common": [true, 1, 1], "color": ["Lab", [0, 0, 0, 0], 1]}}],)"
      R"( null, null, {}, null, 0]]}})";
  // The blend mode given by position is read in the buffered mode only.
  EXPECT_EQ(outcome<Manifest>(manifest), "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(outcome<Manifest>(manifest, ReadMode::Buffered),
            "invalid length 9, expected 8 elements in sequence");
  std::string fitting = manifest;
  fitting.erase(fitting.rfind(", 0]"), 3);
  const auto read_back = read<Manifest>(json::parse(fitting), ReadMode::Buffered);
  ASSERT_TRUE(read_back.has_value()) << read_back.error();
  const auto& overlay = std::get<ColorOverlay>(read_back->document.layers.at(0).effects.at(0));
  EXPECT_EQ(overlay.common.blend, BlendMode::Multiply);
  EXPECT_EQ(overlay.color.mode, ColorMode::Lab);
}

TEST(JsonReadMode, TaggedRestAlwaysBuffered) {
  const Case cases[] = {
      // The tag itself follows the variant's own mode ...
      {R"({"kind": 1, "anchors": []})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"kind": "sheet"})", "missing field `surface`"},
      // ... the fields after it are read buffered.
      {R"(["sheet", "s", 1])", "invalid length 2, expected 1 element in sequence"},
      {R"({"kind": "stack", "anchors": [], "span": [1, 2, 3]})",
       "invalid length 3, expected 2 elements in sequence"},
      {R"({"kind": "stack", "anchors": [{"at": 1}, ["pinned", 0, 1]]})", "ok"},
      {R"({"kind": "stack", "anchors": [{"at": 2}]})",
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"(["stack", [[0, 1, 2, 3]]])", "invalid length 3, expected 2 elements in sequence"},
  };
  expect_outcomes<Content>(cases);
  const Case buffered[] = {
      {R"({"kind": 1, "anchors": []})", "ok"},
      {R"({"kind": 2, "anchors": []})", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
  };
  expect_outcomes<Content>(buffered, ReadMode::Buffered);
  const auto stack = read<Content>(json::parse(R"({"kind": "stack", "anchors": [{"at": 1}, ["pinned", 0, 1]]})"));
  ASSERT_TRUE(stack.has_value()) << stack.error();
  EXPECT_EQ(*stack, Content(Stack{{Loose{}, Pinned{{0.0f, 1.0f}}}, {}}));
  EXPECT_EQ(to_text(*stack, Layout::Compact),
            R"({"kind":"stack","anchors":[{"at":"loose"},{"at":"pinned","input":0.0,"output":1.0}],"span":[0.0,0.0]})");
}

TEST(JsonOptions, VariantByIndexWithEmptyUnitDataAndArrayBodies) {
  const Case cases[] = {
      {R"("Plain")", "ok"},
      {R"({"Plain": null})", "ok"},
      {R"({"Plain": {}})", "ok"},
      {R"({"Plain": {"a": 1}})", "invalid type: map, expected unit"},
      {R"({"Plain": []})", "invalid type: sequence, expected unit"},
      {"0", "ok"},
      {"1", "invalid type: unit variant, expected struct variant"},
      {"2", "invalid type: unit variant, expected newtype variant"},
      {"3", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {"-1", "invalid type: integer `-1`, expected variant identifier"},
      {"1.5", "invalid type: floating point `1.5`, expected string or map"},
      {R"("plain")", "unknown variant `plain`, expected one of `Plain`, `Box`, `Scaled`"},
      {R"({"Box": {"x": 1, "width": 2}})", "ok"},
      {R"({"Box": [1, 2, null]})", "ok"},
      {R"({"Box": [1, 2]})", "invalid length 2, expected struct variant Frame::Box with 3 elements"},
      {R"({"Box": [1]})", "invalid length 1, expected struct variant Frame::Box with 3 elements"},
      {R"({"Box": [1, 2, null, 4]})", "invalid length 4, expected fewer elements in array"},
      {R"({"Box": [1, "x"]})", R"(invalid type: string "x", expected f32)"},
      {R"({"Box": 5})", "invalid type: integer `5`, expected struct variant"},
      {R"({"Box": {}})", "missing field `x`"},
      {R"({"Scaled": 2})", "ok"},
  };
  expect_outcomes<Frame>(cases);
  const Case buffered[] = {
      {R"({"Box": [1, 2, null, 4]})", "invalid length 4, expected 3 elements in sequence"},
  };
  expect_outcomes<Frame>(buffered, ReadMode::Buffered);

  EXPECT_EQ(read<Frame>(json::parse("0")).value(), Frame(Plain{}));
  EXPECT_EQ(read<Frame>(json::parse(R"({"Box": [1, 2, 3]})")).value(), Frame(Boxed{1.0f, 2.0f, 3.0f}));
  // Written in the plain forms.
  EXPECT_EQ(to_text(Frame(Plain{}), Layout::Compact), R"("Plain")");
  EXPECT_EQ(to_text(Frame(Boxed{1.0f, 2.0f, std::nullopt}), Layout::Compact),
            R"({"Box":{"x":1.0,"width":2.0,"limit":null}})");

  const Case spaces[] = {
      {R"({"Lab": {}})", "ok"},
      {R"({"Lab": null})", "ok"},
      {R"({"Lab": {"a": null}})", "invalid type: map, expected unit"},
      {"1", "invalid type: integer `1`, expected string or map"},  // no positions asked for
  };
  expect_outcomes<Space>(spaces);
  EXPECT_EQ(read<Space>(json::parse(R"({"Lab": {}})")).value(), Space::Lab);
}

TEST(JsonOptions, OptionalRequiredInArrayForm) {
  const Case cases[] = {
      {"[1]", "invalid length 1, expected struct Slot with 3 elements"},
      {"[]", "invalid length 0, expected struct Slot with 3 elements"},
      {"[1, null]", "ok"},
      {"[1, 2, 3]", "ok"},
      {R"({"a": 1})", "ok"},
      {R"({"b": 1})", "missing field `a`"},
  };
  expect_outcomes<Slot>(cases);
  EXPECT_EQ(read<Slot>(json::parse("[1, null]")).value(), (Slot{1.0f, std::nullopt, 5.0f}));
  EXPECT_EQ(read<Slot>(json::parse(R"({"a": 1})")).value(), (Slot{1.0f, std::nullopt, 5.0f}));
  EXPECT_EQ(to_text(Slot{1.0f, std::nullopt, 5.0f}, Layout::Compact), R"({"a":1.0,"b":null,"c":5.0})");
}

TEST(JsonOptions, TagAndValueField) {
  const Case cases[] = {
      {R"({"variable": "v", "kind": "caption", "value": "Hi"})", "ok"},
      {R"({"value": true, "kind": "shown", "variable": "v"})", "ok"},
      {"{}", "missing field `variable`"},
      {R"({"variable": "v"})", "missing field `kind`"},
      {R"({"variable": "v", "value": true})", "missing field `kind`"},
      {R"({"variable": "v", "kind": "shown"})", "missing field `value`"},
      {R"({"kind": "shown"})", "missing field `variable`"},
      {R"({"kind": "bogus", "variable": 5})",
       "unknown variant `bogus`, expected one of `shown`, `caption`, `level`"},
      {R"({"kind": 1, "value": "x", "variable": "v"})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"kind": "shown", "value": "x", "variable": 5})", R"(invalid type: string "x", expected a boolean)"},
      {R"({"kind": "shown", "value": true, "variable": 5})", "invalid type: integer `5`, expected a string"},
      {R"(["v", "shown", true])", "invalid type: sequence, expected struct Binding"},
      {"5", "invalid type: integer `5`, expected struct Binding"},
  };
  expect_outcomes<Binding>(cases);
  const Case buffered[] = {
      {R"({"variable": "v", "kind": 1, "value": "Hi"})", "ok"},
  };
  expect_outcomes<Binding>(buffered, ReadMode::Buffered);

  const Binding caption{"v", Caption{"Hi"}};
  EXPECT_EQ(read<Binding>(json::parse(R"({"value": "Hi", "kind": "caption", "variable": "v"})")).value(),
            caption);
  EXPECT_EQ(to_text(caption, Layout::Compact), R"({"variable":"v","kind":"caption","value":"Hi"})");
  EXPECT_EQ(to_value(caption), json::parse(R"({"variable":"v","kind":"caption","value":"Hi"})"));
  EXPECT_EQ(number_paths(Binding{"v", Level{0.5f}}), std::vector<std::string>{"value"});

  // The value's key sorts before the tag's: it waits for the tag.
  const Case later_tag[] = {
      {R"({"data": 5, "type": "level"})", "ok"},
      {R"({"data": "x", "type": "level"})", R"(invalid type: string "x", expected f32)"},
      {R"({"data": "x", "type": "bogus"})",
       "unknown variant `bogus`, expected one of `shown`, `caption`, `level`"},
      {R"({"data": 5})", "missing field `type`"},
      {R"({"type": "level"})", "missing field `data`"},
  };
  expect_outcomes<Labelled>(later_tag);
  EXPECT_EQ(read<Labelled>(json::parse(R"({"data": 5, "type": "level"})")).value(),
            Labelled{Level{5.0f}});
}

TEST(JsonOptions, TypeWithItsOwnForm) {
  const Band band{"b", Range(1.0f, 2.0f), {Range(3.0f, 4.5f)}};
  const std::string text = R"({"name":"b","range":[1.0,2.0],"extra":[[3.0,4.5]]})";
  EXPECT_EQ(to_text(band, Layout::Compact), text);
  EXPECT_EQ(to_value(band), json::parse(text));
  EXPECT_EQ(read<Band>(json::parse(text)).value(), band);
  EXPECT_EQ(read<Range>(json::parse("[1, 2]")).value(), Range(1.0f, 2.0f));
  EXPECT_EQ(number_paths(band),
            (std::vector<std::string>{"range[0]", "range[1]", "extra[0][0]", "extra[0][1]"}));

  const Case cases[] = {
      {R"({"name": "b", "range": [1]})", "invalid length 1, expected an array of length 2"},
      {R"({"name": "b", "range": [1, 2, 3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"name": "b", "range": {}})", "invalid type: map, expected an array of length 2"},
      {R"({"name": "b"})", "missing field `range`"},
  };
  expect_outcomes<Band>(cases);
  // The read mode reaches the type's own reader.
  const Case buffered[] = {
      {R"({"name": "b", "range": [0, 1], "extra": [[1, 2, 3]]})",
       "invalid length 3, expected 2 elements in sequence"},
  };
  expect_outcomes<Band>(buffered, ReadMode::Buffered);

  // A type may read itself and leave its writing to the layer.
  const Case tallies[] = {
      {"3", "ok"},
      {R"({"count": 3})", "ok"},
      {"[3]", "ok"},
      {"-3", "invalid value: integer `-3`, expected u32"},
      {"{}", "missing field `count`"},
      {R"("3")", R"(invalid type: string "3", expected struct Tally)"},
  };
  expect_outcomes<Tally>(tallies);
  EXPECT_EQ(read<std::vector<Tally>>(json::parse(R"([3, {"count": 4}])")).value(),
            (std::vector<Tally>{{3}, {4}}));
  EXPECT_EQ(to_text(Tally{3}, Layout::Compact), R"({"count":3})");
}

}  // namespace
}  // namespace marblewick_base::json::test_records
