// Named text styles: resolution through the basic, paragraph and character
// styles, overrides, restyling to other links or changed definitions,
// unique names, and the set's JSON form.

#include "libs/doc/tests/text_styles_samples.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace marblewick_doc::text_styles::testing {
namespace {

using marblewick_base::json::Layout;
using text::TextAlign;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// basic: 10 pt text, justified paragraphs.
// paragraph 1 "Body": 1.5 leading, 6 pt start indent; its text in 11 pt bold.
// paragraph 2 "Quote": centred, 20 pt indents; its text italic.
// character 4 "Emphasis": italic, red; character 5 "Code": a family and 9 pt.
TextStyles sample_set() {
  TextStyles set;
  set.basic.para_attrs = attrs(R"({"align":"JustifyLeft"})");
  set.basic.char_attrs = attrs(R"({"size_pt":10})");
  set.paragraph = {
      {1, "Body", attrs(R"({"auto_leading":1.5,"start_indent_pt":6})"),
       attrs(R"({"size_pt":11,"weight":700})")},
      {2, "Quote", attrs(R"({"align":"Center","start_indent_pt":20,"end_indent_pt":20})"),
       attrs(R"({"italic":true})")},
  };
  set.character = {
      {4, "Emphasis", attrs(R"({"italic":true,"color":{"mode":"Rgb","c":[1,0,0,0],"alpha":1}})")},
      {5, "Code", attrs(R"({"font_family":"Mono","size_pt":9})")},
  };
  return set;
}

CharStyle with_family(std::string family) {
  CharStyle s;
  s.font_family = std::move(family);
  return s;
}

TEST(TextNamedStylesResolve, DefaultSet) {
  const TextStyles set = TextStyles::default_();
  EXPECT_EQ(set, TextStyles{});
  EXPECT_TRUE(set.character.empty() && set.paragraph.empty());
  EXPECT_EQ(set.basic.id, 0u);
  EXPECT_EQ(set.basic.name, "Basic Paragraph");
  EXPECT_FALSE(set.psd_raw);

  EXPECT_EQ(set.resolve_char(std::nullopt, std::nullopt, "Helvetica"), with_family("Helvetica"));
  EXPECT_EQ(set.resolve_para(std::nullopt), ParagraphStyle{});
  EXPECT_EQ(set.resolve_para(0), ParagraphStyle{});
  // References to styles the set lacks add nothing and link nothing.
  EXPECT_EQ(set.resolve_char(3, 4, "Helvetica"), with_family("Helvetica"));
  EXPECT_EQ(set.resolve_para(3), ParagraphStyle{});
}

TEST(TextNamedStylesResolve, CascadeOrderAndLinks) {
  const TextStyles set = sample_set();

  // The basic style's character attributes reach every resolution.
  CharStyle expected = with_family("Sans");
  expected.size_pt = 10.0f;
  EXPECT_EQ(set.resolve_char(std::nullopt, std::nullopt, "Sans"), expected);
  EXPECT_EQ(set.resolve_char(0, std::nullopt, "Sans"), expected);
  EXPECT_EQ(set.resolve_char(9, 9, "Sans"), expected);

  // Paragraph style over basic, character style over both; linked to C.
  expected.size_pt = 11.0f;
  expected.weight = 700;
  EXPECT_EQ(set.resolve_char(1, std::nullopt, "Sans"), expected);
  expected.font_family = "Mono";
  expected.size_pt = 9.0f;
  expected.style_sheet = 5;
  EXPECT_EQ(set.resolve_char(1, 5, "Sans"), expected);

  ParagraphStyle para;
  para.align = TextAlign::JustifyLeft;
  EXPECT_EQ(set.resolve_para(std::nullopt), para);
  EXPECT_EQ(set.resolve_para(0), para);
  EXPECT_EQ(set.resolve_para(7), para);
  para.auto_leading = 1.5f;
  para.start_indent_pt = 6.0f;
  para.style_sheet = 1;
  EXPECT_EQ(set.resolve_para(1), para);
}

TEST(TextNamedStylesResolve, LookupRules) {
  TextStyles set;
  // Character id 0 is an ordinary id.
  set.character = {{0, "Zero", attrs(R"({"underline":true})")}};
  const CharStyle zero = set.resolve_char(std::nullopt, 0, "");
  EXPECT_TRUE(zero.underline);
  EXPECT_EQ(zero.style_sheet, 0u);

  // Paragraph id 0 is the basic style, even when a named style has it.
  set.paragraph = {{0, "Shadowed", attrs(R"({"hyphenate":true})"), attrs(R"({"kern":5})")}};
  EXPECT_EQ(set.resolve_para(0), ParagraphStyle{});
  EXPECT_EQ(set.resolve_char(0, std::nullopt, "").kern, 0.0f);

  // Of two styles with one id, the first in list order.
  set.paragraph = {{3, "First", attrs(R"({"align":"Right"})"), {}},
                   {3, "Second", attrs(R"({"align":"Center"})"), {}}};
  EXPECT_EQ(set.resolve_para(3).align, TextAlign::Right);
  set.character = {{8, "First", attrs(R"({"weight":100})")},
                   {8, "Second", attrs(R"({"weight":900})")}};
  EXPECT_EQ(set.resolve_char(std::nullopt, 8, "").weight, 100);
}

TEST(TextNamedStylesResolve, AnAttributeObjectAppliesWholeOrNotAtAll) {
  TextStyles set;
  // One attribute the paragraph kind does not know spoils all of its
  // paragraph attributes; its character attributes are a separate step.
  set.paragraph = {{1, "Broken", attrs(R"({"align":"Right","size_pt":30})"),
                    attrs(R"({"underline":true})")}};
  ParagraphStyle para;
  para.style_sheet = 1;
  EXPECT_EQ(set.resolve_para(1), para);
  EXPECT_TRUE(set.resolve_char(1, std::nullopt, "").underline);

  // One bad value spoils the whole object, and the link still holds.
  set.character = {{2, "Bad", attrs(R"({"italic":true,"weight":"heavy"})")}};
  CharStyle expected = with_family("F");
  expected.underline = true;
  expected.style_sheet = 2;
  EXPECT_EQ(set.resolve_char(1, 2, "F"), expected);

  // A failed basic step leaves the later steps to work on the default.
  set.basic.char_attrs = attrs(R"({"size_pt":"large","faux_bold":true})");
  EXPECT_EQ(set.resolve_char(1, 2, "F"), expected);
}

TEST(TextNamedStylesOverrides, WhatTheLinksDoNotGive) {
  const TextStyles set = sample_set();
  CharStyle style = set.resolve_char(1, 4, "Sans");
  EXPECT_TRUE(set.char_overrides(style, 1, "Sans").empty());
  style.tracking = 50.0f;
  EXPECT_EQ(attrs_text(set.char_overrides(style, 1, "Sans")), R"({"tracking":50.0})");
  // Under another paragraph style the same run departs in more places.
  EXPECT_EQ(attrs_text(set.char_overrides(style, 2, "Sans")),
            R"({"size_pt":11.0,"tracking":50.0,"weight":700})");

  ParagraphStyle para = set.resolve_para(2);
  EXPECT_TRUE(set.para_overrides(para).empty());
  para.space_after_pt = 3.0f;
  EXPECT_EQ(attrs_text(set.para_overrides(para)), R"({"space_after_pt":3.0})");
}

TEST(TextNamedStylesRestyle, SameLinksGiveTheStyleBack) {
  TextStyles set = sample_set();
  CharStyle style = set.resolve_char(1, 4, "Sans");
  style.tracking = 50.0f;
  EXPECT_EQ(set.restyle_char(set, style, 1, 1, 4, "Sans"), style);

  // A link to a style the set no longer holds is dropped.
  TextStyles removed = set;
  removed.character.erase(removed.character.begin());
  CharStyle unlinked = style;
  unlinked.style_sheet.reset();
  EXPECT_EQ(removed.restyle_char(removed, style, 1, 1, 4, "Sans"), unlinked);

  // An Arabic family the style leaves out is not an override: the
  // resolution's wins.
  set.character[0].attrs.insert_or_assign("arabic_font_family",
                                          attrs(R"({"a":"Amiri"})").at("a"));
  CharStyle plain = style;
  ASSERT_TRUE(plain.arabic_font_family.empty());
  CharStyle expected = plain;
  expected.arabic_font_family = "Amiri";
  EXPECT_EQ(set.restyle_char(set, plain, 1, 1, 4, "Sans"), expected);
}

TEST(TextNamedStylesRestyle, MovingToOtherStylesKeepsOverrides) {
  const TextStyles set = sample_set();
  // A body paragraph whose end indent was set by hand moves to Quote: the
  // hand-set indent stays, the rest comes from Quote.
  ParagraphStyle para = set.resolve_para(1);
  para.end_indent_pt = 4.0f;
  ParagraphStyle expected = set.resolve_para(2);
  expected.end_indent_pt = 4.0f;
  EXPECT_EQ(set.restyle_para(set, para, 2), expected);
  // Back to no named style: the basic style plus the override, no link.
  expected = set.resolve_para(std::nullopt);
  expected.end_indent_pt = 4.0f;
  EXPECT_EQ(set.restyle_para(set, para, std::nullopt), expected);
  EXPECT_EQ(set.restyle_para(set, para, 0), expected);
  EXPECT_EQ(set.restyle_para(set, para, 77), expected);

  // A run of Emphasis in a body paragraph with its own tracking becomes
  // Code in a quote.
  CharStyle run = set.resolve_char(1, 4, "Sans");
  run.tracking = -20.0f;
  CharStyle expected_run = set.resolve_char(2, 5, "Sans");
  expected_run.tracking = -20.0f;
  EXPECT_EQ(set.restyle_char(set, run, 1, 2, 5, "Sans"), expected_run);
}

TEST(TextNamedStylesRestyle, FollowingChangedDefinitions) {
  const TextStyles before = sample_set();
  TextStyles after = before;
  after.paragraph[0].para_attrs = attrs(R"({"auto_leading":2,"start_indent_pt":6})");
  after.paragraph[0].char_attrs = attrs(R"({"size_pt":12})");

  ParagraphStyle para = before.resolve_para(1);
  para.space_before_pt = 8.0f;
  ParagraphStyle expected = after.resolve_para(1);
  EXPECT_EQ(expected.auto_leading, 2.0f);
  expected.space_before_pt = 8.0f;
  EXPECT_EQ(after.restyle_para(before, para, 1), expected);

  // The run's bold came from the old definition, so it goes; its own
  // underline stays.
  CharStyle run = before.resolve_char(1, std::nullopt, "Sans");
  run.underline = true;
  CharStyle expected_run = after.resolve_char(1, std::nullopt, "Sans");
  EXPECT_EQ(expected_run.weight, 400);
  expected_run.underline = true;
  EXPECT_EQ(after.restyle_char(before, run, 1, 1, std::nullopt, "Sans"), expected_run);
}

TEST(TextNamedStylesRestyle, OverridesThatCannotApplyGiveThePlainResolution) {
  const TextStyles set = sample_set();
  CharStyle run = set.resolve_char(1, std::nullopt, "Sans");
  run.tracking = kNaN;
  run.underline = true;
  EXPECT_EQ(set.restyle_char(set, run, 1, 2, 4, "Sans"), set.resolve_char(2, 4, "Sans"));

  ParagraphStyle para = set.resolve_para(1);
  para.space_after_pt = kNaN;
  EXPECT_EQ(set.restyle_para(set, para, 2), set.resolve_para(2));
}

TEST(TextNamedStylesNames, UniqueNamePerKind) {
  TextStyles set;
  EXPECT_EQ(set.unique_name(StyleKind::Paragraph, "Paragraph Style"), "Paragraph Style 1");
  EXPECT_EQ(set.unique_name(StyleKind::Character, "Character Style"), "Character Style 1");

  set.paragraph = {{1, "Paragraph Style 1", {}, {}}, {2, "Paragraph Style 3", {}, {}}};
  set.character = {{1, "Paragraph Style 2", {}}};
  EXPECT_EQ(set.unique_name(StyleKind::Paragraph, "Paragraph Style"), "Paragraph Style 2");
  EXPECT_EQ(set.unique_name(StyleKind::Character, "Paragraph Style"), "Paragraph Style 1");

  // Exact comparison; the bare base and the basic style's name are not
  // consulted.
  set.paragraph = {{1, "paragraph style 1", {}, {}}, {2, "Paragraph Style", {}, {}}};
  set.basic.name = "Paragraph Style 1";
  EXPECT_EQ(set.unique_name(StyleKind::Paragraph, "Paragraph Style"), "Paragraph Style 1");

  set.character = {{1, "x 1", {}}, {2, "x 2", {}}, {3, "x 3", {}}};
  EXPECT_EQ(set.unique_name(StyleKind::Character, "x"), "x 4");
  EXPECT_EQ(set.unique_name(StyleKind::Character, ""), " 1");
}

constexpr std::string_view kDefaultSetText =
    R"({"character":[],"paragraph":[],)"
    R"("basic":{"id":0,"name":"Basic Paragraph","para_attrs":{},"char_attrs":{}},"psd_raw":null})";

TEST(TextNamedStylesJson, WrittenForms) {
  EXPECT_EQ(json::to_text(TextStyles{}, Layout::Compact), kDefaultSetText);

  TextStyles set = sample_set();
  set.psd_raw = attrs(R"({"v":{"b":[1,2.5],"a":null}})").at("v");
  EXPECT_EQ(json::to_text(set, Layout::Compact),
            R"({"character":[)"
            R"({"id":4,"name":"Emphasis","attrs":{"color":{"alpha":1,"c":[1,0,0,0],"mode":"Rgb"},"italic":true}},)"
            R"({"id":5,"name":"Code","attrs":{"font_family":"Mono","size_pt":9}}],)"
            R"("paragraph":[)"
            R"({"id":1,"name":"Body","para_attrs":{"auto_leading":1.5,"start_indent_pt":6},)"
            R"("char_attrs":{"size_pt":11,"weight":700}},)"
            R"({"id":2,"name":"Quote","para_attrs":{"align":"Center","end_indent_pt":20,"start_indent_pt":20},)"
            R"("char_attrs":{"italic":true}}],)"
            R"("basic":{"id":0,"name":"Basic Paragraph","para_attrs":{"align":"JustifyLeft"},)"
            R"("char_attrs":{"size_pt":10}},)"
            R"("psd_raw":{"a":null,"b":[1,2.5]}})");

  // The value tree orders the record's own keys too.
  EXPECT_EQ(json::to_value(TextStyles{}).dump(),
            R"({"basic":{"char_attrs":{},"id":0,"name":"Basic Paragraph","para_attrs":{}},)"
            R"("character":[],"paragraph":[],"psd_raw":null})");

  // Attribute values from a style object are widened floats and keep that
  // form.
  TextStyles widened;
  CharStyle small;
  small.size_pt = 0.1f;
  widened.character = {{1, "Small", diff_attrs(small, CharStyle{})}};
  EXPECT_EQ(json::to_text(widened.character[0], Layout::Compact),
            R"({"id":1,"name":"Small","attrs":{"size_pt":0.10000000149011612}})");
}

TEST(TextNamedStylesJson, Reading) {
  const auto read_set = [](std::string_view text) { return json::read<TextStyles>(tree(text)); };

  auto r = read_set("{}");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, TextStyles{});

