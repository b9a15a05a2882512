// The settings records of the effect kinds: shadows, glows, bevel and
// emboss, satin, stroke and the three overlays.

#include "libs/doc/tests/effects_samples.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace marblewick_doc::effects::testing {
namespace {

// Cases whose texts are built when the test runs.
struct BuiltCase {
  std::string input;
  std::string expected;
};

// The object form of v with `key` replaced by the JSON text `value`.
template <typename T>
nlohmann::json with_key(const T& v, const std::string& key, std::string_view value) {
  nlohmann::json j = json::to_value(v);
  j[key] = json::parse(value).value();
  return j;
}

// The object form of v with its keys in reverse byte order of the text (the
// reader must not care).
template <typename T>
std::string reversed_keys(const T& v) {
  const nlohmann::json j = json::to_value(v);
  std::string text = "{";
  for (auto it = j.rbegin(); it != j.rend(); ++it) {
    if (text.size() > 1) text += ",";
    text += nlohmann::json(it.key()).dump() + ":" + it.value().dump();
  }
  return text + "}";
}

TEST(EffectsShadow, ReadsAnyKeyOrderAndSkipsExtraKeys) {
  const Shadow s = sample_shadow();
  EXPECT_EQ(read<Shadow>(reversed_keys(s)).value(), s);
  EXPECT_EQ(json::read<Shadow>(with_key(s, "blur", "[1, {}]")).value(), s);
  EXPECT_EQ(compact(json::read<Shadow>(with_key(s, "blur", "1")).value()), compact(s));
}

TEST(EffectsShadow, EveryFieldIsRequired) {
  const Shadow s = sample_shadow();
  for (const char* key : {"common", "color", "angle", "use_global_light", "distance", "spread",
                          "size", "contour", "anti_alias", "noise", "knocks_out"}) {
    EXPECT_EQ(error_of<Shadow>(without_key(s, key)), "missing field `" + std::string(key) + "`");
  }
  // Command parameter names are not keys of the record.
  nlohmann::json camel = json::to_value(s);
  camel["useGlobalLight"] = camel["use_global_light"];
  camel.erase("use_global_light");
  EXPECT_EQ(json::read<Shadow>(camel).error(), "missing field `use_global_light`");
  nlohmann::json upper = json::to_value(s);
  upper["Angle"] = upper["angle"];
  upper.erase("angle");
  EXPECT_EQ(json::read<Shadow>(upper).error(), "missing field `angle`");
  // No default for an inner shadow either.
  EXPECT_EQ(error_of<Effect>(R"({"InnerShadow": )" + without_key(s, "knocks_out") + "}"),
            "missing field `knocks_out`");
}

TEST(EffectsShadow, ValuesAreStoredAsRead) {
  const Shadow s = sample_shadow();
  EXPECT_EQ(json::read<Shadow>(with_key(s, "distance", "5"))->distance, 5.0f);
  nlohmann::json odd = json::to_value(s);
  odd["spread"] = 1.5;
  odd["distance"] = -3;
  odd["angle"] = 725;
  const Shadow back = json::read<Shadow>(odd).value();
  EXPECT_EQ(back.spread, 1.5f);
  EXPECT_EQ(back.distance, -3.0f);
  EXPECT_EQ(back.angle, 725.0f);
  EXPECT_EQ(read<Shadow>(compact(back)).value(), back);
  EXPECT_EQ(json::read<Shadow>(with_key(s, "use_global_light", "1")).error(),
            "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(json::read<Shadow>(with_key(s, "angle", R"("up")")).error(),
            "invalid type: string \"up\", expected f32");
  Shadow other = s;
  other.knocks_out = !s.knocks_out;
  EXPECT_NE(Effect(InnerShadowEffect{s}), Effect(InnerShadowEffect{other}));
}

TEST(EffectsGlow, ReadsAndRefuses) {
  const Glow g = sample_glow();
  EXPECT_EQ(read<Glow>(reversed_keys(g)).value(), g);
  const BuiltCase cases[] = {
      {without_key(g, "source"), "missing field `source`"},
      {R"({"common": {"enabled": true, "blend": "Normal", "opacity": 1}})", "missing field `paint`"},
      {with_key(g, "technique", R"("precise")").dump(),
       "unknown variant `precise`, expected `Softer` or `Precise`"},
      {with_key(g, "source", R"("Inner")").dump(),
       "unknown variant `Inner`, expected `Center` or `Edge`"},
      {with_key(g, "anti_alias", "0").dump(), "invalid type: integer `0`, expected a boolean"},
      {"1", "invalid type: integer `1`, expected struct Glow"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<Glow>(c.input), c.expected) << c.input;
  }
  // Missing both paint and noise names paint.
  nlohmann::json two = json::to_value(g);
  two.erase("paint");
  two.erase("noise");
  EXPECT_EQ(json::read<Glow>(two).error(), "missing field `paint`");
  EXPECT_EQ(json::read<Glow>(with_key(g, "technique", R"("Precise")"))->technique,
            GlowTechnique::Precise);
  nlohmann::json wide = json::to_value(g);
  wide["spread"] = 1.5;
  wide["size"] = 5;
  EXPECT_EQ(json::read<Glow>(wide)->spread, 1.5f);
  EXPECT_EQ(json::read<Glow>(wide)->size, 5.0f);
  EXPECT_EQ(error_of<Effect>(R"({"OuterGlow": )" + without_key(g, "source") + "}"),
            "missing field `source`");
}

TEST(EffectsGlow, ArrayFormAndEquality) {
  const Glow g = sample_glow();
  const nlohmann::json object = json::to_value(g);
  nlohmann::json array = nlohmann::json::array();
  for (const char* key : {"common", "paint", "technique", "spread", "size", "contour",
                          "anti_alias", "range", "jitter", "noise", "source"}) {
    array.push_back(object.at(key));
  }
  EXPECT_EQ(json::read<Glow>(array).value(), g);
  array.erase(array.size() - 1);
  EXPECT_EQ(json::read<Glow>(array).error(),
            "invalid length 10, expected struct Glow with 11 elements");

  Glow jittered = g;
  jittered.jitter = 0.25f;
  EXPECT_NE(jittered, g);
  EXPECT_EQ(read<Glow>(compact(jittered))->jitter, 0.25f);
  // The same settings as outer and inner glow: equal records, equal bodies.
  EXPECT_EQ(json::to_value(Effect(OuterGlowEffect{g})).dump().substr(13),
            json::to_value(Effect(InnerGlowEffect{g})).dump().substr(13));

  Glow noisy = g;
  noisy.noise = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(noisy, noisy);
  EXPECT_EQ(json::read<Glow>(json::to_value(noisy)).error(), "invalid type: null, expected f32");

  for (const FxPaint& paint : {FxPaint(GradientPaint{two_stop_gradient()}),
                               FxPaint(PatternPaint{"Dots", "", 0.5f})}) {
    Glow painted = g;
    painted.paint = paint;
    EXPECT_EQ(read<Glow>(compact(painted)).value(), painted);
    EXPECT_EQ(json::read<Glow>(json::to_value(painted)).value(), painted);
  }
}

// The eighteen values of a bevel in field order, cut to `count`.
nlohmann::json bevel_array(const Bevel& b, std::size_t count) {
  const nlohmann::json object = json::to_value(b);
  const char* keys[] = {"enabled", "style", "technique", "depth", "up", "size",
                        "soften", "angle", "altitude", "use_global_light", "gloss_contour",
                        "gloss_anti_alias", "highlight", "highlight_color", "shadow",
                        "shadow_color", "contour", "texture"};
  nlohmann::json array = nlohmann::json::array();
  for (std::size_t i = 0; i < count; ++i) array.push_back(object.at(keys[i]));
  return array;
}

TEST(EffectsBevel, ObjectFormDefaultsAndRefusals) {
  Bevel b = sample_bevel();
  b.texture = sample_texture();
  EXPECT_EQ(read<Bevel>(compact(b)).value(), b);
  EXPECT_EQ(json::read<Bevel>(json::to_value(b)).value(), b);

  Bevel bare = sample_bevel();
  bare.contour.reset();
  const std::string text = compact(bare);
  EXPECT_NE(text.find(R"("contour":null,"texture":null})"), std::string::npos) << text;
  EXPECT_EQ(read<Bevel>(text).value(), bare);

  nlohmann::json lean = json::to_value(sample_bevel());
  lean.erase("gloss_anti_alias");
  lean.erase("contour");
  lean.erase("texture");
  const Bevel read_lean = json::read<Bevel>(lean).value();
  EXPECT_FALSE(read_lean.gloss_anti_alias);
  EXPECT_FALSE(read_lean.contour);
  EXPECT_FALSE(read_lean.texture);

  // Shaped like the other kinds: "common" is skipped, "enabled" required.
  nlohmann::json like_others = json::to_value(sample_bevel());
  like_others["common"] = json::to_value(kCommon);
  EXPECT_EQ(json::read<Bevel>(like_others).value(), sample_bevel());
  EXPECT_EQ(json::to_value(json::read<Bevel>(like_others).value()).dump().find("common"), std::string::npos);
  like_others.erase("enabled");
  EXPECT_EQ(json::read<Bevel>(like_others).error(), "missing field `enabled`");

  nlohmann::json two = json::to_value(sample_bevel());
  two.erase("depth");
  two.erase("shadow");
  EXPECT_EQ(json::read<Bevel>(two).error(), "missing field `depth`");

  const ErrorCase cases[] = {
      {R"({"contour": "Linear", "range": 0.5})", "missing field `anti_alias`"},
      {R"(["Linear", 0.5])", "invalid length 2, expected struct BevelContour with 3 elements"},
      {"true", "invalid type: boolean `true`, expected struct BevelContour"},
  };
  expect_errors<BevelContour>(cases);
  const BevelTexture texture = sample_texture();
  const BuiltCase texture_cases[] = {
      {without_key(texture, "phase"), "missing field `phase`"},
      {with_key(texture, "phase", "[3]").dump(), "invalid length 1, expected a tuple of size 2"},
      {with_key(texture, "phase", "3").dump(), "invalid type: integer `3`, expected a tuple of size 2"},
      {R"(["a", "b", 1, 1, false, true])", "invalid length 6, expected struct BevelTexture with 7 elements"},
  };
  for (const auto& c : texture_cases) {
    EXPECT_EQ(error_of<BevelTexture>(c.input), c.expected) << c.input;
  }
  EXPECT_EQ(json::read<BevelTexture>(with_key(texture, "phase", "[3, -2]"))->phase,
            std::pair(3.0f, -2.0f));

  const std::string styles =
      "expected one of `OuterBevel`, `InnerBevel`, `Emboss`, `PillowEmboss`, `StrokeEmboss`";
  EXPECT_EQ(json::read<Bevel>(with_key(b, "style", R"("Bevel")")).error(),
            "unknown variant `Bevel`, " + styles);
  EXPECT_EQ(json::read<Bevel>(with_key(b, "style", R"("emboss")")).error(),
            "unknown variant `emboss`, " + styles);
  EXPECT_EQ(json::read<Bevel>(with_key(b, "technique", R"("Chisel")")).error(),
            "unknown variant `Chisel`, expected one of `Smooth`, `ChiselHard`, `ChiselSoft`");
  EXPECT_EQ(json::read<Bevel>(with_key(b, "up", "1")).error(),
            "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(json::read<Bevel>(with_key(b, "depth", "1"))->depth, 1.0f);
  EXPECT_EQ(json::read<Bevel>(with_key(b, "depth", "25"))->depth, 25.0f);
  EXPECT_EQ(json::read<Bevel>(with_key(b, "size", "-4"))->size, -4.0f);
  EXPECT_EQ(error_of<Bevel>("null"), "invalid type: null, expected struct Bevel");
}

TEST(EffectsBevel, ArrayFormStopsOnlyAfterTheRequiredFields) {
  Bevel b = sample_bevel();
  b.texture = sample_texture();
  EXPECT_EQ(json::read<Bevel>(bevel_array(b, 18)).value(), b);
  Bevel no_texture = b;
  no_texture.texture.reset();
  EXPECT_EQ(json::read<Bevel>(bevel_array(b, 17)).value(), no_texture);
  Bevel neither = no_texture;
  neither.contour.reset();
  EXPECT_EQ(json::read<Bevel>(bevel_array(b, 16)).value(), neither);
  const std::string expected = " expected struct Bevel with 18 elements";
  EXPECT_EQ(json::read<Bevel>(bevel_array(b, 15)).error(), "invalid length 15," + expected);
  EXPECT_EQ(json::read<Bevel>(bevel_array(b, 12)).error(), "invalid length 12," + expected);
  EXPECT_EQ(json::read<Bevel>(bevel_array(b, 11)).error(), "invalid length 12," + expected);
  EXPECT_EQ(json::read<Bevel>(bevel_array(b, 3)).error(), "invalid length 3," + expected);
  nlohmann::json long_array = bevel_array(b, 18);
  long_array.push_back(nullptr);
  EXPECT_EQ(json::read<Bevel>(long_array).error(),
            "invalid length 19, expected fewer elements in array");
}

TEST(EffectsBevel, EqualityCoversTheToneFlags) {
  Bevel a = sample_bevel();
  Bevel b = a;
  b.highlight.enabled = !a.highlight.enabled;
  EXPECT_NE(a, b);
  a.use_global_light = true;
  nlohmann::json j = json::to_value(a);
  j.erase("altitude");
  EXPECT_EQ(json::read<Bevel>(j).error(), "missing field `altitude`");
}

TEST(EffectsSatin, AllFieldsRequired) {
  const Satin s = sample_satin();
  EXPECT_EQ(read<Satin>(reversed_keys(s)).value(), s);
  EXPECT_EQ(error_of<Satin>(without_key(s, "invert")), "missing field `invert`");
  nlohmann::json array = nlohmann::json::array();
  const nlohmann::json object = json::to_value(s);
  for (const char* key : {"common", "color", "angle", "distance", "size", "contour", "anti_alias"}) {
    array.push_back(object.at(key));
  }
  EXPECT_EQ(json::read<Satin>(array).error(),
            "invalid length 7, expected struct Satin with 8 elements");
  array.push_back(object.at("invert"));
  EXPECT_EQ(json::read<Satin>(array).value(), s);
  EXPECT_EQ(json::read<Satin>(with_key(s, "blur", "3")).value(), s);
  EXPECT_EQ(error_of<Effect>(R"({"Satin": "x"})"), "invalid type: string \"x\", expected struct Satin");
}

TEST(EffectsStroke, OverprintDefaultsAndPositionShapes) {
  const StrokeFx s = sample_stroke();
  StrokeFx plain = s;
  plain.overprint = false;
  EXPECT_EQ(read<StrokeFx>(without_key(s, "overprint")).value(), plain);
  const nlohmann::json object = json::to_value(s);
  nlohmann::json four = nlohmann::json::array(
      {object["common"], object["size"], object["position"], object["paint"]});
  EXPECT_EQ(json::read<StrokeFx>(four).value(), plain);
  four.push_back(true);
  EXPECT_EQ(json::read<StrokeFx>(four).value(), s);
  EXPECT_EQ(error_of<StrokeFx>(R"([{"enabled": true, "blend": "Normal", "opacity": 1}, 3, "Center"])"),
            "invalid length 3, expected struct StrokeFx with 5 elements");
  EXPECT_EQ(error_of<Effect>(R"({"Stroke": false})"),
            "invalid type: boolean `false`, expected struct StrokeFx");

  EXPECT_EQ(read<StrokePosition>(R"("Center")").value(), StrokePosition::Center);
  EXPECT_EQ(read<StrokePosition>(R"({"Center": null})").value(), StrokePosition::Center);
  EXPECT_EQ(error_of<StrokePosition>(R"("center")"),
            "unknown variant `center`, expected one of `Outside`, `Inside`, `Center`");
  EXPECT_EQ(error_of<StrokePosition>(R"({"Center": 1})"), "invalid type: integer `1`, expected unit");
  EXPECT_NE(s, plain);
  EXPECT_EQ(json::read<StrokeFx>(with_key(s, "size", "5"))->size, 5.0f);
}

TEST(EffectsOverlays, PatternOverlayDefaultsAndRequiredKeys) {
  const auto read_overlay = [](std::string_view body) {
    return read<Effect>(std::string(R"({"PatternOverlay": )") + std::string(body) + "}");
  };
  const std::string common = R"("common": {"enabled": true, "blend": "Multiply", "opacity": 0.75})";
  const auto minimal = read_overlay("{" + common + R"(, "name": "Dots", "id": "", "scale": 1})");
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(*minimal, Effect(PatternOverlayEffect{kCommon, "Dots", "", 1.0f, 0.0f, true, {0.0f, 0.0f}}));
  EXPECT_EQ(compact(*minimal),
            R"({"PatternOverlay":{"common":{"enabled":true,"blend":"Multiply","opacity":0.75},)"
            R"("name":"Dots","id":"","scale":1.0,"angle":0.0,"link":true,"phase":[0.0,0.0]}})");
  EXPECT_EQ(read_overlay("{" + common + R"(, "name": "Dots", "id": ""})").error(),
            "missing field `scale`");
  EXPECT_EQ(read_overlay("{" + common + R"(, "name": "Dots", "scale": 1})").error(),
            "missing field `id`");
  EXPECT_EQ(read_overlay("{" + common + R"(, "name": "D", "id": "", "scale": 1, "link": 1})").error(),
            "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(read_overlay("{" + common + R"(, "name": "D", "id": "", "scale": 1, "phase": 2})").error(),
            "invalid type: integer `2`, expected a tuple of size 2");
  EXPECT_EQ(read_overlay("{" + common + R"(, "name": "D", "id": "", "scale": 1, "phase": [2]})").error(),
            "invalid length 1, expected a tuple of size 2");
  const auto odd = read_overlay("{" + common + R"(, "name": "D", "id": "", "scale": 0, "angle": 725})");
  EXPECT_EQ(std::get<PatternOverlayEffect>(odd.value()).angle, 725.0f);
  EXPECT_EQ(std::get<PatternOverlayEffect>(odd.value()).scale, 0.0f);
}

TEST(EffectsOverlays, ColorAndGradientOverlaysRequireEveryKey) {
  const std::string common = R"("common": {"enabled": true, "blend": "Multiply", "opacity": 0.75})";
  EXPECT_EQ(error_of<Effect>("{\"ColorOverlay\": {" + common + "}}"), "missing field `color`");
  EXPECT_EQ(error_of<Effect>("{\"GradientOverlay\": {" + common + ", \"gradient\": " +
                             compact(Gradient::default_gradient()) + "}}"),
            "missing field `dither`");
  EXPECT_EQ(error_of<Effect>(R"({"GradientOverlay": [1, 2, 3]})"),
            "invalid type: sequence, expected struct variant");
}

}  // namespace
}  // namespace marblewick_doc::effects::testing
