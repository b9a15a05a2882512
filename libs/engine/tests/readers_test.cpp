#include "libs/engine/commands/readers.hpp"

#include "libs/engine/session.hpp"
#include "libs/testing/engine/layer_tree.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace marblewick_engine::commands {
namespace {

using nlohmann::json;
using marblewick_testing::engine::id_of;
using marblewick_testing::engine::layer_tree;

std::string error_text(const EngineError& e) { return e.text(); }

TEST(ExplicitLayer, NumbersAndTypes) {
  Session s;
  EXPECT_EQ(explicit_layer(s, json::parse(R"({"layer":0})")).value(), marblewick_doc::LayerId{0});
  EXPECT_EQ(explicit_layer(s, json::parse(R"({"layer":null})")).value(), std::nullopt);
  EXPECT_EQ(explicit_layer(s, json::parse(R"([1])")).value(), std::nullopt);
  const struct {
    const char* params;
    const char* text;
  } errors[] = {
      {R"({"layer":-1})", "layer id -1 is not a non-negative integer"},
      {R"({"layer":3.0})", "layer id 3.0 is not a non-negative integer"},
      {R"({"layer":true})", "`layer` must be an id or a name, not true"},
      {R"({"layer":[1,2]})", "`layer` must be an id or a name, not [1,2]"},
      {R"({"layer":"Sky"})", "no active document"},
  };
  for (const auto& c : errors) {
    auto r = explicit_layer(s, json::parse(c.params));
    ASSERT_FALSE(r) << c.params;
    EXPECT_EQ(error_text(r.error()), c.text) << c.params;
  }
}

TEST(ExplicitLayer, NamesExactThenLowered) {
  Session s;
  s.add_document(layer_tree("Sky sky G{ Dup } Dup"), std::nullopt);
  const Document& doc = *s.active_doc()->doc;
  auto find = [&](const char* name) { return explicit_layer(s, json{{"layer", name}}).value(); };
  EXPECT_EQ(find("sky"), id_of(doc, "sky"));
  EXPECT_EQ(find("Sky"), id_of(doc, "Sky"));
  // Both lower to "sky": the later of the walk wins.
  EXPECT_EQ(find("SKY"), id_of(doc, "sky"));
  // Walk order puts the top-level "Dup" after the group's contents.
  EXPECT_EQ(find("Dup"), doc.layers.back().id);

  auto missing = explicit_layer(s, json{{"layer", "Moon"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(),
            "no layer named \"Moon\"; the document's layers are " +
                std::to_string(doc.layers.back().id.value) + " \"Dup\", " +
                std::to_string(id_of(doc, "Dup").value) + " \"Dup\", " +
                std::to_string(doc.layers[2].id.value) + " \"G\", " +
                std::to_string(id_of(doc, "sky").value) + " \"sky\", " +
                std::to_string(id_of(doc, "Sky").value) +
                " \"Sky\" (a `layer` param takes an id or a name)");
}

TEST(LayerParam, FallsBackToActiveLayer) {
  Session s;
  auto none = layer_param(s, json::object());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "no active layer");
  s.add_document(layer_tree("A B"), std::nullopt);
  EXPECT_EQ(layer_param(s, json::object()).value(), id_of(*s.active_doc()->doc, "B"));
  s.add_document(layer_tree(""), std::nullopt);
  EXPECT_EQ(layer_param(s, json::object()).error().text(), "no active layer");
  EXPECT_EQ(explicit_layer(s, json{{"layer", "x"}}).error().text(),
            "no layer named \"x\"; the document has no layers");
}

TEST(LayerListing, TwentyNewestThenACount) {
  std::string tree;
  for (int i = 0; i < 25; ++i) tree += "L" + std::to_string(i) + " ";
  const Document doc = layer_tree(tree);
  const std::string text = layer_listing(doc);
  EXPECT_NE(text.find("\"L24\""), std::string::npos);
  EXPECT_NE(text.find("\"L5\""), std::string::npos);
  EXPECT_EQ(text.find("\"L4\""), std::string::npos);
  EXPECT_NE(text.find(", \u2026 5 more (see `document.inspect`) (a `layer` param"),
            std::string::npos);
}

TEST(LayerListing, QuotesAndCutsNames) {
  Document doc = layer_tree("A");
  const std::uint64_t id = doc.layers[0].id.value;
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {std::string("t\tr\rn\nz") + '\0', R"("t\tr\rn\nz\0")"},
      {"nb\u00a0sp\u200b", R"("nb\u{a0}sp\u{200b}")"},
      {std::string(64, 'x'), "\"" + std::string(64, 'x') + "\""},
      {std::string(70, 'y'), "\"" + std::string(64, 'y') + "\u2026\""},
      {"\u00e9t\u00e9", "\"\u00e9t\u00e9\""},
  };
  for (const auto& c : cases) {
    doc.layers[0].name = c.name;
    EXPECT_EQ(layer_listing(doc), "the document's layers are " + std::to_string(id) + " " +
                                      c.shown + " (a `layer` param takes an id or a name)");
  }
}

TEST(ColorParam, FormsAndDefaults) {
  const Color4 fallback{0.1f, 0.2f, 0.3f, 0.4f};
  const struct {
    const char* params;
    Color4 expected;
  } cases[] = {
      {R"({})", fallback},
      {R"({"color":null})", fallback},
      {R"({"color":"##ff0000"})", {1, 0, 0, 1}},
      {R"({"color":"00ff00"})", {0, 1, 0, 1}},
      {R"({"color":"#fff"})", fallback},
      {R"({"color":"#ffffff8"})", fallback},
      {R"({"color":"#00000080"})", {0, 0, 0, 128.0f / 255.0f}},
      {R"({"color":[1,2]})", fallback},
      {R"({"color":[0.5,"x",1]})", {0.5f, 0, 1, 1}},
      {R"({"color":[0,0,0,0.5,9]})", {0, 0, 0, 0.5f}},
      {R"({"color":[2,-1,0]})", {2, -1, 0, 1}},
      {R"({"color":{"r":1}})", fallback},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(color_param("edit.fill", json::parse(c.params), "color", fallback).value(),
              c.expected)
        << c.params;
  }
  auto huge = color_param("edit.fill", json::parse(R"({"color":[0,1e39,0]})"), "color", fallback);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().text(),
            "invalid parameters for `edit.fill`: `color` must fit a finite 32-bit number");
}

TEST(ParseHex, PairsAndSigns) {
  EXPECT_EQ(parse_hex("+f+f+f"), (Color4{15 / 255.0f, 15 / 255.0f, 15 / 255.0f, 1}));
  EXPECT_EQ(parse_hex("gg0000"), std::nullopt);
  EXPECT_EQ(parse_hex("-10000"), std::nullopt);
  EXPECT_EQ(parse_hex("ABCDEF"), (Color4{0xab / 255.0f, 0xcd / 255.0f, 0xef / 255.0f, 1}));
}

TEST(Integers, MarginAnd32Bit) {
  EXPECT_EQ(int_(json::parse(R"({"margin":-4})")), -4);
  EXPECT_EQ(int_(json::parse(R"({"margin":2.5})")), 3);
  EXPECT_EQ(int_(json::parse(R"({"margin":18446744073709551615})")), INT64_MAX);
  EXPECT_EQ(int_(json::parse(R"({"margin":"7"})")), std::nullopt);
  EXPECT_EQ(int_(json::parse(R"(7)")), std::nullopt);

  const json p = json::parse(R"({"a":2.5,"b":-2.5,"c":"12","d":2147483647.6,"e":-2147483648})");
  EXPECT_EQ(int_i32("select.rect", p, "a").value(), 3);
  EXPECT_EQ(int_i32("select.rect", p, "b").value(), -3);
  EXPECT_EQ(int_i32("select.rect", p, "c").value(), std::nullopt);
  EXPECT_EQ(int_i32("select.rect", p, "e").value(), INT32_MIN);
  EXPECT_EQ(int_i32("select.rect", p, "missing").value(), std::nullopt);
  EXPECT_EQ(int_i32("select.rect", p, "d").error().text(),
            "invalid parameters for `select.rect`: `d` = 2147483648 is outside the 32-bit "
            "coordinate range");
}

TEST(U32Id, Range) {
  EXPECT_EQ(u32_id("c", "id", json(4294967295u)).value(), 4294967295u);
  const struct {
    json value;
    const char* shown;
  } bad_values[] = {{json(4294967296u), "4294967296"}, {json(-1), "-1"},
                    {json(1.0), "1.0"},               {json("3"), "\"3\""},
                    {json(nullptr), "null"}};
  for (const auto& c : bad_values) {
    EXPECT_EQ(u32_id("layerComp.apply", "comp", c.value).error().text(),
              std::string("invalid parameters for `layerComp.apply`: `comp` = ") + c.shown +
                  " is not a valid id (0..=4294967295)");
  }
}

TEST(LayerPanelOption, TrueUnlessStoredFalse) {
  EXPECT_TRUE(layer_panel_option(json::object(), "expandNewEffects"));
  EXPECT_TRUE(layer_panel_option(json::parse(R"({"ui.layersPanelOptions":3})"), "x"));
  EXPECT_TRUE(layer_panel_option(json::parse(R"({"ui.layersPanelOptions":{"x":1}})"), "x"));
  EXPECT_FALSE(layer_panel_option(json::parse(R"({"ui.layersPanelOptions":{"x":false}})"), "x"));
  EXPECT_TRUE(layer_panel_option(json::parse(R"({"ui":{"layersPanelOptions":{"x":false}}})"), "x"));
}

TEST(CheckF32Values, NumbersAndDepth) {
  EXPECT_TRUE(check_f32_values("c", json::parse(R"({"a":[1,"x",null,true,3.4e38]})")));
  EXPECT_EQ(check_f32_values("layer.layerStyle.set", json::parse(R"({"a":{"b":[3.5e38]}})"))
                .error()
                .text(),
            "invalid parameters for `layer.layerStyle.set`: `number` must fit a finite 32-bit "
            "number");
  auto nested = [](int depth) {
    json v = 1;
    for (int i = 0; i < depth; ++i) v = json::array({v});
    return v;
  };
  EXPECT_TRUE(check_f32_values("c", nested(64)));
  EXPECT_EQ(check_f32_values("c", nested(65)).error().text(),
            "invalid parameters for `c`: parameters nested deeper than 64 levels");
}

}  // namespace
}  // namespace marblewick_engine::commands

namespace marblewick_engine::commands {
namespace {

TEST(NonNegative, StoredEitherWay) {
  EXPECT_EQ(non_negative(nlohmann::json(3)), 3u);  // built in code: signed
  EXPECT_EQ(non_negative(nlohmann::json::parse("3")), 3u);
  EXPECT_EQ(non_negative(nlohmann::json(-1)), std::nullopt);
  EXPECT_EQ(non_negative(nlohmann::json(3.0)), std::nullopt);
  Session s;
  EXPECT_EQ(explicit_layer(s, nlohmann::json{{"layer", 4}}).value(), marblewick_doc::LayerId{4});
}

}  // namespace
}  // namespace marblewick_engine::commands
