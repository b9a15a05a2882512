// The text layer record: normalising its stored character and paragraph
// runs against the UTF-8 text (tables of cases, then random runs over
// random texts checked against the invariants), the base style, the
// summary refresh, copies and equality.

#include "libs/doc/tests/text_style_samples.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace marblewick_doc::text::testing {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Runs in the tables: a length and a one-letter style label. '*' is the
// style that stands in for uncovered text (the base character style, or
// the default paragraph style).
using Spans = std::vector<std::pair<std::uint64_t, char>>;

struct NormaliseCase {
  std::string name;
  std::string text;
  Spans stored;
  Spans expected;
};

const marblewick_color::Color kRed{ColorMode::Rgb, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f};

TextLayer layer_with_summary() {
  TextLayer layer;
  layer.font_family = "Base Sans";
  layer.size_pt = 30.0f;
  layer.color = kRed;
  return layer;
}

CharStyle char_style(char label, const TextLayer& layer) {
  if (label == '*') return layer.base_char_style();
  CharStyle style;
  style.font_family = std::string(1, label);
  return style;
}

ParagraphStyle paragraph_style(char label) {
  ParagraphStyle style;
  if (label != '*') style.first_line_indent_pt = static_cast<float>(label);
  return style;
}

// Whether `at` is a character boundary: the end, or a byte that is not a
// UTF-8 continuation byte.
bool is_boundary(const std::string& text, std::uint64_t at) {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0u) != 0x80u;
}

// The invariants of normalised runs. `final_empty_allowed`: paragraph runs
// may end with one run of length 0.
template <typename Run>
void expect_invariants(const std::string& text, const std::vector<Run>& runs,
                       bool final_empty_allowed, const std::string& what) {
  if (text.empty()) {
    ASSERT_EQ(runs.size(), 1u) << what;
    EXPECT_EQ(runs[0].len, 0u) << what;
    return;
  }
  ASSERT_FALSE(runs.empty()) << what;
  std::uint64_t pos = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const bool last = i + 1 == runs.size();
    if (!(last && final_empty_allowed && runs[i].len == 0 && i > 0)) {
      EXPECT_GE(runs[i].len, 1u) << what << " run " << i;
    }
    ASSERT_LE(runs[i].len, text.size() - pos) << what << " run " << i;
    pos += runs[i].len;
    EXPECT_TRUE(is_boundary(text, pos)) << what << " run " << i << " ends at " << pos;
  }
  EXPECT_EQ(pos, text.size()) << what;
}

// "é" and "€" and "😀": two, three and four bytes.
const std::string kE2 = "\xC3\xA9";
const std::string kEuro = "\xE2\x82\xAC";
const std::string kGrin = "\xF0\x9F\x98\x80";

