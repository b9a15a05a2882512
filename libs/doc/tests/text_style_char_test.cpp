// The character style: defaults, both written forms, reading (object and
// array forms, defaults, enumeration names, ranges, list elements), equality
// with NaN, the number walk and round trips through both writers.

#include "libs/doc/tests/text_style_samples.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace marblewick_doc::text::testing {
namespace {

using marblewick_base::json::Layout;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

constexpr std::string_view kDefaultText =
    R"({"font_family":"","font_style":"","postscript_name":null,"weight":400,"italic":false,)"
    R"("size_pt":12.0,"color":{"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0},"tracking":0.0,)"
    R"("leading_pt":null,"baseline_shift_pt":0.0,"horizontal_scale":1.0,"vertical_scale":1.0,)"
    R"("underline":false,"strikethrough":false,"faux_bold":false,"faux_italic":false,)"
    R"("kerning":"Metrics","kern":0.0,"caps":"Normal","baseline":"Normal","ligatures":true,)"
    R"("discretionary_ligatures":false,"features":[],"variations":[],"language":null})";

constexpr std::string_view kFullText =
    R"({"font_family":"Source Serif","arabic_font_family":"Amiri","font_style":"Semibold Italic",)"
    R"("postscript_name":"SourceSerif-SemiboldIt","weight":600,"italic":true,"size_pt":14.5,)"
    R"("color":{"mode":"Cmyk","c":[0.1,0.2,0.3,0.4],"alpha":0.5},"tracking":-25.0,)"
    R"("leading_pt":18.0,"baseline_shift_pt":2.5,"horizontal_scale":0.9,"vertical_scale":1.1,)"
    R"("underline":true,"strikethrough":true,"faux_bold":true,"faux_italic":true,)"
    R"("kerning":"Optical","kern":30.0,"caps":"SmallCaps","baseline":"Superscript",)"
    R"("ligatures":false,"discretionary_ligatures":true,)"
    R"("features":[{"tag":"ss01","value":1},{"tag":"salt","value":3}],)"
    R"("variations":[{"axis":"wght","value":612.5},{"axis":"opsz","value":14.0}],)"
    R"("language":"sr-Latn-RS","style_sheet":7})";

TEST(TextStyleChar, DefaultsAreTheDocumentedOnes) {
  const CharStyle s;
  EXPECT_EQ(s.font_family, "");
  EXPECT_EQ(s.arabic_font_family, "");
  EXPECT_EQ(s.font_style, "");
  EXPECT_EQ(s.postscript_name, std::nullopt);
  EXPECT_EQ(s.weight, 400);
  EXPECT_FALSE(s.italic);
  EXPECT_EQ(s.size_pt, 12.0f);
  EXPECT_EQ(s.color, (Color{ColorMode::Rgb, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f}));
  EXPECT_EQ(s.tracking, 0.0f);
  EXPECT_EQ(s.leading_pt, std::nullopt);
  EXPECT_EQ(s.baseline_shift_pt, 0.0f);
  EXPECT_EQ(s.horizontal_scale, 1.0f);
  EXPECT_EQ(s.vertical_scale, 1.0f);
  EXPECT_FALSE(s.underline || s.strikethrough || s.faux_bold || s.faux_italic);
  EXPECT_EQ(s.kerning, Kerning::Metrics);
  EXPECT_EQ(s.kern, 0.0f);
  EXPECT_EQ(s.caps, Caps::Normal);
  EXPECT_EQ(s.baseline, FontBaseline::Normal);
  EXPECT_TRUE(s.ligatures);
  EXPECT_FALSE(s.discretionary_ligatures);
  EXPECT_TRUE(s.features.empty());
  EXPECT_TRUE(s.variations.empty());
  EXPECT_EQ(s.language, std::nullopt);
  EXPECT_EQ(s.style_sheet, std::nullopt);
}

