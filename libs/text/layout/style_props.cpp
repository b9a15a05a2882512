#include "libs/text/layout/style_props.hpp"

#include "libs/base/num_text.hpp"
#include "libs/text/tables/fallback.hpp"

#include <fmt/format.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>

namespace marblewick_text::layout {

namespace {

std::string quote_family(std::string_view name) {
  std::string clean;
  for (const char c : name) {
    if (c != '"' && c != '\\') clean.push_back(c);
  }
  return fmt::format("\"{}\"", clean);
}

bool four_ascii(std::string_view tag) {
  return tag.size() == 4 &&
         std::all_of(tag.begin(), tag.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

}  // namespace

std::vector<std::string> feature_list(const marblewick_doc::text::CharStyle& style,
                                      std::uint8_t small_caps) {
  std::vector<std::string> out;
  if (style.kerning != marblewick_doc::text::Kerning::Metrics || !(style.kern == 0.0f)) {
    out.emplace_back("\"kern\" 0");
  }
  if (!style.ligatures) {
    out.emplace_back("\"liga\" 0");
    out.emplace_back("\"clig\" 0");
  }
  if (style.discretionary_ligatures) out.emplace_back("\"dlig\" 1");
  if (small_caps == 1) out.emplace_back("\"smcp\" 1");
  for (const auto& f : style.features) {
    if (four_ascii(f.tag)) out.push_back(fmt::format("\"{}\" {}", f.tag, f.value));
  }
  return out;
}

StyleProps style_props(const marblewick_doc::text::CharStyle& style,
                       const std::vector<std::string>& fallback_families, std::uint32_t brush,
                       std::uint8_t small_caps, float scale) {
  StyleProps p;
  std::vector<std::string> names;
  if (!style.font_family.empty()) names.push_back(quote_family(style.font_family));
  const auto fallbacks = lathe_fonts::is_serif_family(style.font_family)
                             ? lathe_fonts::mincho_first(fallback_families)
                             : fallback_families;
  for (const auto& f : fallbacks) names.push_back(quote_family(f));
  names.emplace_back("sans-serif");
  p.families = join(names);

  const float size = scale * style.size_pt;
  p.font_size = size >= 0.01f ? size : 0.01f;  // NaN too
  p.weight = std::clamp<std::uint16_t>(style.weight == 0 ? 1 : style.weight, 1, 1000);
  p.italic = style.italic;
  p.features = join(feature_list(style, small_caps));

  std::vector<std::string> variations;
  bool has_opsz = false;
  for (const auto& v : style.variations) {
    has_opsz = has_opsz || v.axis == "opsz";
    if (four_ascii(v.axis) && std::isfinite(v.value)) {
      variations.push_back(fmt::format("\"{}\" {}", v.axis, marblewick_base::num_text::display(v.value)));
    }
  }
  if (std::isfinite(style.size_pt) && !has_opsz) {
    variations.push_back(fmt::format("\"opsz\" {}",
                                     marblewick_base::num_text::display(std::max(style.size_pt, 0.01f))));
  }
  p.variations = join(variations);
  p.letter_spacing = p.font_size * style.tracking / 1000.0f;
  p.underline = style.underline;
  p.strikethrough = style.strikethrough;
  p.brush = RunBrush{brush, 0};
  if (style.language) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(*style.language, status);
    if (U_SUCCESS(status) && !locale.isBogus() && *locale.getLanguage() != '\0') {
      p.locale = locale.toLanguageTag<std::string>(status);
      if (U_FAILURE(status)) p.locale.reset();
    }
  }
  return p;
}

}  // namespace marblewick_text::layout