TEST(TextLayer, CharRunsNormaliseTable) {
  const std::vector<NormaliseCase> cases = {
      {"too long: the last run is cut", "Hello", {{3, 'A'}, {10, 'B'}}, {{3, 'A'}, {2, 'B'}}},
      {"too short: the last run is lengthened", "Hello", {{2, 'A'}}, {{5, 'A'}}},
      {"no runs: the base style", "Hi", {}, {{2, '*'}}},
      {"zero-length run dropped", "Hello", {{0, 'A'}, {5, 'B'}}, {{5, 'B'}}},
      {"zero-length runs only: the base style", "Hi", {{0, 'A'}, {0, 'B'}}, {{2, '*'}}},
      {"zero-length run in the middle", "Hello", {{2, 'A'}, {0, 'B'}, {3, 'C'}},
       {{2, 'A'}, {3, 'C'}}},
      {"end inside a 2-byte letter moves past it", "a" + kE2, {{2, 'A'}, {1, 'B'}}, {{3, 'A'}}},
      {"a run inside a letter is swallowed", "a" + kE2, {{1, 'A'}, {1, 'B'}, {1, 'C'}},
       {{1, 'A'}, {2, 'B'}}},
      {"every byte of two 2-byte letters", kE2 + kE2, {{1, 'A'}, {1, 'B'}, {1, 'C'}, {1, 'D'}},
       {{2, 'A'}, {2, 'B'}}},
      {"end inside a 3-byte letter", kEuro + "x", {{1, 'A'}, {1, 'B'}, {2, 'C'}},
       {{3, 'A'}, {1, 'B'}}},
      {"end inside a 4-byte letter", kGrin + "b", {{2, 'A'}, {3, 'B'}}, {{4, 'A'}, {1, 'B'}}},
      {"ends on both sides of a 4-byte letter", "a" + kGrin + "b", {{1, 'A'}, {4, 'B'}, {1, 'C'}},
       {{1, 'A'}, {4, 'B'}, {1, 'C'}}},
      {"too short, ending inside a letter", "a" + kE2 + "z", {{2, 'A'}}, {{4, 'A'}}},
      {"largest length after a run: no overflow", "Hello", {{2, 'A'}, {kMax, 'B'}},
       {{2, 'A'}, {3, 'B'}}},
      {"largest length first: the rest dropped", "Hello", {{kMax, 'A'}, {2, 'B'}}, {{5, 'A'}}},
      {"two largest lengths", "Hello", {{kMax, 'A'}, {kMax, 'B'}}, {{5, 'A'}}},
      {"runs past the end dropped", "Hi", {{2, 'A'}, {3, 'B'}, {1, 'C'}}, {{2, 'A'}}},
      {"equal neighbours stay apart", "Hello", {{2, 'A'}, {3, 'A'}}, {{2, 'A'}, {3, 'A'}}},
      {"empty text keeps the first run's style", "", {{4, 'A'}, {1, 'B'}}, {{0, 'A'}}},
      {"empty text, zero-length first run", "", {{0, 'B'}}, {{0, 'B'}}},
      {"empty text, no runs", "", {}, {{0, '*'}}},
      // Not UTF-8: boundaries still follow the continuation-byte rule and
      // nothing reads past the end.
      {"stray continuation bytes at the end", "ab\x82\x82", {{1, 'A'}, {1, 'B'}, {1, 'C'}},
       {{1, 'A'}, {3, 'B'}}},
      {"truncated sequence at the end", "a\xE2", {{1, 'A'}, {5, 'B'}}, {{1, 'A'}, {1, 'B'}}},
      {"continuation bytes at the start", "\x80\x80" "a", {{1, 'A'}}, {{3, 'A'}}},
  };
  for (const auto& c : cases) {
    TextLayer layer = layer_with_summary();
    layer.text = c.text;
    for (const auto& [len, label] : c.stored) layer.runs.push_back({len, char_style(label, layer)});
    std::vector<TextRun> expected;
    for (const auto& [len, label] : c.expected) expected.push_back({len, char_style(label, layer)});
    const auto runs = layer.char_runs();
    EXPECT_EQ(runs, expected) << c.name;
    expect_invariants(c.text, runs, false, c.name);
  }
}

