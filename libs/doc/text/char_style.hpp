#pragma once
// The character style: every attribute of one run of text, each with a
// concrete value. Named styles and attribute objects resolve to it; the text
// engine lays out and draws from it. Its JSON keys are also the attribute
// names of named character styles and of style attribute objects, so each
// field is described once, in fields() below.
//
// Nothing here checks a range: an empty family, a zero or negative size,
// repeated feature tags are all kept. The type commands bound what they set;
// the native manifest refuses non-finite numbers.

#include "libs/base/json/fields.hpp"
#include "libs/color/color.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_doc::text {

using marblewick_color::Color;
using marblewick_color::ColorMode;

// Automatic kerning method.
enum class Kerning : std::uint8_t {
  Metrics,  // the font's own pair kerning
  Optical,  // worked out from the glyph shapes; only while `kern` is 0
  Off,
};

constexpr std::array<std::string_view, 3> json_names(Kerning) {
  return {"Metrics", "Optical", "Off"};
}

enum class Caps : std::uint8_t {
  Normal,     // letters as typed
  SmallCaps,  // lower-case letters shown as small capitals
  AllCaps,    // shown as capitals; the stored text keeps its case
};

constexpr std::array<std::string_view, 3> json_names(Caps) {
  return {"Normal", "SmallCaps", "AllCaps"};
}

enum class FontBaseline : std::uint8_t { Normal, Superscript, Subscript };

constexpr std::array<std::string_view, 3> json_names(FontBaseline) {
  return {"Normal", "Superscript", "Subscript"};
}

// One OpenType feature setting. Only a tag of exactly four ASCII characters
// takes effect in layout; any other tag is kept and written back as it is.
struct FontFeature {
  std::string tag;
  // 0 off, 1 on, higher numbers select an alternate.
  std::uint16_t value = 0;

  bool operator==(const FontFeature&) const = default;

  static constexpr std::string_view json_name = "FontFeature";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("tag", &FontFeature::tag),
        json::required("value", &FontFeature::value),
    };
  }
};

// One font variation axis setting ("wght", "opsz"; other tags are kept but
// have no effect).
struct FontVariation {
  std::string axis;
  // In the axis's own units.
  float value = 0.0f;

  bool operator==(const FontVariation&) const = default;

  static constexpr std::string_view json_name = "FontVariation";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("axis", &FontVariation::axis),
        json::required("value", &FontVariation::value),
    };
  }
};

// The member order is the order of the written keys and of the array form.
// Equality is field by field: floats by value, so a NaN anywhere makes a
// style unequal to itself (neighbouring runs then stay apart).
struct CharStyle {
  std::string font_family;
  // Family for the run's Arabic-script characters; empty: the main family
  // serves them. Left out of the written form while empty.
  std::string arabic_font_family;
  // The face's style name within the family.
  std::string font_style;
  // PSD type data names fonts by it; none: not recorded.
  std::optional<std::string> postscript_name;
  // OpenType weight class (400 regular); the text engine uses 1..1000.
  std::uint16_t weight = 400;
  bool italic = false;
  float size_pt = 12.0f;
  Color color{ColorMode::Rgb, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f};
  // Added after every character, in thousandths of an em of the run's size.
  float tracking = 0.0f;
  // Line spacing in points; none: the size times the paragraph's automatic
  // leading factor.
  std::optional<float> leading_pt;
  // Positive raises the characters.
  float baseline_shift_pt = 0.0f;
  // Glyph scaling factors (1 = 100 %).
  float horizontal_scale = 1.0f;
  float vertical_scale = 1.0f;
  bool underline = false;
  bool strikethrough = false;
  bool faux_bold = false;
  // Drawn as a 12 degree slant.
  bool faux_italic = false;
  Kerning kerning = Kerning::Metrics;
  // Manual kerning in thousandths of an em; non-zero replaces `kerning`.
  float kern = 0.0f;
  Caps caps = Caps::Normal;
  FontBaseline baseline = FontBaseline::Normal;
  // "liga" and "clig" together.
  bool ligatures = true;
  // "dlig".
  bool discretionary_ligatures = false;
  std::vector<FontFeature> features;
  std::vector<FontVariation> variations;
  // BCP 47 tag; one the text engine cannot parse is ignored by it.
  std::optional<std::string> language;
  // Id of the linked named character style; none: not linked. Left out of
  // the written form when none.
  std::optional<std::uint32_t> style_sheet;

  bool operator==(const CharStyle&) const = default;

  static constexpr std::string_view json_name = "CharStyle";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = CharStyle;
    return marblewick_base::json::Fields{
        json::with_default("font_family", &S::font_family),
        json::with_default("arabic_font_family", &S::arabic_font_family)
            .skip_when([](const std::string& family) { return family.empty(); }),
        json::with_default("font_style", &S::font_style),
        json::optional("postscript_name", &S::postscript_name),
        json::with_default("weight", &S::weight),
        json::with_default("italic", &S::italic),
        json::with_default("size_pt", &S::size_pt),
        json::with_default("color", &S::color),
        json::with_default("tracking", &S::tracking),
        json::optional("leading_pt", &S::leading_pt),
        json::with_default("baseline_shift_pt", &S::baseline_shift_pt),
        json::with_default("horizontal_scale", &S::horizontal_scale),
        json::with_default("vertical_scale", &S::vertical_scale),
        json::with_default("underline", &S::underline),
        json::with_default("strikethrough", &S::strikethrough),
        json::with_default("faux_bold", &S::faux_bold),
        json::with_default("faux_italic", &S::faux_italic),
        json::with_default("kerning", &S::kerning),
        json::with_default("kern", &S::kern),
        json::with_default("caps", &S::caps),
        json::with_default("baseline", &S::baseline),
        json::with_default("ligatures", &S::ligatures),
        json::with_default("discretionary_ligatures", &S::discretionary_ligatures),
        json::with_default("features", &S::features),
        json::with_default("variations", &S::variations),
        json::optional("language", &S::language),
        json::optional("style_sheet", &S::style_sheet)
            .skip_when([](const std::optional<std::uint32_t>& id) { return !id.has_value(); }),
    };
  }
};

}  // namespace marblewick_doc::text
