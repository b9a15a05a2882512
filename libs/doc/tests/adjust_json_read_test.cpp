#include "libs/base/json/entry.hpp"
#include "libs/doc/adjust.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace marblewick_doc::adjust {
namespace {

namespace json = marblewick_base::json;
using json::Layout;
using marblewick_testing::json::error_of;
using marblewick_testing::json::read;

Adjustment read_ok(std::string_view text) {
  auto r = read<Adjustment>(text);
  EXPECT_TRUE(r.has_value()) << text << "\n" << (r ? "" : r.error());
  return r ? *r : Adjustment{};
}

constexpr const char* kChannel = R"({"in_black":0,"in_white":1,"gamma":1,"out_black":0,"out_white":1})";

std::string levels_body(const std::string& extra = "") {
  const std::string c = kChannel;
  return R"({"master":)" + c + R"(,"per_channel":[)" + c + "," + c + "," + c + "]" + extra + "}";
}

TEST(AdjustJsonRead, MissingKeysTakeTheirDefaults) {
  struct Case {
    const char* what;
    std::string text;
    Adjustment expected;
  };
  HueSaturation hue_sat{.hue = 10.0f, .saturation = 20.0f, .lightness = 30.0f, .colorize = true};
  const Case cases[] = {
      {"levels: space and black", R"({"Levels":)" + levels_body() + "}", Levels{}},
      {"curves: black and pencil",
       R"({"Curves":{"master":[],"per_channel":[[],[{"input":0.5,"output":0.5}],[]]}})",
       Curves{.per_channel = {{{}, {{0.5f, 0.5f}}, {}}}}},
      {"hue/saturation: the six standard ranges",
       R"({"HueSaturation":{"hue":10,"saturation":20,"lightness":30,"colorize":true}})", hue_sat},
      {"black & white: no tint", R"({"BlackWhite":{"weights":[1,2,3,4,5,6]}})",
       BlackWhite{{1, 2, 3, 4, 5, 6}, std::nullopt}},
      {"black & white: null tint", R"({"BlackWhite":{"weights":[1,2,3,4,5,6],"tint":null}})",
       BlackWhite{{1, 2, 3, 4, 5, 6}, std::nullopt}},
      {"colour lookup: name and size only", R"({"ColorLookup":{"name":"a","size":17}})",
       ColorLookup{.name = "a", .size = 17}},
      {"gradient map: empty stops, dither", R"({"GradientMap":{"stops":[],"reverse":true}})",
       GradientMap{{}, true, false}},
      {"invert as string", R"("Invert")", Invert{}},
      {"invert with null", R"({"Invert":null})", Invert{}},
      {"invert with empty object", R"({"Invert":{}})", Invert{}},
      {"unknown key skipped",
       R"({"BrightnessContrast":{"extra":[1,2],"legacy":false,"contrast":2,"brightness":1}})",
       BrightnessContrast{1.0f, 2.0f, false}},
      {"out of range kept", R"({"Posterize":{"levels":0}})", Posterize{0}},
      {"u32 top", R"({"Posterize":{"levels":4294967295}})", Posterize{4294967295u}},
      {"whole numbers for floats", R"({"Exposure":{"exposure":2,"offset":-1,"gamma":50}})",
       Exposure{2.0f, -1.0f, 50.0f}},
      {"repeated key keeps the later value", R"({"Posterize":{"levels":2,"levels":7}})", Posterize{7}},
      {"tone space as one-key object with null",
       R"({"Levels":)" + levels_body(R"(,"space":{"Cmyk":null})") + "}",
       Levels{.space = ToneSpace::Cmyk}},
      {"tone space as one-key object with {}",
       R"({"Curves":{"master":[],"per_channel":[[],[],[]],"space":{"Lab":{}}}})",
       Curves{.space = ToneSpace::Lab}},
      {"raw bytes at their ends", R"({"Unsupported":{"psd_key":"","raw":[0,255]}})",
       Unsupported{"", {0, 255}}},
      // Array forms: fields in declaration order, trailing defaults left off.
      {"array: brightness/contrast", R"({"BrightnessContrast":[0.1,0.2,false]})",
       BrightnessContrast{0.1f, 0.2f, false}},
      {"array: levels without space and black",
       R"({"Levels":[)" + std::string(kChannel) + ",[" + kChannel + "," + kChannel + "," + kChannel + "]]}",
       Levels{}},
      {"array: curves with space only", R"({"Curves":[[],[[],[],[]],"Cmyk"]})",
       Curves{.space = ToneSpace::Cmyk}},
      {"array: black & white, tint given as null", R"({"BlackWhite":[[1,2,3,4,5,6],null]})",
       BlackWhite{{1, 2, 3, 4, 5, 6}, std::nullopt}},
      {"array: colour lookup, lut given as null", R"({"ColorLookup":["x",null,3]})",
       ColorLookup{.name = "x", .size = 3}},
      {"array: posterize", R"({"Posterize":[4]})", Posterize{4}},
      {"array: component records", R"({"Levels":[[0.1,0.9,2,0,1],[[0,1,1,0,1],[0,1,1,0,1],[0,1,1,0,1]]]})",
       Levels{.master = {0.1f, 0.9f, 2.0f, 0.0f, 1.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_ok(c.text), c.expected);
  }
}

TEST(AdjustJsonRead, DefaultsAreWrittenBack) {
  const auto levels = read_ok(R"({"Levels":)" + levels_body() + "}");
  const std::string id = R"({"in_black":0.0,"in_white":1.0,"gamma":1.0,"out_black":0.0,"out_white":1.0})";
  EXPECT_EQ(json::to_text<Adjustment>(levels, Layout::Compact),
            R"({"Levels":{"master":)" + id + R"(,"per_channel":[)" + id + "," + id + "," + id +
                R"(],"space":"Rgb","black":)" + id + "}}");
  const auto bc = read_ok(R"({"BrightnessContrast":{"brightness":1,"contrast":2,"legacy":true,"x":0}})");
  EXPECT_EQ(json::to_text<Adjustment>(bc, Layout::Compact),
            R"({"BrightnessContrast":{"brightness":1.0,"contrast":2.0,"legacy":true}})");
  EXPECT_EQ(json::to_text<Adjustment>(read_ok(R"({"Invert":{}})"), Layout::Compact), R"("Invert")");
}

TEST(AdjustJsonRead, DoubleBeyondFloatRangeReadsAsInfinity) {
  const auto t = read_ok(R"({"Threshold":{"level":1e39}})");
  EXPECT_EQ(std::get<Threshold>(t).level, std::numeric_limits<float>::infinity());
  const auto n = read_ok(R"({"Threshold":{"level":-1e300}})");
  EXPECT_EQ(std::get<Threshold>(n).level, -std::numeric_limits<float>::infinity());
  // The largest float still reads as itself.
  const auto m = read_ok(R"({"Threshold":{"level":3.4028234663852886e38}})");
  EXPECT_EQ(std::get<Threshold>(m).level, std::numeric_limits<float>::max());
}

constexpr const char* kAllKinds =
    "`BrightnessContrast`, `Levels`, `Curves`, `Exposure`, `Vibrance`, `HueSaturation`, "
    "`ColorBalance`, `BlackWhite`, `ZovovFilter`, `ChannelMixer`, `ColorLookup`, `Invert`, "
    "`Posterize`, `Threshold`, `GradientMap`, `SelectiveColor`, `Unsupported`";

TEST(AdjustJsonRead, ErrorsWordForWord) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string kinds = kAllKinds;
  const Case cases[] = {
      // The outer value.
      {"5", "invalid type: integer `5`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"Levels":{},"Curves":{}})", "invalid value: map, expected map with a single key"},
      {R"("invert")", "unknown variant `invert`, expected one of " + kinds},
      {R"({"Blur":{"radius":1}})", "unknown variant `Blur`, expected one of " + kinds},
      {R"("Levels")", "invalid type: unit variant, expected struct variant"},
      {R"({"Invert":5})", "invalid type: integer `5`, expected unit"},
      {R"({"Invert":{"a":1}})", "invalid type: map, expected unit"},
      {R"({"Invert":[]})", "invalid type: sequence, expected unit"},
      {R"({"Threshold":0.5})", "invalid type: floating point `0.5`, expected struct variant Adjustment::Threshold"},
      {R"({"Threshold":null})", "invalid type: null, expected struct variant Adjustment::Threshold"},
      // Object bodies: the first absent required field in declaration order.
      {R"({"BrightnessContrast":{"brightness":1,"contrast":2}})", "missing field `legacy`"},
      {R"({"BrightnessContrast":{"legacy":true}})", "missing field `brightness`"},
      {R"({"Levels":{"per_channel":[]}})", "invalid length 0, expected an array of length 3"},
      {R"({"ColorLookup":{"name":"a"}})", "missing field `size`"},
      {R"({"Unsupported":{"psd_key":"abcd"}})", "missing field `raw`"},
      // A value is read before absent fields are looked for; keys go in byte order.
      {R"({"BrightnessContrast":{"contrast":"x"}})", R"(invalid type: string "x", expected f32)"},
      {R"({"BrightnessContrast":{"legacy":1,"brightness":"x"}})", R"(invalid type: string "x", expected f32)"},
      // Array bodies.
      {R"({"BrightnessContrast":[0.1,0.2]})",
       "invalid length 2, expected struct variant Adjustment::BrightnessContrast with 3 elements"},
      {R"({"Posterize":[]})", "invalid length 0, expected struct variant Adjustment::Posterize with 1 element"},
      {R"({"Levels":[]})", "invalid length 0, expected struct variant Adjustment::Levels with 4 elements"},
      {R"({"BlackWhite":[[1,2,3,4,5,6]]})",
       "invalid length 1, expected struct variant Adjustment::BlackWhite with 2 elements"},
      {R"({"ColorLookup":["x",null]})",
       "invalid length 2, expected struct variant Adjustment::ColorLookup with 5 elements"},
      {R"({"ColorLookup":["x",3]})", "invalid type: integer `3`, expected a sequence"},
      {R"({"Posterize":[4,5]})", "invalid length 2, expected fewer elements in array"},
      {R"({"Invert":[]})", "invalid type: sequence, expected unit"},
      {R"({"BrightnessContrast":[0.1,"x"]})", R"(invalid type: string "x", expected f32)"},
      // Numbers.
      {R"({"Posterize":{"levels":4.5}})", "invalid type: floating point `4.5`, expected u32"},
      {R"({"Posterize":{"levels":4.0}})", "invalid type: floating point `4.0`, expected u32"},
      {R"({"Posterize":{"levels":-1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"Posterize":{"levels":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"ColorLookup":{"name":"a","size":"33"}})", R"(invalid type: string "33", expected u32)"},
      {R"({"Unsupported":{"psd_key":"abcd","raw":[0,256]}})", "invalid value: integer `256`, expected u8"},
      {R"({"Unsupported":{"psd_key":"abcd","raw":[-1]}})", "invalid value: integer `-1`, expected u8"},
      {R"({"Unsupported":{"psd_key":"abcd","raw":[1.5]}})", "invalid type: floating point `1.5`, expected u8"},
      {R"({"Unsupported":{"psd_key":5,"raw":[]}})", "invalid type: integer `5`, expected a string"},
      {R"({"Unsupported":{"psd_key":"abcd","raw":"AAAA"}})", R"(invalid type: string "AAAA", expected a sequence)"},
      {R"({"Threshold":{"level":null}})", "invalid type: null, expected f32"},
      {R"({"Threshold":{"level":true}})", "invalid type: boolean `true`, expected f32"},
      {R"({"BrightnessContrast":[1,2,1]})", "invalid type: integer `1`, expected a boolean"},
      {R"({"ColorLookup":{"name":"a","size":2,"lut":[0,"x"]}})", R"(invalid type: string "x", expected f32)"},
      // Fixed-length arrays.
      {R"({"HueSaturation":{"hue":0,"saturation":0,"lightness":0,"colorize":false,"ranges":[0,0,0,0,0]}})",
       "invalid type: integer `0`, expected struct HueRange"},
      {R"({"HueSaturation":[0,0,0,false,[[0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]],)"
       R"([0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]]]]})",
       "invalid length 5, expected an array of length 6"},
      {R"({"HueSaturation":[0,0,0,false,[[0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]],)"
       R"([0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]],[0,0,0,[0,0,0,0]]]]})",
       "invalid length 7, expected fewer elements in array"},
      {R"({"HueSaturation":[0,0,0,false,[[0,0,0,[0,0,0]]]]})", "invalid length 3, expected an array of length 4"},
      {R"({"HueSaturation":[0,0,0,false,{}]})", "invalid type: map, expected an array of length 6"},
      {R"({"ColorBalance":{"shadows":[1,2],"midtones":[0,0,0],"highlights":[0,0,0],"preserve_luminosity":true}})",
       "invalid length 2, expected an array of length 3"},
      {R"({"ChannelMixer":[[[1,0,0,0],[0,1,0],[0,0,1,0]],false]})", "invalid length 3, expected an array of length 4"},
      {R"({"ChannelMixer":[[[1,0,0,0],[0,1,0,0]],false]})", "invalid length 2, expected an array of length 3"},
      {R"({"SelectiveColor":[true,[[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0],[0,0,0,0]]]})",
       "invalid length 8, expected an array of length 9"},
      {R"({"BlackWhite":{"weights":[1,2,3,4,5]}})", "invalid length 5, expected an array of length 6"},
      {R"({"BlackWhite":{"weights":[1,2,3,4,5,6],"tint":[1,2]}})", "invalid length 2, expected an array of length 3"},
      {R"({"ZovovFilter":{"color":[1,2,3,4],"density":1,"preserve_luminosity":true}})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"Curves":{"master":[],"per_channel":[[],[]]}})", "invalid length 2, expected an array of length 3"},
      {R"({"GradientMap":{"stops":[[0.5]],"reverse":false}})", "invalid length 1, expected a tuple of size 2"},
      {R"({"GradientMap":{"stops":[[0.5,[1,1]]],"reverse":false}})", "invalid length 2, expected an array of length 3"},
      // Component records.
      {R"({"Levels":{"master":5,"per_channel":[]}})", "invalid type: integer `5`, expected struct LevelsChannel"},
      {R"({"Levels":{"master":{"in_black":0,"in_white":1,"out_black":0,"out_white":1},"per_channel":[]}})",
       "missing field `gamma`"},
      {R"({"Levels":[[0,1],[]]})", "invalid length 2, expected struct LevelsChannel with 5 elements"},
      {R"({"Curves":{"master":[{"input":0}],"per_channel":[[],[],[]]}})", "missing field `output`"},
      {R"({"Curves":{"master":[5],"per_channel":[[],[],[]]}})", "invalid type: integer `5`, expected struct CurvePoint"},
      {R"({"Curves":{"master":[[0,1,2]],"per_channel":[[],[],[]]}})", "invalid length 3, expected fewer elements in array"},
      {R"({"HueSaturation":[0,0,0,false,[{"hue":0,"saturation":0,"lightness":0}]]})", "missing field `bounds`"},
      // Tone spaces.
      {R"({"Levels":)" + levels_body(R"(,"space":"rgb")") + "}", "unknown variant `rgb`, expected one of `Rgb`, `Cmyk`, `Lab`"},
      {R"({"Levels":)" + levels_body(R"(,"space":{"Rgb":1})") + "}", "invalid type: integer `1`, expected unit"},
      {R"({"Levels":)" + levels_body(R"(,"space":{"Rgb":null,"Lab":null})") + "}",
       "invalid value: map, expected map with a single key"},
      {R"({"Levels":)" + levels_body(R"(,"space":2)") + "}", "invalid type: integer `2`, expected string or map"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<Adjustment>(c.text), c.error) << c.text;
}

}  // namespace
}  // namespace marblewick_doc::adjust