TEST(TextLayer, ParagraphRunsNormaliseTable) {
  const std::string two_lines = "abc\ndef\n";  // 8 bytes
  const std::vector<NormaliseCase> cases = {
      {"final break: a short last run keeps its style", two_lines, {{8, 'P'}, {1, 'R'}},
       {{8, 'P'}, {0, 'R'}}},
      {"final break: a zero last run after two runs", two_lines, {{4, 'P'}, {4, 'Q'}, {0, 'R'}},
       {{4, 'P'}, {4, 'Q'}, {0, 'R'}}},
      {"final break: nothing after exact runs", two_lines, {{4, 'P'}, {4, 'Q'}},
       {{4, 'P'}, {4, 'Q'}}},
      {"final break: one run is not enough", two_lines, {{1, 'P'}}, {{8, 'P'}}},
      {"final break: a last run of 2 is not the empty paragraph", two_lines, {{8, 'P'}, {2, 'R'}},
       {{8, 'P'}}},
      {"final break: runs before the last must cover exactly", two_lines, {{9, 'P'}, {0, 'R'}},
       {{8, 'P'}}},
      {"final break: short cover", two_lines, {{7, 'P'}, {0, 'R'}}, {{8, 'P'}}},
      {"final carriage return", "ab\r", {{3, 'P'}, {1, 'R'}}, {{3, 'P'}, {0, 'R'}}},
      {"final CR LF", "ab\r\n", {{4, 'P'}, {0, 'R'}}, {{4, 'P'}, {0, 'R'}}},
      {"an overflowing sum is not equal", "ab\n", {{kMax, 'P'}, {4, 'Q'}, {0, 'R'}}, {{3, 'P'}}},
      {"no final break", "abc", {{3, 'P'}, {0, 'R'}}, {{3, 'P'}}},
      {"break not at the end", "ab\nc", {{4, 'P'}, {0, 'R'}}, {{4, 'P'}}},
      {"final break after a 2-byte letter", kE2 + "\n", {{1, 'P'}, {2, 'Q'}, {0, 'R'}},
       {{2, 'P'}, {1, 'Q'}, {0, 'R'}}},
      {"boundaries stay inside paragraphs", "ab\ncd", {{1, 'P'}, {4, 'Q'}}, {{1, 'P'}, {4, 'Q'}}},
      {"cut through a 3-byte letter", "x" + kEuro + "\ny", {{2, 'P'}, {9, 'Q'}},
       {{4, 'P'}, {2, 'Q'}}},
      {"no runs: the default style", "ab\n", {}, {{3, '*'}}},
      {"empty text: the first run's style", "", {{4, 'P'}, {1, 'R'}}, {{0, 'P'}}},
      {"empty text, no runs: the default style", "", {}, {{0, '*'}}},
  };
  for (const auto& c : cases) {
    TextLayer layer = layer_with_summary();
    layer.text = c.text;
    for (const auto& [len, label] : c.stored)
      layer.paragraphs.push_back({len, paragraph_style(label)});
    std::vector<ParagraphRun> expected;
    for (const auto& [len, label] : c.expected) expected.push_back({len, paragraph_style(label)});
    const auto runs = layer.paragraph_runs();
    EXPECT_EQ(runs, expected) << c.name;
    expect_invariants(c.text, runs, true, c.name);
  }
}

TEST(TextLayer, NormalisingLeavesTheStoredRunsAlone) {
  TextLayer layer = layer_with_summary();
  layer.text = "a" + kE2;
  layer.runs = {{1, CharStyle{}}, {1, full_char_style()}, {9, CharStyle{}}};
  layer.paragraphs = {{kMax, ParagraphStyle{}}};
  const TextLayer before = layer;
  EXPECT_EQ(layer.char_runs().size(), 2u);
  EXPECT_EQ(layer.paragraph_runs().size(), 1u);
  EXPECT_EQ(layer, before);
}

