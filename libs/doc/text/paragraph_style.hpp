#pragma once
// The paragraph style: every attribute of one run of paragraphs, each with a
// concrete value. Named paragraph styles resolve to it; the text engine lays
// out paragraphs from it. Its JSON keys are also the attribute names of named
// paragraph styles and of style attribute objects (fields() below).
//
// Nothing here checks a range: negative indents or spaces and a zero or
// negative automatic leading are kept as they are.

#include "libs/base/json/fields.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace marblewick_doc::text {

// Alignment and justification of a paragraph's lines.
enum class TextAlign : std::uint8_t {
  Left,
  Center,
  Right,
  JustifyLeft,    // justified; the last line aligned left
  JustifyCenter,  // justified; the last line centred
  JustifyRight,   // justified; the last line aligned right
  JustifyAll,     // every line justified, the last one too
};

constexpr std::array<std::string_view, 7> json_names(TextAlign) {
  return {"Left", "Center", "Right", "JustifyLeft", "JustifyCenter", "JustifyRight", "JustifyAll"};
}

enum class TextDirection : std::uint8_t {
  Auto,  // the text engine decides from the paragraph's text
  Ltr,
  Rtl,
};

constexpr std::array<std::string_view, 3> json_names(TextDirection) {
  return {"Auto", "Ltr", "Rtl"};
}

// The member order is the order of the written keys and of the array form.
// Equality is field by field: a NaN in any float makes a style unequal to
// itself (neighbouring paragraph runs then stay apart).
struct ParagraphStyle {
  TextAlign align = TextAlign::Left;
  // Indents and spaces in points. The start and end sides follow the
  // writing direction.
  float first_line_indent_pt = 0.0f;
  float start_indent_pt = 0.0f;
  float end_indent_pt = 0.0f;
  float space_before_pt = 0.0f;
  float space_after_pt = 0.0f;
  // Line spacing as a multiple of the font size for characters whose style
  // sets no leading. 1.2, not 1.
  float auto_leading = 1.2f;
  TextDirection direction = TextDirection::Auto;
  bool hyphenate = false;
  // Id of the linked named paragraph style; none: not linked. Left out of
  // the written form when none.
  std::optional<std::uint32_t> style_sheet;

  bool operator==(const ParagraphStyle&) const = default;

  static constexpr std::string_view json_name = "ParagraphStyle";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = ParagraphStyle;
    return marblewick_base::json::Fields{
        json::with_default("align", &S::align),
        json::with_default("first_line_indent_pt", &S::first_line_indent_pt),
        json::with_default("start_indent_pt", &S::start_indent_pt),
        json::with_default("end_indent_pt", &S::end_indent_pt),
        json::with_default("space_before_pt", &S::space_before_pt),
        json::with_default("space_after_pt", &S::space_after_pt),
        json::with_default("auto_leading", &S::auto_leading),
        json::with_default("direction", &S::direction),
        json::with_default("hyphenate", &S::hyphenate),
        json::optional("style_sheet", &S::style_sheet)
            .skip_when([](const std::optional<std::uint32_t>& id) { return !id.has_value(); }),
    };
  }
};

}  // namespace marblewick_doc::text
