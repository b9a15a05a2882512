#include "libs/base/json/read.hpp"
#include "libs/base/json/write.hpp"

#include "libs/base/tests/json_test_records.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace marblewick_base::json::test_records {
namespace {

using nlohmann::json;

const FxCommon kCommon{true, BlendMode::Multiply, 0.1f};
const Color kRed{ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f};

Shadow sample_shadow() {
  Shadow s;
  s.common = kCommon;
  s.color = {ColorMode::Rgb, {0.2f, 0.4f, 0.6f, 0.0f}, 0.75f};
  s.angle = 120.0f;
  s.use_global_light = true;
  s.distance = -3.0f;
  s.spread = 1.5f;
  s.size = 7.25f;
  s.contour = Custom{"Cone", {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, {false, true}};
  s.anti_alias = true;
  s.noise = 0.05f;
  s.knocks_out = false;
  return s;
}

Settings sample_settings() {
  Settings s;
  s.name = "quote\" slash\\ tab\t é";
  s.scale = 1e-7f;
  s.depth = 3e20f;
  s.label = "";
  s.limit = 0.3f;
  s.tint = kRed;
  s.level = 255;
  s.code = 65535;
  s.count = 4294967295u;
  s.big = 18446744073709551615u;
  s.tiny = -128;
  s.offset = -32768;
  s.delta = -5;
  s.wide = std::numeric_limits<std::int64_t>::min();
  s.precise = 0.1;
  s.phase = {1.0f, -0.0f};
  s.tags = {"a", ""};
  s.weights = {{"b", 2.0f}, {"a", 0.5f}};
  s.technique = GlowTechnique::Precise;
  s.extra = make_free_value(json::parse(R"({"k": [1, 2.5, "x", null, true], "z": {}})"));
  return s;
}

TEST(JsonWrite, PrettyLayoutByteForByte) {
  const Effect overlay = ColorOverlay{kCommon, kRed};
  EXPECT_EQ(to_text(overlay),
            "{\n"
            "  \"ColorOverlay\": {\n"
            "    \"common\": {\n"
            "      \"enabled\": true,\n"
            "      \"blend\": \"Multiply\",\n"
            "      \"opacity\": 0.1\n"
            "    },\n"
            "    \"color\": {\n"
            "      \"mode\": \"Rgb\",\n"
            "      \"c\": [\n"
            "        1.0,\n"
            "        0.0,\n"
            "        0.0,\n"
            "        0.0\n"
            "      ],\n"
            "      \"alpha\": 1.0\n"
            "    }\n"
            "  }\n"
            "}");

  // Absent optionals as null, empty containers on the opening line, a
  // unit kind as a string.
  Layer layer;
  layer.name = "Background";
  layer.opacity = 100.0f;
  layer.effects = {};
  layer.live = Ellipse{{0.0, 0.0, 1e16, 2.5}};
  EXPECT_EQ(to_text(layer),
            "{\n"
            "  \"name\": \"Background\",\n"
            "  \"opacity\": 100.0,\n"
            "  \"mask\": null,\n"
            "  \"effects\": [],\n"
            "  \"gradient\": null,\n"
            "  \"live\": {\n"
            "    \"kind\": \"ellipse\",\n"
            "    \"rect\": [\n"
            "      0.0,\n"
            "      0.0,\n"
            "      1e16,\n"
            "      2.5\n"
            "    ]\n"
            "  },\n"
            "  \"weights\": {},\n"
            "  \"params\": null\n"
            "}");
  EXPECT_EQ(to_text(Contour{Linear{}}), "\"Linear\"");
}

TEST(JsonWrite, CompactTextKeepsFieldOrder) {
  EXPECT_EQ(to_text(kCommon, Layout::Compact), R"({"enabled":true,"blend":"Multiply","opacity":0.1})");
  const Effect shadow = DropShadow{sample_shadow()};
  EXPECT_EQ(to_text(shadow, Layout::Compact),
            R"({"DropShadow":{"common":{"enabled":true,"blend":"Multiply","opacity":0.1},)"
            R"("color":{"mode":"Rgb","c":[0.2,0.4,0.6,0.0],"alpha":0.75},"angle":120.0,)"
            R"("use_global_light":true,"distance":-3.0,"spread":1.5,"size":7.25,)"
            R"("contour":{"Custom":{"name":"Cone","points":[{"input":0.0,"output":0.0},)"
            R"({"input":0.5,"output":1.0},{"input":1.0,"output":0.0}],"corners":[false,true]}},)"
            R"("anti_alias":true,"noise":0.05,"knocks_out":false}})");
  EXPECT_EQ(to_text(sample_settings(), Layout::Compact),
            R"({"name":"quote\" slash\\ tab\t é","scale":1e-7,"depth":3e20,"label":"","limit":0.3,)"
            R"("tint":{"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0},"level":255,"code":65535,)"
            R"("count":4294967295,"big":18446744073709551615,"tiny":-128,"offset":-32768,"delta":-5,)"
            R"("wide":-9223372036854775808,"precise":0.1,"phase":[1.0,-0.0],"tags":["a",""],)"
            R"("weights":{"a":0.5,"b":2.0},"technique":"Precise","extra":{"k":[1,2.5,"x",null,true],"z":{}}})");
  const LiveShape line = Line{{0.0, 0.0}, {50.0, 50.0}, 2.0};
  EXPECT_EQ(to_text(line, Layout::Compact), R"({"kind":"line","from":[0.0,0.0],"to":[50.0,50.0],"weight":2.0})");
  const VarKind pixel = PixelReplacement{PixelMethod::Fit, false};
  EXPECT_EQ(to_text(pixel, Layout::Compact), R"({"type":"pixelReplacement","method":"fit","clip":false})");
  EXPECT_EQ(to_text(VarKind{Visibility{}}, Layout::Compact), R"({"type":"visibility"})");
}

