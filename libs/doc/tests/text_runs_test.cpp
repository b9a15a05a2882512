// Character and paragraph runs: their written forms, the reading rules and
// messages (the manifest's paragraph run reader included), the number walk
// and round trips. Writing and reading keep stored runs as they are.

#include "libs/doc/tests/text_style_samples.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace marblewick_doc::text::testing {
namespace {

using marblewick_base::json::Layout;

constexpr std::uint64_t kMaxLen = std::numeric_limits<std::uint64_t>::max();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A paragraph style's array form with 11 elements: one more than it has.
constexpr std::string_view kLongParagraphStyle =
    R"(["Left", 0, 0, 0, 0, 0, 1.2, "Auto", false, null, 0])";

TEST(TextRuns, GoldenTexts) {
  EXPECT_EQ(compact(TextRun{3, CharStyle{}}),
            R"({"len":3,"style":{"font_family":"","font_style":"","postscript_name":null,)"
            R"("weight":400,"italic":false,"size_pt":12.0,)"
            R"("color":{"mode":"Rgb","c":[0.0,0.0,0.0,0.0],"alpha":1.0},"tracking":0.0,)"
            R"("leading_pt":null,"baseline_shift_pt":0.0,"horizontal_scale":1.0,)"
            R"("vertical_scale":1.0,"underline":false,"strikethrough":false,"faux_bold":false,)"
            R"("faux_italic":false,"kerning":"Metrics","kern":0.0,"caps":"Normal",)"
            R"("baseline":"Normal","ligatures":true,"discretionary_ligatures":false,)"
            R"("features":[],"variations":[],"language":null}})");
  EXPECT_EQ(compact(ParagraphRun{kMaxLen, full_paragraph_style()}),
            R"({"len":18446744073709551615,"style":{"align":"JustifyCenter",)"
            R"("first_line_indent_pt":12.0,"start_indent_pt":-3.5,"end_indent_pt":0.1,)"
            R"("space_before_pt":6.0,"space_after_pt":4.25,"auto_leading":1.5,)"
            R"("direction":"Rtl","hyphenate":true,"style_sheet":3}})");
  EXPECT_EQ(json::to_text(ParagraphRun{0, ParagraphStyle{}}, Layout::Pretty),
            "{\n"
            "  \"len\": 0,\n"
            "  \"style\": {\n"
            "    \"align\": \"Left\",\n"
            "    \"first_line_indent_pt\": 0.0,\n"
            "    \"start_indent_pt\": 0.0,\n"
            "    \"end_indent_pt\": 0.0,\n"
            "    \"space_before_pt\": 0.0,\n"
            "    \"space_after_pt\": 0.0,\n"
            "    \"auto_leading\": 1.2,\n"
            "    \"direction\": \"Auto\",\n"
            "    \"hyphenate\": false\n"
            "  }\n"
            "}");
  // Lists are arrays in stored order, lengths as stored (here longer than
  // any text and zero): writing does not normalise.
  ParagraphStyle right;
  right.align = TextAlign::Right;
  EXPECT_EQ(compact(std::vector<ParagraphRun>{{9, right}, {0, ParagraphStyle{}}}),
            R"([{"len":9,"style":{"align":"Right","first_line_indent_pt":0.0,)"
            R"("start_indent_pt":0.0,"end_indent_pt":0.0,"space_before_pt":0.0,)"
            R"("space_after_pt":0.0,"auto_leading":1.2,"direction":"Auto","hyphenate":false}},)"
            R"({"len":0,"style":{"align":"Left","first_line_indent_pt":0.0,)"
            R"("start_indent_pt":0.0,"end_indent_pt":0.0,"space_before_pt":0.0,)"
            R"("space_after_pt":0.0,"auto_leading":1.2,"direction":"Auto","hyphenate":false}}])");
  EXPECT_EQ(compact(std::vector<TextRun>{}), "[]");
  // The value tree: keys in byte order, floats widened.
  EXPECT_EQ(
      tree_text(ParagraphRun{2, right}),
      R"({"len":2,"style":{"align":"Right","auto_leading":1.2000000476837158,)"
      R"("direction":"Auto","end_indent_pt":0.0,"first_line_indent_pt":0.0,)"
      R"("hyphenate":false,"space_after_pt":0.0,"space_before_pt":0.0,"start_indent_pt":0.0}})");
}

ParagraphStyle aligned(TextAlign align) {
  ParagraphStyle style;
  style.align = align;
  return style;
}

TEST(TextRuns, ReadsBothShapes) {
  CharStyle bold;
  bold.faux_bold = true;
  EXPECT_EQ(read<TextRun>(R"({"len": 3, "style": {"faux_bold": true}})").value(),
            (TextRun{3, bold}));
  // Key order is free; unknown keys are ignored; a repeated key keeps its
  // later value.
  EXPECT_EQ(read<TextRun>(R"({"style": {}, "extra": [1], "len": 1, "len": 4})").value(),
            (TextRun{4, CharStyle{}}));
  EXPECT_EQ(read<TextRun>(R"([7, ["Inter"]])").value().style.font_family, "Inter");
  EXPECT_EQ(read<TextRun>(R"([18446744073709551615, {}])").value().len, kMaxLen);
  EXPECT_EQ(read<ParagraphRun>(R"([0, {"align": "Center"}])").value(),
            (ParagraphRun{0, aligned(TextAlign::Center)}));
  EXPECT_EQ(read<std::vector<ParagraphRun>>(R"([[1, {}], {"len": 2, "style": ["Right"]}])").value(),
            (std::vector<ParagraphRun>{{1, ParagraphStyle{}},
                                       {2, aligned(TextAlign::Right)}}));
}

// The messages of both run types; `{}` stands for the run type's name,
// `{style}` for its style's.
TEST(TextRuns, ReadErrorsWordForWord) {
  const std::vector<ErrorCase> cases = {
      {R"({})", "missing field `len`"},
      {R"({"style": {}})", "missing field `len`"},
      {R"({"len": 3})", "missing field `style`"},
      {R"({"LEN": 3, "Style": {}})", "missing field `len`"},
      {R"([])", "invalid length 0, expected struct {} with 2 elements"},
      {R"([3])", "invalid length 1, expected struct {} with 2 elements"},
      {R"([3, {}, 1])", "invalid length 3, expected fewer elements in array"},
      {R"({"len": -1, "style": {}})", "invalid value: integer `-1`, expected u64"},
      {R"({"len": 1.5, "style": {}})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"len": 2.0, "style": {}})", "invalid type: floating point `2.0`, expected u64"},
      {R"({"len": null, "style": {}})", "invalid type: null, expected u64"},
      {R"({"len": "3", "style": {}})", "invalid type: string \"3\", expected u64"},
      {R"({"len": 3, "style": null})", "invalid type: null, expected struct {style}"},
      {R"({"len": 3, "style": 7})", "invalid type: integer `7`, expected struct {style}"},
      {R"("run")", "invalid type: string \"run\", expected struct {}"},
      {R"(null)", "invalid type: null, expected struct {}"},
      // The first error ends the read: a bad length before a missing style,
      // a bad element before the array's length.
      {R"({"len": -2})", "invalid value: integer `-2`, expected u64"},
      {R"([-2])", "invalid value: integer `-2`, expected u64"},
      {R"([1, 5, 6])", "invalid type: integer `5`, expected struct {style}"},
  };
  const auto fill = [](std::string text, std::string_view run, std::string_view style) {
    if (auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, run);
    if (auto at = text.find("{style}"); at != std::string::npos) text.replace(at, 7, style);
    return text;
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<TextRun>(c.input), fill(std::string(c.expected), "TextRun", "CharStyle"))
        << c.input;
    EXPECT_EQ(error_of<ParagraphRun>(c.input),
              fill(std::string(c.expected), "ParagraphRun", "ParagraphStyle"))
        << c.input;
    // The manifest's buffered mode reads runs by the same rules, except that
    // an over-long array names the run's field count.
    std::string buffered = fill(std::string(c.expected), "ParagraphRun", "ParagraphStyle");
    if (const auto at = buffered.find("fewer elements in array"); at != std::string::npos) {
      buffered.replace(at, buffered.size() - at, "2 elements in sequence");
    }
    EXPECT_EQ(buffered_error_of<ParagraphRun>(c.input), buffered) << c.input;
  }
  // Each style is read by its own rules.
  EXPECT_EQ(error_of<TextRun>(R"({"len": 1, "style": {"weight": 400.5}})"),
            "invalid type: floating point `400.5`, expected u16");
  EXPECT_EQ(error_of<TextRun>(R"({"len": 1, "style": {"caps": "smallcaps"}})"),
            "unknown variant `smallcaps`, expected one of `Normal`, `SmallCaps`, `AllCaps`");
  EXPECT_EQ(error_of<ParagraphRun>(R"([1, {"direction": "RTL"}])"),
            "unknown variant `RTL`, expected one of `Auto`, `Ltr`, `Rtl`");
  EXPECT_EQ(error_of<ParagraphRun>(R"([1, {"style_sheet": 4294967296}])"),
            "invalid value: integer `4294967296`, expected u32");
  // Lists stop at the first bad run.
  EXPECT_EQ(error_of<std::vector<TextRun>>(R"({"len": 1, "style": {}})"),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(error_of<std::vector<TextRun>>(R"([[1, {}], [2], {}])"),
            "invalid length 1, expected struct TextRun with 2 elements");
}

TEST(TextRuns, ManifestReaderNamesTheStyleLength) {
  const std::string long_style(kLongParagraphStyle);
  const std::string length_error = "invalid length 11, expected 10 elements in sequence";
  EXPECT_EQ(error_of<ParagraphRun>("[1, " + long_style + "]"),
            "invalid length 11, expected fewer elements in array");
  EXPECT_EQ(buffered_error_of<ParagraphRun>("[1, " + long_style + "]"), length_error);
  EXPECT_EQ(buffered_error_of<ParagraphRun>(R"({"len": 1, "style": )" + long_style + "}"), length_error);
  // Precedence as in the base reader: the length is read before the style,
  // the style before the run's own missing fields and array length.
  EXPECT_EQ(buffered_error_of<ParagraphRun>("[-1, " + long_style + "]"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(buffered_error_of<ParagraphRun>(R"({"style": )" + long_style + "}"), length_error);
  EXPECT_EQ(buffered_error_of<ParagraphRun>("[1, " + long_style + ", 2]"), length_error);
  // A wrong element of the style still comes before its length.
  EXPECT_EQ(buffered_error_of<ParagraphRun>(R"([1, ["Left", 0, 0, 0, 0, 0, 1.2, "auto", false, null, 0]])"),
            "unknown variant `auto`, expected one of `Auto`, `Ltr`, `Rtl`");
  // A style of ten elements or fewer reads as the tree reads it.
  const std::string full = compact(ParagraphRun{5, full_paragraph_style()});
  EXPECT_EQ(read_buffered<ParagraphRun>(full).value(), (ParagraphRun{5, full_paragraph_style()}));

  // The list form.
  EXPECT_EQ(buffered_error_of<std::vector<ParagraphRun>>("[[1, {}], [2, " + long_style + "]]"), length_error);
  EXPECT_EQ(buffered_error_of<std::vector<ParagraphRun>>(R"({"len": 1, "style": {}})"), "invalid type: map, expected a sequence");
  EXPECT_EQ(buffered_error_of<std::vector<ParagraphRun>>("[[1, {}], [2]]"),
            "invalid length 1, expected struct ParagraphRun with 2 elements");
  const std::vector<ParagraphRun> runs{{4, full_paragraph_style()}, {0, ParagraphStyle{}}};
  EXPECT_EQ(json::read<std::vector<ParagraphRun>>(json::to_value(runs), json::ReadMode::Buffered)
                .value(),
            runs);
  EXPECT_EQ(read_buffered<std::vector<ParagraphRun>>("[]").value(), std::vector<ParagraphRun>{});
}

std::vector<std::string> number_paths(const auto& value) {
  std::vector<std::string> paths;
  json::walk_numbers(value, [&](std::string_view path, const json::Number&) -> std::optional<std::string> {
    paths.emplace_back(path);
    return std::nullopt;
  });
  return paths;
}

// The finite check stops at the first non-finite number, named by its path.
std::optional<std::string> first_non_finite(const auto& value) {
  return json::walk_numbers(value,
                      [](std::string_view path, const json::Number& n) -> std::optional<std::string> {
                        const auto* f = std::get_if<float>(&n);
                        if (f && !std::isfinite(*f)) return "not finite: " + std::string(path);
                        return std::nullopt;
                      });
}

TEST(TextRuns, NumberWalkPaths) {
  const auto paragraph = number_paths(ParagraphRun{2, ParagraphStyle{}});
  EXPECT_EQ(paragraph, (std::vector<std::string>{
                           "len", "style.first_line_indent_pt", "style.start_indent_pt",
                           "style.end_indent_pt", "style.space_before_pt", "style.space_after_pt",
                           "style.auto_leading"}));

  std::vector<TextRun> runs(2);
  runs[1].style.color.c[2] = kNaN;
  runs[1].style.variations = {{"wght", 500.0f}};
  const auto paths = number_paths(runs);
  EXPECT_EQ(paths.front(), "[0].len");
  EXPECT_EQ(paths.back(), "[1].style.variations[0].value");
  EXPECT_EQ(first_non_finite(runs), "not finite: [1].style.color.c[2]");
  EXPECT_EQ(first_non_finite(runs[1]), "not finite: style.color.c[2]");

  std::vector<ParagraphRun> paragraphs(3);
  paragraphs[2].style.auto_leading = std::numeric_limits<float>::infinity();
  EXPECT_EQ(first_non_finite(paragraphs), "not finite: [2].style.auto_leading");
  paragraphs[2].style.auto_leading = 1.0f;
  EXPECT_EQ(first_non_finite(paragraphs), std::nullopt);
}

TEST(TextRuns, EqualityIsLengthAndStyle) {
  EXPECT_EQ((TextRun{3, CharStyle{}}), (TextRun{3, CharStyle{}}));
  EXPECT_NE((TextRun{3, CharStyle{}}), (TextRun{4, CharStyle{}}));
  EXPECT_NE((TextRun{3, CharStyle{}}), (TextRun{3, full_char_style()}));
  // A NaN in the style makes a run unequal to itself, so such runs never
  // count as the same style.
  TextRun nan_run{3, CharStyle{}};
  nan_run.style.tracking = kNaN;
  EXPECT_NE(nan_run, nan_run);
  ParagraphRun nan_paragraph{1, ParagraphStyle{}};
  nan_paragraph.style.space_after_pt = kNaN;
  EXPECT_NE(nan_paragraph, nan_paragraph);
  // Lists: same length and equal runs in order.
  const std::vector<ParagraphRun> ab{{1, ParagraphStyle{}}, {2, full_paragraph_style()}};
  const std::vector<ParagraphRun> ba{{2, full_paragraph_style()}, {1, ParagraphStyle{}}};
  EXPECT_NE(ab, ba);
  EXPECT_NE(ab, std::vector<ParagraphRun>(ab.begin(), ab.begin() + 1));
}

// Random run lists of finite values through both writers and back, equal:
// lengths of any size, none normalised.
TEST(TextRuns, RandomRunsRoundTripThroughBothWriters) {
  std::mt19937_64 rng(20261217);
  const auto finite = [&] {
    for (;;) {
      const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
      if (std::isfinite(f)) return f;
    }
  };
  const auto length = [&]() -> std::uint64_t {
    switch (rng() % 4) {
      case 0: return 0;
      case 1: return rng() % 8;
      case 2: return kMaxLen;
      default: return rng();
    }
  };
  const std::string families[] = {"", "Inter", "Z\xC3\xBCrich", "\xE6\x98\x8E\xE6\x9C\x9D"};
  for (int round = 0; round < 200; ++round) {
    std::vector<TextRun> runs;
    std::vector<ParagraphRun> paragraphs;
    for (unsigned i = rng() % 4; i > 0; --i) {
      CharStyle style = (rng() & 1u) ? full_char_style() : CharStyle{};
      style.font_family = families[rng() % std::size(families)];
      style.size_pt = finite();
      style.color.c[rng() % 4] = finite();
      if (rng() & 1u) style.style_sheet = static_cast<std::uint32_t>(rng());
      runs.push_back({length(), style});
    }
    for (unsigned i = rng() % 4; i > 0; --i) {
      ParagraphStyle style = (rng() & 1u) ? full_paragraph_style() : ParagraphStyle{};
      style.align = static_cast<TextAlign>(rng() % 7);
      style.auto_leading = finite();
      style.first_line_indent_pt = finite();
      if (rng() & 1u) style.style_sheet = static_cast<std::uint32_t>(rng());
      paragraphs.push_back({length(), style});
    }
    EXPECT_EQ(read<std::vector<TextRun>>(compact(runs)).value(), runs) << compact(runs);
    EXPECT_EQ(read<std::vector<TextRun>>(json::to_text(runs, Layout::Pretty)).value(), runs);
    EXPECT_EQ(json::read<std::vector<TextRun>>(json::to_value(runs)).value(), runs);
    EXPECT_EQ(read<std::vector<ParagraphRun>>(compact(paragraphs)).value(), paragraphs);
    EXPECT_EQ(json::read<std::vector<ParagraphRun>>(json::to_value(paragraphs)).value(), paragraphs);
    EXPECT_EQ(read_buffered<std::vector<ParagraphRun>>(compact(paragraphs)).value(), paragraphs);
    for (const auto& run : runs) EXPECT_EQ(json::read<TextRun>(json::to_value(run)).value(), run);
  }
}

}  // namespace
}  // namespace marblewick_doc::text::testing