TEST(TextStyleChar, GoldenTexts) {
  // The default style: 25 keys, no Arabic family, no link, three nulls.
  EXPECT_EQ(compact(CharStyle{}), kDefaultText);
  EXPECT_EQ(json::to_value(CharStyle{}).size(), 25u);
  // Every field set: all 27 keys in field order.
  EXPECT_EQ(compact(full_char_style()), kFullText);
  EXPECT_EQ(json::to_value(full_char_style()).size(), 27u);
  // The value tree holds its keys in byte order and widens 32-bit floats.
  EXPECT_EQ(
      tree_text(CharStyle{}),
      R"({"baseline":"Normal","baseline_shift_pt":0.0,"caps":"Normal",)"
      R"("color":{"alpha":1.0,"c":[0.0,0.0,0.0,0.0],"mode":"Rgb"},"discretionary_ligatures":false,)"
      R"("faux_bold":false,"faux_italic":false,"features":[],"font_family":"","font_style":"",)"
      R"("horizontal_scale":1.0,"italic":false,"kern":0.0,"kerning":"Metrics","language":null,)"
      R"("leading_pt":null,"ligatures":true,"postscript_name":null,"size_pt":12.0,)"
      R"("strikethrough":false,"tracking":0.0,"underline":false,"variations":[],)"
      R"("vertical_scale":1.0,"weight":400})");
  CharStyle tenth;
  tenth.size_pt = 0.1f;
  EXPECT_EQ(json::to_value(tenth).at("size_pt").dump(), "0.10000000149011612");
  EXPECT_NE(compact(tenth).find(R"("size_pt":0.1,)"), std::string::npos);
}

TEST(TextStyleChar, WrittenFormsReadBackEqual) {
  for (const CharStyle& s : {CharStyle{}, full_char_style()}) {
    EXPECT_EQ(read<CharStyle>(compact(s)).value(), s);
    EXPECT_EQ(read<CharStyle>(json::to_text(s, Layout::Pretty)).value(), s);
    EXPECT_EQ(json::read<CharStyle>(json::to_value(s)).value(), s);
  }
  // A tag layout would ignore is still kept and written back as given.
  const auto short_tag = read<CharStyle>(R"({"features": [{"tag": "ss1", "value": 2}]})");
  ASSERT_TRUE(short_tag.has_value());
  EXPECT_NE(compact(*short_tag).find(R"("features":[{"tag":"ss1","value":2}])"), std::string::npos);
}

