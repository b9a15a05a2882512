#include "libs/paint/brush/preset.hpp"
#include "libs/paint/brush/settings.hpp"

#include "libs/base/json/entry.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace marblewick_paint::brush {
namespace {

namespace json = marblewick_base::json;

std::expected<BrushSettings, std::string> read(std::string_view text) {
  return json::read_text_refusing_duplicates<BrushSettings>(text);
}

TEST(BrushSettings, DefaultsAndKeys) {
  auto brush = read("{}");
  ASSERT_TRUE(brush);
  EXPECT_EQ(*brush, BrushSettings{});
  const nlohmann::json value = json::to_value(*brush);
  EXPECT_EQ(value.size(), 34u);
  EXPECT_FALSE(value.contains("ornament"));
  EXPECT_FALSE(value.contains("square"));
  EXPECT_EQ(read("[]"), BrushSettings{});
  EXPECT_EQ(read(R"({"size":35,"unknown":[1,{"a":2}]})")->size, 35.0f);
  EXPECT_EQ(read(R"({"size":7})")->size, 7.0f);
  EXPECT_EQ(read(R"({"color":[1,0,0,1]})")->color, (Rgba{1, 0, 0, 1}));
  EXPECT_FALSE(read(R"({"pressure_size":false})")->pressureSize);
  EXPECT_EQ(read(R"({"pressure_opacity":true})")->pressureOpacity, true);
  EXPECT_EQ(read(R"({"ornament":null})")->ornament, std::nullopt);
  EXPECT_FALSE(json::to_value(*read(R"({"square":false})")).contains("square"));
  EXPECT_EQ(json::to_value(*read(R"({"square":true})"))["square"], true);
}

TEST(BrushSettings, RefusedValues) {
  for (const char* text :
       {R"({"size":"20"})", R"({"size":null})", R"({"flipX":1})", R"({"seed":-1})", R"({"seed":1.5})",
        R"({"color":[1,0,0]})", R"({"pressureSize":true,"pressure_size":false})", R"({"size":1,"size":2})",
        R"({"tip":"sampled"})", R"({"tip":{"round":null,"sampled":null}})", R"({"tip":"Round"})",
        R"({"shapeDynamics":{"enabled":true,"enabled":false}})", R"({"texture":{"pattern":{"procedural":{"style":"paper","size":1}}}})",
        "null", "3"}) {
    EXPECT_FALSE(read(text)) << text;
  }
  EXPECT_EQ(read(R"({"pressureSize":true,"pressure_size":false})").error(), "duplicate field `pressureSize`");
  std::string long_array = "[";
  for (int i = 0; i < 37; ++i) long_array += i ? ",null" : "20";
  EXPECT_FALSE(read(long_array + "]"));
}

TEST(BrushSettings, ArrayFormAndTips) {
  BrushSettings b;
  b.size = 33;
  b.tip.value = SampledTip{tile::GrayTile(1, 1, {9})};
  b.seed = 12;
  nlohmann::json array = nlohmann::json::array();
  // The array form in table order reads like the object.
  const nlohmann::json object = json::to_value(b);
  const char* order[] = {"size", "hardness", "spacing", "spacingEnabled", "opacity", "flow", "pressureSize",
                         "pressureOpacity", "color", "background", "erase", "mode", "tip", "ornament",
                         "angle", "roundness", "flipX", "flipY", "aliased", "square", "shapeDynamics",
                         "scattering", "texture", "dualBrush", "colorDynamics", "transfer", "pose", "noise",
                         "wetEdges", "buildUp", "buildUpRate", "smoothing", "protectTexture", "locks",
                         "mixer", "seed"};
  for (const char* key : order) {
    if (std::string_view(key) == "ornament") {
      array.push_back(nullptr);
    } else if (std::string_view(key) == "square") {
      array.push_back(false);
    } else {
      array.push_back(object.at(key));
    }
  }
  ASSERT_EQ(array.size(), 36u);
  EXPECT_EQ(json::read<BrushSettings>(array), b);
  EXPECT_EQ(read(R"({"tip":{"round":null}})")->tip, TipShape{});
  // A stored tip with its full tile loaded is written as sampled.
  BrushSettings stored;
  const auto full = std::make_shared<const tile::GrayTile>(2, 1, std::vector<std::uint16_t>{1, 2});
  stored.tip.value = StoredTip{tile::StoredTile{"k", 2, 1, full, full}};
  auto back = read(json::to_text(stored));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->tip, (TipShape{SampledTip{*full}}));
  std::get<StoredTip>(stored.tip.value).value.full = nullptr;
  back = read(json::to_text(stored));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->tip, stored.tip);
}

TEST(BrushSettings, NonFiniteFloatsReadBack) {
  BrushSettings b;
  b.size = NAN;
  b.angle = INFINITY;
  b.shapeDynamics.size.jitter = -INFINITY;
  auto back = read(json::to_text(b));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->size, 0.0f);
  EXPECT_EQ(back->angle, FLT_MAX);
  EXPECT_EQ(back->shapeDynamics.size.jitter, -FLT_MAX);
}

