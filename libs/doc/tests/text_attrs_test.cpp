// Attribute objects: a style as one, laying one over a style (keys before
// values, first failure in key order, nothing partial), differences of two
// styles, validation per kind, and styles holding non-finite numbers.

#include "libs/doc/tests/text_styles_samples.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace marblewick_doc::text_styles::testing {
namespace {

using text::Caps;
using text::TextAlign;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr std::string_view kDefaultCharObject =
    R"({"baseline":"Normal","baseline_shift_pt":0.0,"caps":"Normal",)"
    R"("color":{"alpha":1.0,"c":[0.0,0.0,0.0,0.0],"mode":"Rgb"},"discretionary_ligatures":false,)"
    R"("faux_bold":false,"faux_italic":false,"features":[],"font_family":"","font_style":"",)"
    R"("horizontal_scale":1.0,"italic":false,"kern":0.0,"kerning":"Metrics","language":null,)"
    R"("leading_pt":null,"ligatures":true,"postscript_name":null,"size_pt":12.0,)"
    R"("strikethrough":false,"tracking":0.0,"underline":false,"variations":[],)"
    R"("vertical_scale":1.0,"weight":400})";

constexpr std::string_view kDefaultParagraphObject =
    R"({"align":"Left","auto_leading":1.2000000476837158,"direction":"Auto","end_indent_pt":0.0,)"
    R"("first_line_indent_pt":0.0,"hyphenate":false,"space_after_pt":0.0,"space_before_pt":0.0,)"
    R"("start_indent_pt":0.0})";

template <typename S>
std::string error_applying(const S& style, std::string_view attributes) {
  auto r = apply_attrs(style, attrs(attributes));
  return r ? std::string("applied") : r.error();
}

TEST(TextAttrsObject, HoldsTheWrittenKeysLessTheLink) {
  EXPECT_EQ(attrs_text(object(CharStyle{})), kDefaultCharObject);
  CharStyle linked;
  linked.style_sheet = 9;
  EXPECT_EQ(attrs_text(object(linked)), kDefaultCharObject);

  EXPECT_EQ(attrs_text(object(ParagraphStyle{})), kDefaultParagraphObject);
  ParagraphStyle linked_paragraph;
  linked_paragraph.style_sheet = 3;
  EXPECT_EQ(attrs_text(object(linked_paragraph)), kDefaultParagraphObject);

  // Every key of a full style but the link: 26 of 27, Arabic family included.
  const AttributeObject full = object(full_char_style());
  EXPECT_EQ(full.size(), 26u);
  EXPECT_FALSE(full.contains("style_sheet"));
  EXPECT_EQ(attrs_text({*full.find("arabic_font_family")}), R"({"arabic_font_family":"Amiri"})");
  EXPECT_EQ(object(full_paragraph_style()).size(), 9u);

  // A non-finite number shows as null.
  CharStyle odd;
  odd.leading_pt = kNaN;
  odd.tracking = kInf;
  const AttributeObject shown = object(odd);
  EXPECT_EQ(attrs_text({*shown.find("leading_pt"), *shown.find("tracking")}),
            R"({"leading_pt":null,"tracking":null})");
}

TEST(TextAttrsApply, CharacterStyleCases) {
  struct Case {
    std::string attributes;
    std::function<void(CharStyle&)> edit;  // on the input style
  };
  CharStyle input = full_char_style();
  input.style_sheet = 3;
  const std::vector<Case> cases = {
      {"{}", [](CharStyle&) {}},
      {R"({"style_sheet":7})", [](CharStyle&) {}},
      {R"({"style_sheet":"not even a number"})", [](CharStyle&) {}},
      {R"({"size_pt":14})", [](CharStyle& s) { s.size_pt = 14.0f; }},
      {R"({"size_pt":0.1})", [](CharStyle& s) { s.size_pt = 0.1f; }},
      {R"({"leading_pt":null})", [](CharStyle& s) { s.leading_pt.reset(); }},
      {R"({"leading_pt":9})", [](CharStyle& s) { s.leading_pt = 9.0f; }},
      {R"({"arabic_font_family":"Noto Naskh"})",
       [](CharStyle& s) { s.arabic_font_family = "Noto Naskh"; }},
      {R"({"arabic_font_family":""})", [](CharStyle& s) { s.arabic_font_family.clear(); }},
      {R"({"caps":{"AllCaps":null},"weight":700})",
       [](CharStyle& s) {
         s.caps = Caps::AllCaps;
         s.weight = 700;
       }},
      {R"({"color":{"mode":"Rgb","c":[1,0,0,0],"alpha":1}})",
       [](CharStyle& s) { s.color = {text::ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f}; }},
      {R"({"features":[["liga",0]],"variations":[]})",
       [](CharStyle& s) {
         s.features = {{"liga", 0}};
         s.variations.clear();
       }},
      {R"({"language":null,"postscript_name":"X-Bold"})",
       [](CharStyle& s) {
         s.language.reset();
         s.postscript_name = "X-Bold";
       }},
  };
  for (const auto& c : cases) {
    CharStyle expected = input;
    c.edit(expected);
    auto r = apply_attrs(input, attrs(c.attributes));
    ASSERT_TRUE(r) << c.attributes << ": " << r.error();
    EXPECT_EQ(*r, expected) << c.attributes;
    EXPECT_EQ(r->style_sheet, 3u) << c.attributes;
  }

  // Onto an unlinked style, "style_sheet" does not make a link.
  auto unlinked = apply_attrs(CharStyle{}, attrs(R"({"style_sheet":7})"));
  ASSERT_TRUE(unlinked);
  EXPECT_EQ(*unlinked, CharStyle{});
}

TEST(TextAttrsApply, CharacterStyleMessagesInOrder) {
  const CharStyle input = full_char_style();
  const std::vector<text::testing::ErrorCase> cases = {
      {R"({"size_pt":"big"})", "invalid type: string \"big\", expected f32"},
      {R"({"size_pt":null})", "invalid type: null, expected f32"},
      {R"({"weight":400.5})", "invalid type: floating point `400.5`, expected u16"},
      {R"({"weight":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"caps":"smallcaps"})",
       "unknown variant `smallcaps`, expected one of `Normal`, `SmallCaps`, `AllCaps`"},
      {R"({"color":{"mode":"Rgb"}})", "missing field `c`"},
      {R"({"features":[{"tag":"liga"}]})", "missing field `value`"},
      {R"({"arabic_font_family":3})", "invalid type: integer `3`, expected a string"},
      // Unknown keys: the first in byte order, and before any value is read.
      {R"({"tracking_pct":1})", "unknown style attribute \"tracking_pct\""},
      {R"({"zebra":1,"aardvark":2})", "unknown style attribute \"aardvark\""},
      {R"({"b":1,"B":1})", "unknown style attribute \"B\""},
      {R"({"\u00e9":1,"z":1})", "unknown style attribute \"z\""},
      {R"({"size_pt":"big","zz":1})", "unknown style attribute \"zz\""},
      {R"({"a\"b\\c\nd":1})", "unknown style attribute \"a\\\"b\\\\c\\nd\""},
      // Of two bad values, the first in key order.
      {R"({"weight":"bold","size_pt":"big"})", "invalid type: string \"big\", expected f32"},
      {R"({"caps":"Tiny","weight":-1})",
       "unknown variant `Tiny`, expected one of `Normal`, `SmallCaps`, `AllCaps`"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_applying(input, c.input), c.expected) << c.input;
}