TEST(TextStyleChar, ReadsObjectsAndArraysWithDefaults) {
  const ReadCase<CharStyle> cases[] = {
      {"{}", [](CharStyle&) {}},
      {"[]", [](CharStyle&) {}},
      {R"({"leading_pt": null})", [](CharStyle&) {}},
      {R"({"postscript_name": null, "language": null, "style_sheet": null})", [](CharStyle&) {}},
      // Parameter names of the type commands and other foreign keys are ignored.
      {R"({"fontSize": 30, "font": "Inter", "bold": true, "leading": 9, "Size_pt": 1})",
       [](CharStyle&) {}},
      {R"({"size_pt": 14})", [](CharStyle& s) { s.size_pt = 14.0f; }},
      {R"({"size_pt": 1e39})",
       [](CharStyle& s) { s.size_pt = std::numeric_limits<float>::infinity(); }},
      {R"({"leading_pt": 14.5})", [](CharStyle& s) { s.leading_pt = 14.5f; }},
      {R"({"weight": 0})", [](CharStyle& s) { s.weight = 0; }},
      {R"({"weight": 65535})", [](CharStyle& s) { s.weight = 65535; }},
      {R"({"style_sheet": 0})", [](CharStyle& s) { s.style_sheet = 0u; }},
      {R"({"style_sheet": 4294967295})", [](CharStyle& s) { s.style_sheet = 4294967295u; }},
      {R"({"ligatures": false})", [](CharStyle& s) { s.ligatures = false; }},
      {R"({"discretionary_ligatures": true})", [](CharStyle& s) { s.discretionary_ligatures = true; }},
      {R"({"caps": "SmallCaps"})", [](CharStyle& s) { s.caps = Caps::SmallCaps; }},
      {R"({"caps": {"SmallCaps": null}})", [](CharStyle& s) { s.caps = Caps::SmallCaps; }},
      {R"({"kerning": "Off", "baseline": "Subscript"})",
       [](CharStyle& s) {
         s.kerning = Kerning::Off;
         s.baseline = FontBaseline::Subscript;
       }},
      {R"({"arabic_font_family": "Amiri", "language": "ar-EG"})",
       [](CharStyle& s) {
         s.arabic_font_family = "Amiri";
         s.language = "ar-EG";
       }},
      {R"({"color": ["Lab", [0.5, 0.25, 0.75, 0], 1]})",
       [](CharStyle& s) { s.color = {ColorMode::Lab, {0.5f, 0.25f, 0.75f, 0.0f}, 1.0f}; }},
      // Feature tags are kept as given; elements take either form and ignore other keys.
      {R"({"features": [{"tag": "ss1", "value": 2, "note": "x"}, ["liga", 0]]})",
       [](CharStyle& s) { s.features = {{"ss1", 2}, {"liga", 0}}; }},
      {R"({"variations": [["wdth", 87], {"value": -0.5, "axis": "slnt"}]})",
       [](CharStyle& s) { s.variations = {{"wdth", 87.0f}, {"slnt", -0.5f}}; }},
      {R"(["Inter"])", [](CharStyle& s) { s.font_family = "Inter"; }},
      {R"(["Inter", "", "Bold", null, 700])",
       [](CharStyle& s) {
         s.font_family = "Inter";
         s.font_style = "Bold";
         s.weight = 700;
       }},
      // A repeated key keeps its later value.
      {R"({"size_pt": 9, "size_pt": 10})", [](CharStyle& s) { s.size_pt = 10.0f; }},
  };
  for (const auto& c : cases) {
    CharStyle expected;
    c.edit(expected);
    const auto got = read<CharStyle>(c.input);
    ASSERT_TRUE(got.has_value()) << c.input << ": " << got.error();
    EXPECT_EQ(*got, expected) << c.input;
  }
}

