#include "libs/base/json/entry.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/adjust.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace marblewick_doc::adjust {
namespace {

namespace json = marblewick_base::json;
using json::Layout;
using marblewick_testing::json::read;

std::string compact(const Adjustment& a) { return marblewick_testing::json::compact(a); }

constexpr const char* kIdentityChannel =
    R"({"in_black":0.0,"in_white":1.0,"gamma":1.0,"out_black":0.0,"out_white":1.0})";

struct Golden {
  const char* kind;
  Adjustment record;
  std::string text;
};

std::vector<Golden> golden_cases() {
  const std::string id = kIdentityChannel;
  SelectiveColor selective{.relative = true};
  selective.adjustments[0] = {10.0f, -20.0f, 0.0f, 5.5f};
  selective.adjustments[8] = {0.0f, 0.0f, 0.0f, -100.0f};
  return {
      {"BrightnessContrast", BrightnessContrast{10.0f, -5.5f, true},
       R"({"BrightnessContrast":{"brightness":10.0,"contrast":-5.5,"legacy":true}})"},
      {"Levels",
       Levels{.master = {0.1f, 0.9f, 1.2f, 0.0f, 1.0f}, .space = ToneSpace::Cmyk},
       R"({"Levels":{"master":{"in_black":0.1,"in_white":0.9,"gamma":1.2,"out_black":0.0,"out_white":1.0},)"
       R"("per_channel":[)" + id + "," + id + "," + id + R"(],"space":"Cmyk","black":)" + id + "}}"},
      {"Curves",
       Curves{.master = {{0.0f, 0.0f}, {1.0f, 1.0f}},
              .per_channel = {{{}, {{0.5f, 0.25f}}, {}}},
              .space = ToneSpace::Lab,
              .pencil = true},
       R"({"Curves":{"master":[{"input":0.0,"output":0.0},{"input":1.0,"output":1.0}],)"
       R"("per_channel":[[],[{"input":0.5,"output":0.25}],[]],"space":"Lab","black":[],"pencil":true}})"},
      {"Exposure", Exposure{1.5f, -0.1f, 2.2f},
       R"({"Exposure":{"exposure":1.5,"offset":-0.1,"gamma":2.2}})"},
      {"Vibrance", Vibrance{25.0f, -30.0f}, R"({"Vibrance":{"vibrance":25.0,"saturation":-30.0}})"},
      {"HueSaturation", HueSaturation{.hue = 30.0f, .lightness = -10.0f},
       R"({"HueSaturation":{"hue":30.0,"saturation":0.0,"lightness":-10.0,"colorize":false,"ranges":[)"
       R"({"hue":0.0,"saturation":0.0,"lightness":0.0,"bounds":[-45.0,-15.0,15.0,45.0]},)"
       R"({"hue":0.0,"saturation":0.0,"lightness":0.0,"bounds":[15.0,45.0,75.0,105.0]},)"
       R"({"hue":0.0,"saturation":0.0,"lightness":0.0,"bounds":[75.0,105.0,135.0,165.0]},)"
       R"({"hue":0.0,"saturation":0.0,"lightness":0.0,"bounds":[135.0,165.0,195.0,225.0]},)"
       R"({"hue":0.0,"saturation":0.0,"lightness":0.0,"bounds":[195.0,225.0,255.0,285.0]},)"
       R"({"hue":0.0,"saturation":0.0,"lightness":0.0,"bounds":[255.0,285.0,315.0,345.0]}]}})"},
      {"ColorBalance", ColorBalance{{10.0f, 0.0f, -10.0f}, {}, {1.0f, 2.0f, 3.0f}, true},
       R"({"ColorBalance":{"shadows":[10.0,0.0,-10.0],"midtones":[0.0,0.0,0.0],)"
       R"("highlights":[1.0,2.0,3.0],"preserve_luminosity":true}})"},
      {"BlackWhite", BlackWhite{{40.0f, 60.0f, 40.0f, 60.0f, 20.0f, 80.0f}, std::nullopt},
       R"({"BlackWhite":{"weights":[40.0,60.0,40.0,60.0,20.0,80.0],"tint":null}})"},
      {"BlackWhite tinted", BlackWhite{{}, std::array{1.0f, 0.5f, 0.0f}},
       R"({"BlackWhite":{"weights":[0.0,0.0,0.0,0.0,0.0,0.0],"tint":[1.0,0.5,0.0]}})"},
      {"ZovovFilter", ZovovFilter{{0.925f, 0.51f, 0.1f}, 0.25f, true},
       R"({"ZovovFilter":{"color":[0.925,0.51,0.1],"density":0.25,"preserve_luminosity":true}})"},
      {"ChannelMixer",
       ChannelMixer{{{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}}, false},
       R"({"ChannelMixer":{"matrix":[[1.0,0.0,0.0,0.0],[0.0,1.0,0.0,0.0],[0.0,0.0,1.0,0.0]],"monochrome":false}})"},
      {"ColorLookup", ColorLookup{"Warm.cube", LutTable({0.0f, 0.25f, 1.0f}), 2, true, false},
       R"({"ColorLookup":{"name":"Warm.cube","lut":[0.0,0.25,1.0],"size":2,"tetrahedral":true,"dither":false}})"},
      {"ColorLookup without table", ColorLookup{.name = "Look", .size = 33, .dither = true},
       R"({"ColorLookup":{"name":"Look","lut":null,"size":33,"tetrahedral":false,"dither":true}})"},
      {"Invert", Invert{}, R"("Invert")"},
      {"Posterize", Posterize{4}, R"({"Posterize":{"levels":4}})"},
      {"Posterize u32 max", Posterize{4294967295u}, R"({"Posterize":{"levels":4294967295}})"},
      {"Threshold", Threshold{0.5f}, R"({"Threshold":{"level":0.5}})"},
      {"GradientMap",
       GradientMap{{{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {1.0f, 0.5f, 0.25f}}}, true, false},
       R"({"GradientMap":{"stops":[[0.0,[0.0,0.0,0.0]],[1.0,[1.0,0.5,0.25]]],"reverse":true,"dither":false}})"},
      {"SelectiveColor", selective,
       R"({"SelectiveColor":{"relative":true,"adjustments":[[10.0,-20.0,0.0,5.5],)"
       R"([0.0,0.0,0.0,0.0],[0.0,0.0,0.0,0.0],[0.0,0.0,0.0,0.0],[0.0,0.0,0.0,0.0],)"
       R"([0.0,0.0,0.0,0.0],[0.0,0.0,0.0,0.0],[0.0,0.0,0.0,0.0],[0.0,0.0,0.0,-100.0]]}})"},
      {"Unsupported", Unsupported{"brit", {0, 255, 16}},
       R"({"Unsupported":{"psd_key":"brit","raw":[0,255,16]}})"},
  };
}

TEST(AdjustJsonWrite, GoldenTextsOfEveryKind) {
  const auto cases = golden_cases();
  std::array<bool, std::variant_size_v<Adjustment>> kinds_seen{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    kinds_seen[c.record.index()] = true;
    EXPECT_EQ(compact(c.record), c.text);
  }
  for (std::size_t i = 0; i < kinds_seen.size(); ++i) EXPECT_TRUE(kinds_seen[i]) << "kind " << i;
}

TEST(AdjustJsonWrite, GoldenTextsReadBackEqualAndRewriteIdentically) {
  for (const auto& c : golden_cases()) {
    SCOPED_TRACE(c.kind);
    const auto back = read<Adjustment>(c.text);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, c.record);
    EXPECT_EQ(compact(*back), c.text);
    // The pretty layout and the value tree carry the same record.
    const auto from_pretty = read<Adjustment>(json::to_text<Adjustment>(c.record, Layout::Pretty));
    ASSERT_TRUE(from_pretty.has_value()) << from_pretty.error();
    EXPECT_EQ(*from_pretty, c.record);
    const auto from_value = json::read<Adjustment>(json::to_value<Adjustment>(c.record));
    ASSERT_TRUE(from_value.has_value()) << from_value.error();
    EXPECT_EQ(*from_value, c.record);
  }
}