TEST(TextAttrsApply, ParagraphStyleCases) {
  const ParagraphStyle input = full_paragraph_style();
  auto same = apply_attrs(input, attrs(R"({"arabic_font_family":"Amiri","style_sheet":1})"));
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, input);

  auto changed = apply_attrs(input, attrs(R"({"align":"Right","auto_leading":2})"));
  ASSERT_TRUE(changed) << changed.error();
  ParagraphStyle expected = input;
  expected.align = TextAlign::Right;
  expected.auto_leading = 2.0f;
  EXPECT_EQ(*changed, expected);

  EXPECT_EQ(error_applying(input, R"({"size_pt":12})"), "unknown style attribute \"size_pt\"");
  EXPECT_EQ(error_applying(input, R"({"align":"Justify"})"),
            "unknown variant `Justify`, expected one of `Left`, `Center`, `Right`, "
            "`JustifyLeft`, `JustifyCenter`, `JustifyRight`, `JustifyAll`");
  EXPECT_EQ(error_applying(input, R"({"direction":"RTL"})"),
            "unknown variant `RTL`, expected one of `Auto`, `Ltr`, `Rtl`");
  EXPECT_EQ(error_applying(input, R"({"hyphenate":1})"),
            "invalid type: integer `1`, expected a boolean");
}

TEST(TextAttrsApply, NonFiniteNumbersFailUnlessReplaced) {
  CharStyle tracking;
  tracking.tracking = kNaN;
  EXPECT_EQ(error_applying(tracking, "{}"), "invalid type: null, expected f32");
  EXPECT_EQ(error_applying(tracking, R"({"size_pt":14})"), "invalid type: null, expected f32");
  auto replaced = apply_attrs(tracking, attrs(R"({"tracking":5})"));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->tracking, 5.0f);

  // An optional float behaves alike: its null must not read back as
  // automatic leading.
  for (const float bad : {kNaN, kInf, -kInf}) {
    CharStyle leading;
    leading.leading_pt = bad;
    EXPECT_EQ(error_applying(leading, "{}"), "invalid type: null, expected f32");
    EXPECT_EQ(error_applying(leading, R"({"size_pt":14})"), "invalid type: null, expected f32");
    auto cleared = apply_attrs(leading, attrs(R"({"leading_pt":null})"));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->leading_pt, std::nullopt);
    auto set = apply_attrs(leading, attrs(R"({"leading_pt":16})"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->leading_pt, 16.0f);
  }
  // The failures keep the reader's key order.
  CharStyle leading;
  leading.leading_pt = kNaN;
  EXPECT_EQ(error_applying(leading, R"({"caps":"Tiny"})"),
            "unknown variant `Tiny`, expected one of `Normal`, `SmallCaps`, `AllCaps`");
  EXPECT_EQ(error_applying(leading, R"({"size_pt":"big"})"), "invalid type: null, expected f32");
  CharStyle colour;
  colour.color.c[2] = kNaN;
  EXPECT_EQ(error_applying(colour, "{}"), "invalid type: null, expected f32");

  ParagraphStyle paragraph;
  paragraph.space_after_pt = kNaN;
  EXPECT_EQ(error_applying(paragraph, "{}"), "invalid type: null, expected f32");
  EXPECT_TRUE(apply_attrs(paragraph, attrs(R"({"space_after_pt":0})")));
}