TEST(BrushSettings, BoundedForRender) {
  auto bounded_size = [](float size) {
    BrushSettings b;
    b.size = size;
    b.dualBrush.size = size;
    const auto out = b.bounded_for_render();
    EXPECT_EQ(out.size, out.dualBrush.size);
    return out.size;
  };
  EXPECT_EQ(bounded_size(NAN), 0.5f);
  EXPECT_EQ(bounded_size(INFINITY), 0.5f);
  EXPECT_EQ(bounded_size(0), 0.5f);
  EXPECT_EQ(bounded_size(1e6f), 5000.0f);
  EXPECT_EQ(bounded_size(30), 30.0f);
  auto bounded_scatter = [](float jitter) {
    BrushSettings b;
    b.scattering.scatter.jitter = jitter;
    b.dualBrush.scatter = jitter;
    const auto out = b.bounded_for_render();
    EXPECT_EQ(out.scattering.scatter.jitter, out.dualBrush.scatter);
    return out.dualBrush.scatter;
  };
  EXPECT_EQ(bounded_scatter(-1), 0.0f);
  EXPECT_EQ(bounded_scatter(12), 10.0f);
  EXPECT_EQ(bounded_scatter(NAN), 0.0f);
  BrushSettings b;
  b.ornament = zelvo_ornament::tips::Ornament{.name = "Dots",
                                               .frames = {{1, 1, {255}}},
                                               .spacing = 0.8f};
  EXPECT_TRUE(b.bounded_for_render().ornament);
  b.ornament->name = " \t";
  EXPECT_FALSE(b.bounded_for_render().ornament);
  EXPECT_TRUE(b.ornament);  // the stored brush keeps it
}

TEST(Sections, Defaults) {
  EXPECT_EQ(json::read_text<ColorDynamics>("{}")->perTip, true);
  EXPECT_EQ(json::read_text<Smoothing>("[]"), Smoothing{});
  EXPECT_EQ(json::read_text<mixer::MixerSettings>("{}"), mixer::MixerSettings{});
  const auto texture = json::read_text<Texture>("{}");
  EXPECT_EQ(texture->pattern, (Pattern{ProceduralPattern{PatternStyle::Paper, 128, 1}}));
  EXPECT_EQ(json::to_text(Dynamic{}, json::Layout::Compact),
            R"({"jitter":0.0,"control":"off","fadeSteps":25,"minimum":0.0,"curve":[[0.0,0.0],[1.0,1.0]]})");
  EXPECT_EQ(json::to_text(Smoothing{}, json::Layout::Compact),
            R"({"enabled":true,"amount":0.0,"pulledString":false,"catchUp":true,"catchUpOnEnd":true,"adjustForZoom":true})");
}

TEST(Sections, ReadRules) {
  EXPECT_EQ(json::read_text<Dynamic>(R"({"control":"fade"})")->control, Control::Fade);
  EXPECT_EQ(json::read_text<Dynamic>(R"({"control":{"fade":null}})")->control, Control::Fade);
  EXPECT_FALSE(json::read_text<Dynamic>(R"({"control":"Fade"})"));
  EXPECT_FALSE(json::read_text<Dynamic>(R"({"control":{"fade":1}})"));
  EXPECT_FALSE(json::read_text<Scattering>(R"({"count":2.0})"));
  EXPECT_FALSE(json::read_text<Scattering>(R"({"count":4294967296})"));
  EXPECT_EQ(json::read_text<Scattering>(R"({"count":40})")->count, 40u);
  EXPECT_EQ(json::read_text<Scattering>("[true]"), (Scattering{.enabled = true}));
  EXPECT_FALSE(json::read_text<Scattering>("[true,{},false,1,{},0]"));
  EXPECT_FALSE(json::read_text<Scattering>("null"));
  EXPECT_TRUE(json::read_text<Pattern>(R"({"procedural":{"style":"dots","size":3,"seed":4,"x":1}})"));
}

TEST(Pattern, StoredWrittenAsTileWhenLoaded) {
  const auto full = std::make_shared<const tile::GrayTile>(1, 1, std::vector<std::uint16_t>{7});
  Texture texture;
  texture.pattern.value = StoredPattern{tile::StoredTile{"k", 1, 1, full, full}};
  auto back = json::read_text<Texture>(json::to_text(texture));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->pattern, (Pattern{TilePattern{*full}}));
  EXPECT_FALSE(json::read_text<Pattern>(R"("tile")"));
  EXPECT_FALSE(json::read_text<Pattern>(R"({"procedural":{"style":"Paper","size":1,"seed":1}})"));
}