  r = read_set(R"({"basic":{}})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->basic, ParagraphStyleDef{});
  EXPECT_EQ(r->basic.name, "");

  r = read_set(R"({"paragraph":[{"id":3}],"psd_raw":null,"extra":1})");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->paragraph.size(), 1u);
  EXPECT_EQ(r->paragraph[0], (ParagraphStyleDef{3, "", {}, {}}));
  EXPECT_EQ(r->basic.name, "Basic Paragraph");
  EXPECT_FALSE(r->psd_raw);

  // Attribute objects are read as they stand.
  r = read_set(R"({"character":[{"id":4294967295,"name":"X","attrs":{"bogus":[1],"size_pt":"big"}}]})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->character[0].id, 4294967295u);
  EXPECT_EQ(attrs_text(r->character[0].attrs), R"({"bogus":[1],"size_pt":"big"})");

  // psd_raw is kept exactly; a stored null reads as absent.
  const std::string raw = R"({"character":[],"paragraph":[],)"
                          R"("basic":{"id":0,"name":"B","para_attrs":{},"char_attrs":{}},)"
                          R"("psd_raw":{"z":[true,"s",-1.25],"a":{}}})";
  r = read_set(raw);
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->psd_raw);
  EXPECT_EQ(json::to_text(*r, Layout::Compact),
            R"({"character":[],"paragraph":[],)"
            R"("basic":{"id":0,"name":"B","para_attrs":{},"char_attrs":{}},)"
            R"("psd_raw":{"a":{},"z":[true,"s",-1.25]}})");