TEST(TextStyleChar, ReadErrorsAreExact) {
  const std::string caps = "one of `Normal`, `SmallCaps`, `AllCaps`";
  const BuiltErrorCase cases[] = {
      {R"("Inter")", R"(invalid type: string "Inter", expected struct CharStyle)"},
      {"null", "invalid type: null, expected struct CharStyle"},
      {"12", "invalid type: integer `12`, expected struct CharStyle"},
      {"true", "invalid type: boolean `true`, expected struct CharStyle"},
      {R"({"weight": 400.5})", "invalid type: floating point `400.5`, expected u16"},
      {R"({"weight": 400.0})", "invalid type: floating point `400.0`, expected u16"},
      {R"({"weight": 4e2})", "invalid type: floating point `400.0`, expected u16"},
      {R"({"weight": 65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"weight": -1})", "invalid value: integer `-1`, expected u16"},
      {R"({"weight": null})", "invalid type: null, expected u16"},
      {R"({"style_sheet": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"style_sheet": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"style_sheet": 3.0})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"style_sheet": "3"})", R"(invalid type: string "3", expected u32)"},
      {R"({"size_pt": null})", "invalid type: null, expected f32"},
      {R"({"size_pt": "big"})", R"(invalid type: string "big", expected f32)"},
      {R"({"leading_pt": true})", "invalid type: boolean `true`, expected f32"},
      {R"({"font_family": null})", "invalid type: null, expected a string"},
      {R"({"postscript_name": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"italic": 0})", "invalid type: integer `0`, expected a boolean"},
      {R"({"ligatures": null})", "invalid type: null, expected a boolean"},
      {R"({"caps": "smallcaps"})", "unknown variant `smallcaps`, expected " + caps},
      {R"({"caps": {"smallcaps": null}})", "unknown variant `smallcaps`, expected " + caps},
      {R"({"caps": null})", "invalid type: null, expected string or map"},
      {R"({"caps": 1})", "invalid type: integer `1`, expected string or map"},
      {R"({"caps": {"SmallCaps": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"caps": {"SmallCaps": null, "AllCaps": null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"kerning": "None"})",
       "unknown variant `None`, expected one of `Metrics`, `Optical`, `Off`"},
      {R"({"baseline": "Super"})",
       "unknown variant `Super`, expected one of `Normal`, `Superscript`, `Subscript`"},
      {R"({"color": null})", "invalid type: null, expected struct Color"},
      {R"({"color": {"mode": "Rgb", "c": [0, 0, 0, 0]}})", "missing field `alpha`"},
      {R"({"color": {"mode": "Rgb", "c": [0, 0, 0], "alpha": 1}})",
       "invalid length 3, expected an array of length 4"},
      {R"({"features": {}})", "invalid type: map, expected a sequence"},
      {R"({"features": null})", "invalid type: null, expected a sequence"},
      {R"({"variations": "wght"})", R"(invalid type: string "wght", expected a sequence)"},
      {R"({"features": [{"tag": "liga"}]})", "missing field `value`"},
      {R"({"features": [{"value": 1}]})", "missing field `tag`"},
      {R"({"variations": [{"value": 1}]})", "missing field `axis`"},
      {R"({"variations": [{"axis": "wght"}]})", "missing field `value`"},
      {R"({"features": [["liga"]]})", "invalid length 1, expected struct FontFeature with 2 elements"},
      {R"({"features": [[]]})", "invalid length 0, expected struct FontFeature with 2 elements"},
      {R"({"variations": [["wght"]]})",
       "invalid length 1, expected struct FontVariation with 2 elements"},
      {R"({"features": [["liga", 1, 2]]})", "invalid length 3, expected fewer elements in array"},
      {R"({"variations": [["wght", 1, 2]]})", "invalid length 3, expected fewer elements in array"},
      {R"({"features": ["liga"]})", R"(invalid type: string "liga", expected struct FontFeature)"},
      {R"({"variations": [3]})", "invalid type: integer `3`, expected struct FontVariation"},
      {R"({"features": [{"tag": "liga", "value": 70000}]})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"features": [{"tag": "liga", "value": 1.5}]})",
       "invalid type: floating point `1.5`, expected u16"},
      {R"({"variations": [{"axis": "wght", "value": null}]})", "invalid type: null, expected f32"},
      // The array form: elements by field order, 27 at most.
      {"[5]", "invalid type: integer `5`, expected a string"},
      {R"(["Inter", "", "Bold", null, "700"])", R"(invalid type: string "700", expected u16)"},
      // Elements are read before the length is checked.
      {R"(["", null])", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<CharStyle>(c.input), c.expected) << c.input;
  }
}

TEST(TextStyleChar, ArrayFormHoldsAtMostTwentySevenFields) {
  nlohmann::json array = nlohmann::json::array();
  const nlohmann::json object = json::to_value(full_char_style());
  CharStyle::fields().each([&](const auto& field) {
    array.push_back(object.at(std::string(field.key)));
    return true;
  });
  EXPECT_EQ(json::read<CharStyle>(array).value(), full_char_style());
  array.push_back(nullptr);
  EXPECT_EQ(json::read<CharStyle>(array).error(),
            "invalid length 28, expected fewer elements in array");
}