TEST(TextAttrsDiff, DifferencesAgainstABase) {
  const CharStyle style = full_char_style();
  EXPECT_TRUE(diff_attrs(style, style).empty());
  EXPECT_TRUE(diff_attrs(full_paragraph_style(), full_paragraph_style()).empty());

  CharStyle relinked = style;
  relinked.style_sheet = 99;
  EXPECT_TRUE(diff_attrs(style, relinked).empty());

  CharStyle bigger = style;
  bigger.size_pt = 14.501f;
  EXPECT_EQ(attrs_text(diff_attrs(bigger, style)), R"({"size_pt":14.50100040435791})");

  CharStyle arabic;
  arabic.arabic_font_family = "Amiri";
  EXPECT_EQ(attrs_text(diff_attrs(arabic, CharStyle{})), R"({"arabic_font_family":"Amiri"})");
  EXPECT_TRUE(diff_attrs(CharStyle{}, arabic).empty());

  CharStyle nested;
  nested.color.alpha = 0.5f;
  nested.features = {{"smcp", 1}};
  EXPECT_EQ(attrs_text(diff_attrs(nested, CharStyle{})),
            R"({"color":{"alpha":0.5,"c":[0.0,0.0,0.0,0.0],"mode":"Rgb"},)"
            R"("features":[{"tag":"smcp","value":1}]})");

  ParagraphStyle paragraph;
  paragraph.start_indent_pt = 6.0f;
  paragraph.style_sheet = 2;
  EXPECT_EQ(attrs_text(diff_attrs(paragraph, ParagraphStyle{})), R"({"start_indent_pt":6.0})");
}

TEST(TextAttrsDiff, ApplyingTheDifferenceToTheBaseGivesTheStyleBack) {
  CharStyle base = full_char_style();
  base.arabic_font_family.clear();
  base.style_sheet = 1;
  CharStyle style;
  style.style_sheet = 2;
  auto back = apply_attrs(base, diff_attrs(style, base));
  ASSERT_TRUE(back) << back.error();
  CharStyle expected = style;
  expected.style_sheet = base.style_sheet;  // the link is never carried
  EXPECT_EQ(*back, expected);

  auto paragraph = apply_attrs(ParagraphStyle{}, diff_attrs(full_paragraph_style(), {}));
  ASSERT_TRUE(paragraph);
  ParagraphStyle expected_paragraph = full_paragraph_style();
  expected_paragraph.style_sheet.reset();
  EXPECT_EQ(*paragraph, expected_paragraph);

  // A key that only the base writes is not recorded, so the base's value
  // stays: the Arabic family.
  CharStyle arabic_base;
  arabic_base.arabic_font_family = "Amiri";
  auto kept = apply_attrs(arabic_base, diff_attrs(CharStyle{}, arabic_base));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->arabic_font_family, "Amiri");
}

TEST(TextAttrsValidate, PerKind) {
  struct Case {
    std::string attributes;
    std::string character;  // "ok" or the message
    std::string paragraph;
  };
  const std::vector<Case> cases = {
      {"{}", "ok", "ok"},
      {R"({"arabic_font_family":"Amiri"})", "ok", "ok"},
      {R"({"style_sheet":7})", "ok", "ok"},
      {R"({"size_pt":10,"leading_pt":null})", "ok", "unknown style attribute \"leading_pt\""},
      {R"({"align":"Center"})", "unknown style attribute \"align\"", "ok"},
      {R"({"size_pt":"big"})", "invalid type: string \"big\", expected f32",
       "unknown style attribute \"size_pt\""},
      {R"({"auto_leading":null})", "unknown style attribute \"auto_leading\"",
       "invalid type: null, expected f32"},
      {R"({"arabic_font_family":null})", "invalid type: null, expected a string",
       "ok"},
  };
  const auto outcome = [](const std::expected<void, std::string>& r) {
    return r ? std::string("ok") : r.error();
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(validate<CharStyle>(attrs(c.attributes))), c.character) << c.attributes;
    EXPECT_EQ(outcome(validate<ParagraphStyle>(attrs(c.attributes))), c.paragraph)
        << c.attributes;
  }
}

}  // namespace
}  // namespace marblewick_doc::text_styles::testing