// Random stored runs over random texts mixing one- to four-byte letters,
// line breaks and stray bytes: the results always obey the invariants.
TEST(TextLayer, RandomRunsAlwaysCoverTheText) {
  std::mt19937_64 rng(5116);
  const std::string pieces[] = {"a", "\n", "\r", kE2, kEuro, kGrin, "\x80", "\xC3"};
  for (int round = 0; round < 2000; ++round) {
    TextLayer layer;
    for (unsigned n = rng() % 9; n > 0; --n) layer.text += pieces[rng() % std::size(pieces)];
    const auto length = [&]() -> std::uint64_t {
      switch (rng() % 5) {
        case 0: return 0;
        case 1: return kMax - rng() % 3;
        default: return rng() % 6;
      }
    };
    for (unsigned n = rng() % 5; n > 0; --n) layer.runs.push_back({length(), CharStyle{}});
    for (unsigned n = rng() % 5; n > 0; --n)
      layer.paragraphs.push_back({length(), ParagraphStyle{}});
    const std::string what = "round " + std::to_string(round);
    expect_invariants(layer.text, layer.char_runs(), false, what);
    expect_invariants(layer.text, layer.paragraph_runs(), true, what);
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(TextLayer, BaseStyleIsTheDefaultWithTheSummary) {
  const TextLayer layer = layer_with_summary();
  CharStyle expected;
  expected.font_family = "Base Sans";
  expected.size_pt = 30.0f;
  expected.color = kRed;
  EXPECT_EQ(layer.base_char_style(), expected);
}

TEST(TextLayer, SyncSummary) {
  // No stored runs: nothing changes.
  TextLayer layer = layer_with_summary();
  layer.text = "Hi";
  const TextLayer before = layer;
  layer.sync_summary();
  EXPECT_EQ(layer, before);

  // From the first stored run, even one that covers nothing; everything
  // else is left alone.
  CharStyle first = full_char_style();
  layer.runs = {{0, first}, {2, CharStyle{}}};
  layer.orientation = Orientation::Vertical;
  layer.antialias = AntiAlias::Crisp;
  layer.sync_summary();
  EXPECT_EQ(layer.font_family, "Source Serif");
  EXPECT_EQ(layer.size_pt, 14.5f);
  EXPECT_EQ(layer.color, first.color);
  EXPECT_EQ(layer.orientation, Orientation::Vertical);
  EXPECT_EQ(layer.antialias, AntiAlias::Crisp);
  EXPECT_EQ(layer.text, "Hi");
  // The uncovered text now takes the refreshed summary.
  EXPECT_EQ(layer.char_runs(), (std::vector<TextRun>{{2, CharStyle{}}}));
  layer.runs.clear();
  EXPECT_EQ(layer.char_runs()[0].style.font_family, "Source Serif");
}

TEST(TextLayer, NewLayerDefaults) {
  const TextLayer layer;
  EXPECT_TRUE(std::holds_alternative<PointText>(layer.shape));
  EXPECT_EQ(layer.orientation, Orientation::Horizontal);
  EXPECT_EQ(layer.antialias, AntiAlias::Smooth);
  EXPECT_EQ(layer.warp, std::nullopt);
  EXPECT_EQ(layer.cache, std::nullopt);
  EXPECT_EQ(layer.psd_raw, nullptr);
  EXPECT_EQ(layer.transform, marblewick_geom::Affine::identity());
  EXPECT_EQ(layer.base_char_style(), CharStyle{});
}

TEST(TextLayer, CopiesShareThePsdBlockAndCompareByContent) {
  TextLayer a = layer_with_summary();
  a.text = "Hi";
  a.psd_raw = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  const TextLayer copy = a;
  EXPECT_EQ(copy.psd_raw, a.psd_raw);  // the same buffer
  EXPECT_EQ(copy, a);

  TextLayer same_bytes = a;
  same_bytes.psd_raw = std::make_shared<const std::vector<std::uint8_t>>(*a.psd_raw);
  EXPECT_EQ(same_bytes, a);
  TextLayer other_bytes = a;
  other_bytes.psd_raw =
      std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2});
  EXPECT_NE(other_bytes, a);
  TextLayer no_bytes = a;
  no_bytes.psd_raw.reset();
  EXPECT_NE(no_bytes, a);
  EXPECT_NE(a, no_bytes);

  // Every other field takes part.
  const auto differs = [&](auto edit) {
    TextLayer b = a;
    edit(b);
    return !(b == a);
  };
  EXPECT_TRUE(differs([](TextLayer& l) { l.text = "Ho"; }));
  EXPECT_TRUE(differs([](TextLayer& l) { l.size_pt = 31.0f; }));
  EXPECT_TRUE(differs([](TextLayer& l) { l.transform.m[4] = 1.0; }));
  EXPECT_TRUE(differs([](TextLayer& l) { l.runs.push_back({2, CharStyle{}}); }));
  EXPECT_TRUE(differs([](TextLayer& l) { l.paragraphs.push_back({2, ParagraphStyle{}}); }));
  EXPECT_TRUE(differs([](TextLayer& l) { l.shape = BoxText{0, 0, 200, 100}; }));
  EXPECT_TRUE(differs([](TextLayer& l) { l.warp = TextWarp{"warpArc", 50, 0, 0, true}; }));
  EXPECT_TRUE(differs([](TextLayer& l) {
    l.cache = marblewick_raster::Surface::new_(
        {marblewick_color::ColorMode::Rgb, marblewick_color::SampleType::U8, true});
  }));
}

}  // namespace
}  // namespace marblewick_doc::text::testing