TEST(Pose, WireForm) {
  const auto both = json::read_text<Pose>(R"({"overrideTilt":true})");
  EXPECT_TRUE(both->overrideTiltX && both->overrideTiltY);
  const auto one = json::read_text<Pose>(R"({"overrideTilt":true,"overrideTiltX":false})");
  EXPECT_FALSE(one->overrideTiltX);
  EXPECT_TRUE(one->overrideTiltY);
  const nlohmann::json written = json::to_value(*one);
  EXPECT_EQ(written["overrideTilt"], false);
  EXPECT_EQ(written["overrideTiltX"], false);
  EXPECT_EQ(written["overrideTiltY"], true);
  EXPECT_EQ(written.size(), 10u);
  EXPECT_FALSE(json::read_text<Pose>(R"({"overrideTiltX":null})"));
  EXPECT_FALSE(json::read_text<Pose>(R"([false,0,0,0,1,false,null])"));
  EXPECT_EQ(json::read_text<Pose>(R"([true,0,0,0,1,false,true])")->overrideTiltX, true);
}

TEST(MixerState, WritesEveryKey) {
  const mixer::MixerState clean{.color = mixer::Rgba{0, 0, 0, 1}};
  EXPECT_EQ(json::to_text(clean, json::Layout::Compact),
            R"({"reservoir":null,"amount":0.0,"pickup":null,"color":[0.0,0.0,0.0,1.0]})");
}

TEST(BrushPreset, JsonForm) {
  auto preset = json::read_text_refusing_duplicates<BrushPreset>(R"({"name":"A","brush":{}})");
  ASSERT_TRUE(preset);
  EXPECT_EQ(*preset, (BrushPreset{.name = "A"}));
  const nlohmann::json written = json::to_value(*preset);
  EXPECT_EQ(written.size(), 3u);
  EXPECT_EQ(written["builtin"], false);
  auto colored = json::read_text<BrushPreset>(R"({"name":"A","brush":{},"captures":{"color":true}})");
  EXPECT_EQ(colored->captures, (PresetCaptures{true, true, true}));
  EXPECT_EQ(json::to_value(*colored)["captures"].size(), 3u);
  EXPECT_EQ(json::read_text<BrushPreset>(R"(["A",{}])"), preset);
  for (const char* text : {R"(["A"])", R"(["A",{},false,"",[],{},1])", R"("A")",
                           R"({"name":"A","brush":{},"builtin":null})", R"({"brush":{}})"}) {
    EXPECT_FALSE(json::read_text<BrushPreset>(text)) << text;
  }
  EXPECT_EQ(json::read_text<BrushPreset>(R"({"brush":{}})").error(), "missing field `name`");
  EXPECT_FALSE(json::read_text<std::vector<BrushPreset>>(R"([{"name":"A","brush":{}},{"name":1,"brush":{}}])"));
}

TEST(BrushPreset, Find) {
  const std::vector<BrushPreset> list{{.name = "Soft Round"}, {.name = "soft round"}, {.name = "\xc3\x89t\xc3\xa9"}};
  EXPECT_EQ(presets::find(list, "SOFT ROUND"), &list[0]);
  EXPECT_EQ(presets::find(list, "Soft Round "), nullptr);
  EXPECT_EQ(presets::find(list, "\xc3\xa9t\xc3\xa9"), nullptr);  // non-ASCII case is not folded
  EXPECT_EQ(presets::find({}, ""), nullptr);
}

TEST(BrushPreset, Picking) {
  BrushSettings current;
  current.size = 40;
  current.smoothing.amount = 0.7f;
  current.shapeDynamics.enabled = true;
  BrushSettings preset;
  preset.size = 45;
  preset.hardness = 0;
  preset.locks.noise = true;
  BrushSettings expected = preset;
  expected.smoothing = current.smoothing;
  expected.locks = current.locks;
  EXPECT_EQ(picked_over(preset, current), expected);

  current.locks.shapeDynamics = true;
  const auto locked = picked_over(preset, current);
  EXPECT_EQ(locked.shapeDynamics, current.shapeDynamics);
  EXPECT_EQ(locked.size, 45.0f);

  // Protected texture: the current pattern and scale, the preset's depth.
  current = BrushSettings{};
  current.protectTexture = true;
  current.texture.enabled = true;
  current.texture.scale = 3;
  current.texture.pattern.value = ProceduralPattern{PatternStyle::Dots, 64, 9};
  preset = BrushSettings{};
  preset.texture.enabled = true;
  preset.texture.depth = 0.4f;
  auto kept = picked_over(preset, current);
  EXPECT_EQ(kept.texture.pattern, current.texture.pattern);
  EXPECT_EQ(kept.texture.scale, 3.0f);
  EXPECT_EQ(kept.texture.depth, 0.4f);
  EXPECT_TRUE(kept.protectTexture);
  preset.texture.enabled = false;
  kept = picked_over(preset, current);
  EXPECT_EQ(kept.texture.pattern, preset.texture.pattern);
  EXPECT_FALSE(kept.protectTexture);
  current.locks.protectTexture = true;
  current.protectTexture = false;
  preset.protectTexture = true;
  EXPECT_FALSE(picked_over(preset, current).protectTexture);
}

}  // namespace
}  // namespace marblewick_paint::brush
