#pragma once
// Sample styles shared by the text style tests, and the shared JSON checks
// they use.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/doc/text.hpp"
#include "libs/testing/json/json_checks.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace marblewick_doc::text::testing {

namespace json = marblewick_base::json;
using marblewick_testing::json::compact;
using marblewick_testing::json::error_of;
using marblewick_testing::json::ErrorCase;
using marblewick_testing::json::read;

inline nlohmann::json tree(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) throw std::runtime_error("test JSON does not parse: " + parsed.error());
  return std::move(*parsed);
}

// Reads T from text as the native manifest reads a buffered record.
template <typename T>
std::expected<T, std::string> read_buffered(std::string_view text) {
  return json::read<T>(tree(text), json::ReadMode::Buffered);
}

// The error of read_buffered, or "read succeeded" when it reads.
template <typename T>
std::string buffered_error_of(std::string_view text) {
  auto r = read_buffered<T>(text);
  return r ? std::string("read succeeded") : r.error();
}

// The value-tree writer's result, printed.
template <typename T>
std::string tree_text(const T& value) {
  return json::to_value(value).dump();
}

// An error case whose texts are built at run time: the shared ErrorCase
// holds views, so its texts must outlive it.
struct BuiltErrorCase {
  std::string input;
  std::string expected;
};

// A case that reads text into a style: the expected style is the default
// one changed by `edit`.
template <typename S>
struct ReadCase {
  std::string input;
  std::function<void(S&)> edit;
};

// A style with every field away from its default, linked and with an
// Arabic family, so that all 27 keys are written.
inline CharStyle full_char_style() {
  CharStyle s;
  s.font_family = "Source Serif";
  s.arabic_font_family = "Amiri";
  s.font_style = "Semibold Italic";
  s.postscript_name = "SourceSerif-SemiboldIt";
  s.weight = 600;
  s.italic = true;
  s.size_pt = 14.5f;
  s.color = {ColorMode::Cmyk, {0.1f, 0.2f, 0.3f, 0.4f}, 0.5f};
  s.tracking = -25.0f;
  s.leading_pt = 18.0f;
  s.baseline_shift_pt = 2.5f;
  s.horizontal_scale = 0.9f;
  s.vertical_scale = 1.1f;
  s.underline = true;
  s.strikethrough = true;
  s.faux_bold = true;
  s.faux_italic = true;
  s.kerning = Kerning::Optical;
  s.kern = 30.0f;
  s.caps = Caps::SmallCaps;
  s.baseline = FontBaseline::Superscript;
  s.ligatures = false;
  s.discretionary_ligatures = true;
  s.features = {{"ss01", 1}, {"salt", 3}};
  s.variations = {{"wght", 612.5f}, {"opsz", 14.0f}};
  s.language = "sr-Latn-RS";
  s.style_sheet = 7;
  return s;
}

inline ParagraphStyle full_paragraph_style() {
  ParagraphStyle s;
  s.align = TextAlign::JustifyCenter;
  s.first_line_indent_pt = 12.0f;
  s.start_indent_pt = -3.5f;
  s.end_indent_pt = 0.1f;
  s.space_before_pt = 6.0f;
  s.space_after_pt = 4.25f;
  s.auto_leading = 1.5f;
  s.direction = TextDirection::Rtl;
  s.hyphenate = true;
  s.style_sheet = 3;
  return s;
}

}  // namespace marblewick_doc::text::testing
