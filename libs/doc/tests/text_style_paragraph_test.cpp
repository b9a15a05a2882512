// The paragraph style: defaults, both written forms, reading (object and
// array forms, defaults, enumeration names, the link's range), the manifest's
// length text, equality with NaN, the number walk and round trips.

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

TEST(TextStyleParagraph, DefaultsAreTheDocumentedOnes) {
  const ParagraphStyle s;
  EXPECT_EQ(s.align, TextAlign::Left);
  EXPECT_EQ(s.first_line_indent_pt, 0.0f);
  EXPECT_EQ(s.start_indent_pt, 0.0f);
  EXPECT_EQ(s.end_indent_pt, 0.0f);
  EXPECT_EQ(s.space_before_pt, 0.0f);
  EXPECT_EQ(s.space_after_pt, 0.0f);
  EXPECT_EQ(s.auto_leading, 1.2f);
  EXPECT_EQ(s.direction, TextDirection::Auto);
  EXPECT_FALSE(s.hyphenate);
  EXPECT_EQ(s.style_sheet, std::nullopt);
}

TEST(TextStyleParagraph, GoldenTexts) {
  // The default style: 9 keys, no link; the manifest's indented layout.
  EXPECT_EQ(json::to_text(ParagraphStyle{}, Layout::Pretty),
            "{\n"
            "  \"align\": \"Left\",\n"
            "  \"first_line_indent_pt\": 0.0,\n"
            "  \"start_indent_pt\": 0.0,\n"
            "  \"end_indent_pt\": 0.0,\n"
            "  \"space_before_pt\": 0.0,\n"
            "  \"space_after_pt\": 0.0,\n"
            "  \"auto_leading\": 1.2,\n"
            "  \"direction\": \"Auto\",\n"
            "  \"hyphenate\": false\n"
            "}");
  // Linked: all 10 keys, the link as an integer.
  EXPECT_EQ(compact(full_paragraph_style()),
            R"({"align":"JustifyCenter","first_line_indent_pt":12.0,"start_indent_pt":-3.5,)"
            R"("end_indent_pt":0.1,"space_before_pt":6.0,"space_after_pt":4.25,"auto_leading":1.5,)"
            R"("direction":"Rtl","hyphenate":true,"style_sheet":3})");
  // The value tree: keys in byte order, floats widened.
  EXPECT_EQ(tree_text(ParagraphStyle{}),
            R"({"align":"Left","auto_leading":1.2000000476837158,"direction":"Auto",)"
            R"("end_indent_pt":0.0,"first_line_indent_pt":0.0,"hyphenate":false,)"
            R"("space_after_pt":0.0,"space_before_pt":0.0,"start_indent_pt":0.0})");
  EXPECT_EQ(json::to_value(full_paragraph_style()).at("style_sheet").dump(), "3");

  for (const ParagraphStyle& s : {ParagraphStyle{}, full_paragraph_style()}) {
    EXPECT_EQ(read<ParagraphStyle>(compact(s)).value(), s);
    EXPECT_EQ(read<ParagraphStyle>(json::to_text(s, Layout::Pretty)).value(), s);
    EXPECT_EQ(json::read<ParagraphStyle>(json::to_value(s)).value(), s);
  }
}

TEST(TextStyleParagraph, ReadsObjectsAndArraysWithDefaults) {
  const ReadCase<ParagraphStyle> cases[] = {
      {"{}", [](ParagraphStyle&) {}},
      {"[]", [](ParagraphStyle&) {}},
      {R"({"style_sheet": null})", [](ParagraphStyle&) {}},
      // Parameter names of the type commands and other foreign keys are ignored.
      {R"({"leading": 150, "justification": "center", "Align": "Right", "indent": 4})",
       [](ParagraphStyle&) {}},
      {R"({"auto_leading": 2})", [](ParagraphStyle& s) { s.auto_leading = 2.0f; }},
      {R"({"auto_leading": 0})", [](ParagraphStyle& s) { s.auto_leading = 0.0f; }},
      {R"({"hyphenate": true, "end_indent_pt": -4})",
       [](ParagraphStyle& s) {
         s.hyphenate = true;
         s.end_indent_pt = -4.0f;
       }},
      {R"({"align": "JustifyCenter"})", [](ParagraphStyle& s) { s.align = TextAlign::JustifyCenter; }},
      {R"({"align": {"JustifyCenter": null}})",
       [](ParagraphStyle& s) { s.align = TextAlign::JustifyCenter; }},
      {R"({"align": "JustifyAll", "direction": "Rtl"})",
       [](ParagraphStyle& s) {
         s.align = TextAlign::JustifyAll;
         s.direction = TextDirection::Rtl;
       }},
      {R"({"direction": {"Ltr": null}})", [](ParagraphStyle& s) { s.direction = TextDirection::Ltr; }},
      {R"({"style_sheet": 3})", [](ParagraphStyle& s) { s.style_sheet = 3u; }},
      {R"({"style_sheet": 4294967295})", [](ParagraphStyle& s) { s.style_sheet = 4294967295u; }},
      // The array form: fields in order, trailing ones left at their defaults.
      {R"(["Right"])", [](ParagraphStyle& s) { s.align = TextAlign::Right; }},
      {R"(["Center", 1, 2, 3, 4, 5, 6, "Ltr", true, 9])",
       [](ParagraphStyle& s) {
         s = {TextAlign::Center, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, TextDirection::Ltr, true, 9u};
       }},
      {R"(["Left", 0, 0, 0, 0, 0, 1.2, "Auto", false, null])", [](ParagraphStyle&) {}},
  };
  for (const auto& c : cases) {
    ParagraphStyle expected;
    c.edit(expected);
    const auto got = read<ParagraphStyle>(c.input);
    ASSERT_TRUE(got.has_value()) << c.input << ": " << got.error();
    EXPECT_EQ(*got, expected) << c.input;
  }
}