TEST(AdjustJsonWrite, PrettyLayout) {
  EXPECT_EQ(json::to_text<Adjustment>(Posterize{4}, Layout::Pretty), "{\n  \"Posterize\": {\n    \"levels\": 4\n  }\n}");
  EXPECT_EQ(json::to_text<Adjustment>(Invert{}, Layout::Pretty), "\"Invert\"");
  EXPECT_EQ(json::to_text<Adjustment>(BlackWhite{}, Layout::Pretty),
            "{\n  \"BlackWhite\": {\n    \"weights\": [\n      0.0,\n      0.0,\n      0.0,\n"
            "      0.0,\n      0.0,\n      0.0\n    ],\n    \"tint\": null\n  }\n}");
}

TEST(AdjustJsonWrite, FloatTexts) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(compact(Threshold{0.1f}), R"({"Threshold":{"level":0.1}})");
  EXPECT_EQ(compact(Threshold{1.0f / 3.0f}), R"({"Threshold":{"level":0.33333334}})");
  EXPECT_EQ(compact(Threshold{-0.0f}), R"({"Threshold":{"level":-0.0}})");
  EXPECT_EQ(compact(Threshold{std::numeric_limits<float>::quiet_NaN()}), R"({"Threshold":{"level":null}})");
  EXPECT_EQ(compact(ColorLookup{"x", LutTable({inf, -inf}), 1}),
            R"({"ColorLookup":{"name":"x","lut":[null,null],"size":1,"tetrahedral":false,"dither":false}})");
}

TEST(AdjustJsonWrite, ValueTreeSortsKeysAndWidensFloats) {
  EXPECT_EQ(json::to_value<Adjustment>(Threshold{0.1f}).dump(), R"({"Threshold":{"level":0.10000000149011612}})");
  EXPECT_EQ(json::to_value<Adjustment>(Invert{}).dump(), R"("Invert")");
  const std::string id = R"({"gamma":1.0,"in_black":0.0,"in_white":1.0,"out_black":0.0,"out_white":1.0})";
  EXPECT_EQ(json::to_value<Adjustment>(Levels{}).dump(), R"({"Levels":{"black":)" + id + R"(,"master":)" + id +
                                             R"(,"per_channel":[)" + id + "," + id + "," + id +
                                             R"(],"space":"Rgb"}})");
}

TEST(AdjustJsonWrite, WriterEmbedsTheRecordInALargerDocument) {
  std::string out;
  marblewick_base::json::TextWriter writer(out, Layout::Compact);
  writer.begin_object();
  writer.key("content");
  json::write_into<Adjustment>(writer, Posterize{3});
  writer.key("next");
  json::write_into<Adjustment>(writer, Invert{});
  writer.end_object();
  EXPECT_EQ(out, R"({"content":{"Posterize":{"levels":3}},"next":"Invert"})");
}

}  // namespace
}  // namespace marblewick_doc::adjust