TEST(TextStyleChar, EveryFieldTakesPartInEqualityAndSurvivesBothWriters) {
  // One change per field; each must make the style unequal to the default
  // and come back from both written forms.
  const std::vector<std::function<void(CharStyle&)>> edits = {
      [](CharStyle& s) { s.font_family = "Inter"; },
      [](CharStyle& s) { s.arabic_font_family = "Amiri"; },
      [](CharStyle& s) { s.font_style = "Bold"; },
      [](CharStyle& s) { s.postscript_name = ""; },
      [](CharStyle& s) { s.weight = 401; },
      [](CharStyle& s) { s.italic = true; },
      [](CharStyle& s) { s.size_pt = std::nextafter(12.0f, 13.0f); },
      [](CharStyle& s) { s.color.mode = ColorMode::Grayscale; },
      [](CharStyle& s) { s.color.c[3] = 1.0f; },
      [](CharStyle& s) { s.color.alpha = 0.0f; },
      [](CharStyle& s) { s.tracking = -0.001f; },
      [](CharStyle& s) { s.leading_pt = 0.0f; },
      [](CharStyle& s) { s.baseline_shift_pt = 3.0f; },
      [](CharStyle& s) { s.horizontal_scale = 0.0f; },
      [](CharStyle& s) { s.vertical_scale = -1.0f; },
      [](CharStyle& s) { s.underline = true; },
      [](CharStyle& s) { s.strikethrough = true; },
      [](CharStyle& s) { s.faux_bold = true; },
      [](CharStyle& s) { s.faux_italic = true; },
      [](CharStyle& s) { s.kerning = Kerning::Optical; },
      [](CharStyle& s) { s.kern = 1e-30f; },
      [](CharStyle& s) { s.caps = Caps::AllCaps; },
      [](CharStyle& s) { s.baseline = FontBaseline::Subscript; },
      [](CharStyle& s) { s.ligatures = false; },
      [](CharStyle& s) { s.discretionary_ligatures = true; },
      [](CharStyle& s) { s.features = {{"liga", 0}}; },
      [](CharStyle& s) { s.features = {{"liga", 0}, {"liga", 1}}; },
      [](CharStyle& s) { s.variations = {{"wght", 400.0f}}; },
      [](CharStyle& s) { s.language = "en"; },
      [](CharStyle& s) { s.style_sheet = 0u; },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    CharStyle s;
    edits[i](s);
    EXPECT_NE(s, CharStyle{}) << "edit " << i;
    EXPECT_EQ(read<CharStyle>(compact(s)).value(), s) << "edit " << i;
    EXPECT_EQ(json::read<CharStyle>(json::to_value(s)).value(), s) << "edit " << i;
  }
  // Lists compare element by element, in order.
  CharStyle ab, ba;
  ab.features = {{"ss01", 1}, {"ss02", 1}};
  ba.features = {{"ss02", 1}, {"ss01", 1}};
  EXPECT_NE(ab, ba);
}

TEST(TextStyleChar, NaNIsUnequalToItselfAndWritesAsNull) {
  const std::vector<std::function<void(CharStyle&)>> edits = {
      [](CharStyle& s) { s.tracking = kNaN; },
      [](CharStyle& s) { s.leading_pt = kNaN; },
      [](CharStyle& s) { s.color.c[1] = kNaN; },
      [](CharStyle& s) { s.variations = {{"wght", kNaN}}; },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    CharStyle s;
    edits[i](s);
    const CharStyle copy = s;
    EXPECT_FALSE(s == copy) << "edit " << i;
  }
  CharStyle s;
  s.tracking = kNaN;
  const nlohmann::json value = json::to_value(s);
  EXPECT_TRUE(value.at("tracking").is_null());
  EXPECT_NE(compact(s).find(R"("tracking":null,)"), std::string::npos);
  EXPECT_EQ(json::read<CharStyle>(value).error(), "invalid type: null, expected f32");

  // An infinity likewise; an optional float left null instead reads as none.
  s.tracking = 0.0f;
  s.leading_pt = -std::numeric_limits<float>::infinity();
  EXPECT_EQ(json::read<CharStyle>(json::to_value(s)).value(), CharStyle{});
}