TEST(JsonWrite, TaggedKindHoldingARecordIsFlattened) {
  EXPECT_EQ(to_text(Anchor{Pinned{{0.5f, 1.0f}}}, Layout::Compact),
            R"({"at":"pinned","input":0.5,"output":1.0})");
  EXPECT_EQ(to_text(Anchor{Loose{}}, Layout::Compact), R"({"at":"loose"})");
}

TEST(JsonWrite, EnumerationValueWithoutNameIsABrokenContract) {
  EXPECT_THROW((void)to_text(static_cast<GlowTechnique>(7)), Panic);
}

TEST(JsonWrite, FieldLeftOutUnderItsCondition) {
  const Contour no_corners = Custom{"Flat", {{0.0f, 1.0f}}, {}};
  EXPECT_EQ(to_text(no_corners, Layout::Compact),
            R"({"Custom":{"name":"Flat","points":[{"input":0.0,"output":1.0}]}})");
  EXPECT_FALSE(to_value(no_corners)["Custom"].contains("corners"));
  EXPECT_EQ(read<Contour>(to_value(no_corners)).value(), no_corners);
}

TEST(JsonWrite, ValueTreeHasKeysInByteOrderAndWidenedFloats) {
  EXPECT_EQ(to_value(kCommon).dump(), R"({"blend":"Multiply","enabled":true,"opacity":0.10000000149011612})");
  const json tree = to_value(sample_settings());
  EXPECT_TRUE(tree["big"].is_number_unsigned());
  EXPECT_EQ(tree["wide"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(tree["precise"].get<double>(), 0.1);
  EXPECT_EQ(tree["limit"].get<double>(), static_cast<double>(0.3f));
  std::string keys;
  for (auto it = tree.begin(); it != tree.end(); ++it) keys += it.key() + " ";
  EXPECT_EQ(keys,
            "big code count delta depth extra label level limit name offset phase precise scale tags "
            "technique tint tiny weights wide ");
}

TEST(JsonWrite, NonFiniteFloatsBecomeNull) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Mask mask{nan};
  EXPECT_EQ(to_text(mask, Layout::Compact), R"({"density":null})");
  EXPECT_EQ(to_value(mask).dump(), R"({"density":null})");
  EXPECT_EQ(to_text(CurvePoint{inf, -inf}, Layout::Compact), R"({"input":null,"output":null})");
  // Reading that back refuses the record.
  EXPECT_EQ(read<Mask>(to_value(mask)).error(), "invalid type: null, expected f32");
}

TEST(JsonWrite, StringsAreEscapedAndAlwaysUtf8) {
  const std::string raw = std::string("a\"b\\c\n\r\b\f\x01\x1f\x7f") + "\xC3\xA9" + "\xFF" + "z";
  Layer layer;
  layer.name = raw;
  const std::string text = to_text(layer, Layout::Compact);
  EXPECT_EQ(text.substr(0, text.find(",\"opacity\"")),
            "{\"name\":\"a\\\"b\\\\c\\n\\r\\b\\f\\u0001\\u001f\x7f\xC3\xA9\xEF\xBF\xBDz\"");
  const auto parsed = json::parse(text);  // valid JSON
  EXPECT_EQ(parsed["name"].get<std::string>(), std::string("a\"b\\c\n\r\b\f\x01\x1f\x7f\xC3\xA9\xEF\xBF\xBDz"));
  EXPECT_EQ(to_value(layer)["name"], parsed["name"]);
  EXPECT_NO_THROW((void)to_value(layer).dump());
}

// Round trips: each writer's output reads back to an equal record.
template <typename T>
void expect_round_trips(const T& value) {
  for (const Layout layout : {Layout::Pretty, Layout::Compact}) {
    const std::string text = to_text(value, layout);
    const auto back = read_text<T>(text);
    ASSERT_TRUE(back.has_value()) << back.error() << "\n" << text;
    EXPECT_EQ(*back, value) << text;
    EXPECT_EQ(to_text(*back, layout), text);
  }
  const auto from_tree = read<T>(to_value(value));
  ASSERT_TRUE(from_tree.has_value()) << from_tree.error();
  EXPECT_EQ(*from_tree, value);
  // The printed value tree reads back too (64-bit digits, same 32-bit values).
  const auto from_printed = read_text<T>(to_value(value).dump());
  ASSERT_TRUE(from_printed.has_value()) << from_printed.error();
  EXPECT_EQ(*from_printed, value);
}

TEST(JsonWrite, RoundTripsThroughBothWriters) {
  expect_round_trips(sample_shadow());
  expect_round_trips(sample_settings());
  expect_round_trips(Settings{});
  expect_round_trips(Effect{ColorOverlay{kCommon, kRed}});
  expect_round_trips(Effect{InnerShadow{sample_shadow()}});
  expect_round_trips(LiveShape{Polygon{{0, 0, 100, 100}, 5, 0.5, 1e-300}});
  expect_round_trips(VarKind{PixelReplacement{PixelMethod::AsIs, true}});
  expect_round_trips(VarKind{TextReplacement{}});
  expect_round_trips(Mixed{1.0f, 2.0f, 3.0f, false, 4});
  expect_round_trips(Anchor{Pinned{{0.25f, -1.0f}}});
  expect_round_trips(Anchor{Loose{}});
  expect_round_trips(Node{1.0f, {Node{2.0f, {}}, Node{3.0f, {Node{4.0f, {}}}}}});

  Layer layer;
  layer.name = "L";
  layer.opacity = 0.1f;
  layer.mask = Mask{16777216.0f};
  layer.effects = {DropShadow{sample_shadow()}, ColorOverlay{kCommon, kRed}};
  layer.gradient = Gradient{{{0.0f, kRed}, {1.0f, Color{}}}};
  layer.live = Rect{{10, 20, 200, 100}, {1, 2, 3, 4}};
  layer.weights = {{"x", 3.4028235e38f}, {"", 1.17549435e-38f}};
  layer.params = make_free_value(json::parse(R"([1, -2, 1.5, 1e300, {"b": "c"}])"));
  Document doc{640, 300.0f, {layer, Layer{}}};
  expect_round_trips(Manifest{doc});
}

TEST(JsonWrite, WriteIntoSharesTheWriterOfALargerDocument) {
  std::string out;
  TextWriter writer(out, Layout::Pretty);
  writer.begin_object();
  writer.key("format_version");
  writer.unsigned_integer(1);
  writer.key("global_light");
  write_into(writer, CurvePoint{120.0f, 30.0f});
  writer.end_object();
  EXPECT_EQ(out,
            "{\n"
            "  \"format_version\": 1,\n"
            "  \"global_light\": {\n"
            "    \"input\": 120.0,\n"
            "    \"output\": 30.0\n"
            "  }\n"
            "}");
}

}  // namespace
}  // namespace marblewick_base::json::test_records