  // The array form of the records.
  r = read_set(R"([[[7,"C",{"kern":1}]],[],[0,"Basic"]])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->character[0].name, "C");
  EXPECT_EQ(r->basic.name, "Basic");
  // A stored basic record takes its own defaults; a missing one is the
  // default set's, in either form.
  r = read_set(R"([[],[],[5]])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->basic, (ParagraphStyleDef{5, "", {}, {}}));
  r = read_set(R"([[],[]])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->basic, TextStyles{}.basic);
  r = read_set(R"({"basic":{"id":2,"char_attrs":{"kern":1}}})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->basic, (ParagraphStyleDef{2, "", {}, attrs(R"({"kern":1})")}));

  const std::vector<text::testing::ErrorCase> cases = {
      {R"("styles")", "invalid type: string \"styles\", expected struct TextStyles"},
      {R"({"character":{}})", "invalid type: map, expected a sequence"},
      {R"({"character":[3]})", "invalid type: integer `3`, expected struct CharacterStyleDef"},
      {R"({"basic":true})", "invalid type: boolean `true`, expected struct ParagraphStyleDef"},
      {R"({"paragraph":[{"id":-1}]})", "invalid value: integer `-1`, expected u32"},
      {R"({"paragraph":[{"id":4294967296}]})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"character":[{"id":1.5}]})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"character":[{"attrs":[]}]})", "invalid type: sequence, expected a map"},
      {R"({"basic":{"char_attrs":null}})", "invalid type: null, expected a map"},
      {R"({"character":[{"name":null}]})", "invalid type: null, expected a string"},
      {R"([[],[],{},null,1])", "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    auto failed = read_set(c.input);
    EXPECT_EQ(failed ? std::string("read") : failed.error(), c.expected) << c.input;
  }
}

// Sets whose attribute objects are differences of random styles go through
// both writers and back unchanged, and resolving through them gives the
// styles back.
TEST(TextNamedStylesJson, RandomSetsRoundTrip) {
  std::mt19937 rng(5120);
  const auto finite = [&] {
    for (;;) {
      const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
      if (std::isfinite(f)) return f;
    }
  };
  const auto coin = [&] { return (rng() & 1u) != 0; };
  for (int i = 0; i < 100; ++i) {
    CharStyle run = with_family("F");
    if (coin()) run.size_pt = finite();
    if (coin()) run.leading_pt = finite();
    if (coin()) run.color.c[rng() % 4] = finite();
    if (coin()) run.weight = static_cast<std::uint16_t>(rng());
    if (coin()) run.features = {{"ss0" + std::to_string(rng() % 10), 1}};
    if (coin()) run.arabic_font_family = "Amiri";
    ParagraphStyle para;
    if (coin()) para.auto_leading = finite();
    if (coin()) para.align = static_cast<TextAlign>(rng() % 7);

    TextStyles set;
    const std::uint32_t para_id = rng() % 5 + 1;
    const std::uint32_t char_id = static_cast<std::uint32_t>(rng());
    set.paragraph = {{para_id, "P", diff_attrs(para, ParagraphStyle{}), {}}};
    set.character = {{char_id, "C \"1\"", diff_attrs(run, with_family("F"))}};
    if (coin()) set.psd_raw = attrs(R"({"v":[-0.0,1e300,18446744073709551615]})").at("v");

    for (const Layout layout : {Layout::Compact, Layout::Pretty}) {
      auto back = json::read<TextStyles>(tree(json::to_text(set, layout)));
      ASSERT_TRUE(back) << back.error();
      EXPECT_EQ(*back, set);
    }
    auto from_tree = json::read<TextStyles>(json::to_value(set));
    ASSERT_TRUE(from_tree) << from_tree.error();
    EXPECT_EQ(*from_tree, set);

    CharStyle linked = run;
    linked.style_sheet = char_id;
    EXPECT_EQ(set.resolve_char(std::nullopt, char_id, "F"), linked);
    ParagraphStyle linked_para = para;
    linked_para.style_sheet = para_id;
    EXPECT_EQ(set.resolve_para(para_id), linked_para);
  }
}

TEST(TextNamedStylesJson, RoundTripAndNumberWalk) {
  TextStyles set = sample_set();
  set.psd_raw = attrs(R"({"v":[0.1,{"k":2}]})").at("v");
  auto back = json::read<TextStyles>(tree(json::to_text(set, Layout::Pretty)));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, set);
  auto from_tree = json::read<TextStyles>(json::to_value(set));
  ASSERT_TRUE(from_tree) << from_tree.error();
  EXPECT_EQ(*from_tree, set);

  std::vector<std::string> paths;
  json::walk_numbers(set, [&](std::string_view path, const json::Number&) {
    paths.emplace_back(path);
    return std::optional<std::string>();
  });
  const std::vector<std::string> expected = {
      "character[0].id",
      "character[0].attrs.color.alpha",
      "character[0].attrs.color.c[0]",
      "character[0].attrs.color.c[1]",
      "character[0].attrs.color.c[2]",
      "character[0].attrs.color.c[3]",
      "character[1].id",
      "character[1].attrs.size_pt",
      "paragraph[0].id",
      "paragraph[0].para_attrs.auto_leading",
      "paragraph[0].para_attrs.start_indent_pt",
      "paragraph[0].char_attrs.size_pt",
      "paragraph[0].char_attrs.weight",
      "paragraph[1].id",
      "paragraph[1].para_attrs.end_indent_pt",
      "paragraph[1].para_attrs.start_indent_pt",
      "basic.id",
      "basic.char_attrs.size_pt",
      "psd_raw[0]",
      "psd_raw[1].k",
  };
  EXPECT_EQ(paths, expected);
}

}  // namespace
}  // namespace marblewick_doc::text_styles::testing