TEST(TextStyleParagraph, ReadErrorsAreExact) {
  const std::string aligns =
      "one of `Left`, `Center`, `Right`, `JustifyLeft`, `JustifyCenter`, `JustifyRight`, "
      "`JustifyAll`";
  const std::string directions = "one of `Auto`, `Ltr`, `Rtl`";
  const BuiltErrorCase cases[] = {
      {R"("Left")", R"(invalid type: string "Left", expected struct ParagraphStyle)"},
      {"null", "invalid type: null, expected struct ParagraphStyle"},
      {"1.5", "invalid type: floating point `1.5`, expected struct ParagraphStyle"},
      {R"({"align": "justifycenter"})", "unknown variant `justifycenter`, expected " + aligns},
      {R"({"align": "Justify"})", "unknown variant `Justify`, expected " + aligns},
      {R"({"align": {"Justify": null}})", "unknown variant `Justify`, expected " + aligns},
      {R"({"align": {"Center": true}})", "invalid type: boolean `true`, expected unit"},
      {R"({"align": null})", "invalid type: null, expected string or map"},
      {R"({"align": 1})", "invalid type: integer `1`, expected string or map"},
      {R"({"direction": "RTL"})", "unknown variant `RTL`, expected " + directions},
      {R"({"direction": "rtl"})", "unknown variant `rtl`, expected " + directions},
      {R"({"auto_leading": null})", "invalid type: null, expected f32"},
      {R"({"space_after_pt": "6pt"})", R"(invalid type: string "6pt", expected f32)"},
      {R"({"start_indent_pt": [1]})", "invalid type: sequence, expected f32"},
      {R"({"hyphenate": "true"})", R"(invalid type: string "true", expected a boolean)"},
      {R"({"hyphenate": null})", "invalid type: null, expected a boolean"},
      {R"({"style_sheet": 3.0})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"style_sheet": 3e0})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"style_sheet": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"style_sheet": -3})", "invalid value: integer `-3`, expected u32"},
      // The array form.
      {R"([0])", "invalid type: integer `0`, expected string or map"},
      {R"(["Right", null])", "invalid type: null, expected f32"},
      {R"(["Left", 0, 0, 0, 0, 0, 1.2, "Auto", false, null, 0])",
       "invalid length 11, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<ParagraphStyle>(c.input), c.expected) << c.input;
  }
}

TEST(TextStyleParagraph, ManifestReadingNamesTheExpectedCountOfAnOverlongArray) {
  EXPECT_EQ(buffered_error_of<ParagraphStyle>(R"(["Left", 0, 0, 0, 0, 0, 1.2, "Auto", false, null, 0])"),
            "invalid length 11, expected 10 elements in sequence");
  EXPECT_EQ(buffered_error_of<ParagraphStyle>(R"(["Left", 0, 0, 0, 0, 0, 1.2, "Auto", false, 3, {}, {}, {}])"),
            "invalid length 13, expected 10 elements in sequence");
  // A wrong element still comes first; everything else reads as the tree does.
  EXPECT_EQ(buffered_error_of<ParagraphStyle>(R"(["Left", 0, 0, 0, 0, 0, 1.2, "auto", false, null, 0])"),
            "unknown variant `auto`, expected one of `Auto`, `Ltr`, `Rtl`");
  EXPECT_EQ(buffered_error_of<ParagraphStyle>(R"({"align": "left"})").substr(0, 24), "unknown variant `left`, ");
  EXPECT_EQ(buffered_error_of<ParagraphStyle>("7"), "invalid type: integer `7`, expected struct ParagraphStyle");
  EXPECT_EQ(read_buffered<ParagraphStyle>(compact(full_paragraph_style())).value(),
            full_paragraph_style());
  EXPECT_EQ(read_buffered<ParagraphStyle>(R"(["Center", 1, 2, 3, 4, 5, 6, "Ltr", true, 9])")
                .value(),
            (ParagraphStyle{TextAlign::Center, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f,
                            TextDirection::Ltr, true, 9u}));
  // The buffered mode also takes an enumeration by its position, and only
  // there.
  ParagraphStyle right;
  right.align = TextAlign::Right;
  EXPECT_EQ(read_buffered<ParagraphStyle>(R"({"align": 2})").value(), right);
  EXPECT_EQ(buffered_error_of<ParagraphStyle>(R"({"align": 7})"),
            "invalid value: integer `7`, expected variant index 0 <= i < 7");
  EXPECT_EQ(buffered_error_of<ParagraphStyle>(R"({"align": -1})"),
            "invalid type: integer `-1`, expected variant identifier");
  EXPECT_EQ(error_of<ParagraphStyle>(R"({"align": 2})"),
            "invalid type: integer `2`, expected string or map");
}

TEST(TextStyleParagraph, EveryFieldTakesPartInEquality) {
  const std::vector<std::function<void(ParagraphStyle&)>> edits = {
      [](ParagraphStyle& s) { s.align = TextAlign::JustifyRight; },
      [](ParagraphStyle& s) { s.first_line_indent_pt = -0.5f; },
      [](ParagraphStyle& s) { s.start_indent_pt = 1e-20f; },
      [](ParagraphStyle& s) { s.end_indent_pt = 7.0f; },
      [](ParagraphStyle& s) { s.space_before_pt = 2.0f; },
      [](ParagraphStyle& s) { s.space_after_pt = 3.0f; },
      [](ParagraphStyle& s) { s.auto_leading = 1.0f; },
      [](ParagraphStyle& s) { s.direction = TextDirection::Ltr; },
      [](ParagraphStyle& s) { s.hyphenate = true; },
      [](ParagraphStyle& s) { s.style_sheet = 0u; },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    ParagraphStyle s;
    edits[i](s);
    EXPECT_NE(s, ParagraphStyle{}) << "edit " << i;
    EXPECT_EQ(read<ParagraphStyle>(compact(s)).value(), s) << "edit " << i;
    EXPECT_EQ(json::read<ParagraphStyle>(json::to_value(s)).value(), s) << "edit " << i;
  }
  // -0 and +0 are numerically equal.
  ParagraphStyle negative_zero;
  negative_zero.space_before_pt = -0.0f;
  EXPECT_EQ(negative_zero, ParagraphStyle{});
}

TEST(TextStyleParagraph, NaNIsUnequalToItselfAndWritesAsNull) {
  for (float ParagraphStyle::*member :
       {&ParagraphStyle::first_line_indent_pt, &ParagraphStyle::start_indent_pt,
        &ParagraphStyle::end_indent_pt, &ParagraphStyle::space_before_pt,
        &ParagraphStyle::space_after_pt, &ParagraphStyle::auto_leading}) {
    ParagraphStyle s;
    s.*member = kNaN;
    const ParagraphStyle copy = s;
    EXPECT_FALSE(s == copy);
  }
  ParagraphStyle s;
  s.space_after_pt = kNaN;
  const nlohmann::json value = json::to_value(s);
  EXPECT_TRUE(value.at("space_after_pt").is_null());
  EXPECT_NE(compact(s).find(R"("space_after_pt":null,)"), std::string::npos);
  EXPECT_EQ(json::read<ParagraphStyle>(value).error(), "invalid type: null, expected f32");

  std::vector<std::string> paths;
  const auto stop = json::walk_numbers(s, [&](std::string_view path, const json::Number& n) -> std::optional<std::string> {
    paths.emplace_back(path);
    if (auto* f = std::get_if<float>(&n); f && !std::isfinite(*f)) return std::string(path);
    return std::nullopt;
  });
  EXPECT_EQ(stop, "space_after_pt");
  EXPECT_EQ(paths, (std::vector<std::string>{"first_line_indent_pt", "start_indent_pt",
                                             "end_indent_pt", "space_before_pt", "space_after_pt"}));
}

// Random styles of finite values through both writers and back, equal.
TEST(TextStyleParagraph, RandomStylesRoundTripThroughBothWriters) {
  std::mt19937 rng(611);
  const auto finite = [&] {
    for (;;) {
      const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
      if (std::isfinite(f)) return f;
    }
  };
  for (int round = 0; round < 300; ++round) {
    ParagraphStyle s;
    s.align = static_cast<TextAlign>(rng() % 7);
    s.first_line_indent_pt = finite();
    s.start_indent_pt = finite();
    s.end_indent_pt = finite();
    s.space_before_pt = finite();
    s.space_after_pt = finite();
    s.auto_leading = finite();
    s.direction = static_cast<TextDirection>(rng() % 3);
    s.hyphenate = (rng() & 1u) != 0;
    if (rng() & 1u) s.style_sheet = static_cast<std::uint32_t>(rng());
    EXPECT_EQ(read<ParagraphStyle>(compact(s)).value(), s) << compact(s);
    EXPECT_EQ(read<ParagraphStyle>(json::to_text(s, Layout::Pretty)).value(), s);
    EXPECT_EQ(json::read<ParagraphStyle>(json::to_value(s)).value(), s) << tree_text(s);
  }
}

}  // namespace
}  // namespace marblewick_doc::text::testing