TEST(TextStyleChar, NumberWalkNamesEachNumberByItsPath) {
  CharStyle s = full_char_style();
  s.features = {{"liga", 1}};
  s.variations = {{"wght", 500.0f}, {"opsz", kNaN}};
  std::vector<std::string> paths;
  const auto stop = json::walk_numbers(s, [&](std::string_view path, const json::Number& n) -> std::optional<std::string> {
    paths.emplace_back(path);
    if (auto* f = std::get_if<float>(&n); f && std::isnan(*f)) return "not finite: " + std::string(path);
    return std::nullopt;
  });
  EXPECT_EQ(stop, "not finite: variations[1].value");
  const std::vector<std::string> expected = {
      "weight", "size_pt", "color.c[0]", "color.c[1]", "color.c[2]", "color.c[3]", "color.alpha",
      "tracking", "leading_pt", "baseline_shift_pt", "horizontal_scale", "vertical_scale", "kern",
      "features[0].value", "variations[0].value", "variations[1].value"};
  EXPECT_EQ(paths, expected);

  // The link is a number too; an absent one is not visited.
  s.variations.clear();
  paths.clear();
  EXPECT_EQ(json::walk_numbers(s, [&](std::string_view path, const json::Number&) -> std::optional<std::string> {
              paths.emplace_back(path);
              return std::nullopt;
            }),
            std::nullopt);
  EXPECT_EQ(paths.back(), "style_sheet");
}

// Random styles of finite values through both writers and back, equal.
TEST(TextStyleChar, RandomStylesRoundTripThroughBothWriters) {
  std::mt19937 rng(20240611);
  const auto finite = [&] {
    for (;;) {
      const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
      if (std::isfinite(f)) return f;
    }
  };
  const auto coin = [&] { return (rng() & 1u) != 0; };
  const std::string texts[] = {"", "Inter", "Noto Sans CJK", "\"quoted\" \\ tab\t", "Zürich",
                               "\xE6\x98\x8E\xE6\x9C\x9D", "nul\x01"};
  const auto text = [&] { return texts[rng() % std::size(texts)]; };
  for (int round = 0; round < 300; ++round) {
    CharStyle s;
    s.font_family = text();
    s.arabic_font_family = coin() ? text() : "";
    s.font_style = text();
    if (coin()) s.postscript_name = text();
    s.weight = static_cast<std::uint16_t>(rng());
    s.italic = coin();
    s.size_pt = finite();
    s.color = {static_cast<ColorMode>(rng() % 8), {finite(), finite(), finite(), finite()}, finite()};
    s.tracking = finite();
    if (coin()) s.leading_pt = finite();
    s.baseline_shift_pt = finite();
    s.horizontal_scale = finite();
    s.vertical_scale = finite();
    s.underline = coin();
    s.strikethrough = coin();
    s.faux_bold = coin();
    s.faux_italic = coin();
    s.kerning = static_cast<Kerning>(rng() % 3);
    s.kern = finite();
    s.caps = static_cast<Caps>(rng() % 3);
    s.baseline = static_cast<FontBaseline>(rng() % 3);
    s.ligatures = coin();
    s.discretionary_ligatures = coin();
    for (unsigned i = rng() % 3; i > 0; --i) s.features.push_back({text(), static_cast<std::uint16_t>(rng())});
    for (unsigned i = rng() % 3; i > 0; --i) s.variations.push_back({text(), finite()});
    if (coin()) s.language = text();
    if (coin()) s.style_sheet = static_cast<std::uint32_t>(rng());

    EXPECT_EQ(read<CharStyle>(compact(s)).value(), s) << compact(s);
    EXPECT_EQ(read<CharStyle>(json::to_text(s, Layout::Pretty)).value(), s);
    EXPECT_EQ(json::read<CharStyle>(json::to_value(s)).value(), s) << tree_text(s);
  }
}

}  // namespace
}  // namespace marblewick_doc::text::testing
