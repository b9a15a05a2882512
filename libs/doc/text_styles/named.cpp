// Resolution, overrides and restyling of the document's named text styles.

#include "libs/doc/text_styles.hpp"

#include "libs/base/json/define.hpp"

#include <string>
#include <utility>

namespace marblewick_doc::text_styles {

namespace {

template <typename Def>
const Def* find_by_id(const std::vector<Def>& list, std::uint32_t id) {
  for (const Def& def : list) {
    if (def.id == id) return &def;
  }
  return nullptr;
}

// The named paragraph style a reference reaches: none for an absent
// reference, for 0 (the basic style) and for an id the list lacks.
const ParagraphStyleDef* reached_paragraph(const TextStyles& set, StyleRef ref) {
  if (!ref || *ref == 0) return nullptr;
  return find_by_id(set.paragraph, *ref);
}

// One step of a cascade: a named style whose attributes cannot be applied
// contributes none of them, and the style stays as it was.
template <StyleRecord S>
void apply_or_keep(S& style, const AttributeObject& attrs) {
  if (auto applied = apply_attrs(style, attrs)) style = std::move(*applied);
}

}  // namespace

std::string TextStyles::unique_name(StyleKind kind, std::string_view base) const {
  const auto taken = [&](const std::string& name) {
    if (kind == StyleKind::Paragraph) {
      for (const auto& def : paragraph) {
        if (def.name == name) return true;
      }
    } else {
      for (const auto& def : character) {
        if (def.name == name) return true;
      }
    }
    return false;
  };
  // At most list size + 1 candidates are ever tried.
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate(base);
    candidate += ' ';
    candidate += std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

CharStyle TextStyles::resolve_char(StyleRef paragraph_ref, StyleRef character_ref,
                                   std::string_view font_family) const {
  CharStyle style;
  style.font_family = std::string(font_family);
  apply_or_keep(style, basic.char_attrs);
  if (const auto* para = reached_paragraph(*this, paragraph_ref)) {
    apply_or_keep(style, para->char_attrs);
  }
  const CharacterStyleDef* named =
      character_ref ? find_by_id(character, *character_ref) : nullptr;
  if (named) apply_or_keep(style, named->attrs);
  style.style_sheet = named ? character_ref : std::nullopt;
  return style;
}

ParagraphStyle TextStyles::resolve_para(StyleRef paragraph_ref) const {
  ParagraphStyle style;
  apply_or_keep(style, basic.para_attrs);
  const ParagraphStyleDef* named = reached_paragraph(*this, paragraph_ref);
  if (named) apply_or_keep(style, named->para_attrs);
  style.style_sheet = named ? paragraph_ref : std::nullopt;
  return style;
}

AttributeObject TextStyles::char_overrides(const CharStyle& style, StyleRef paragraph_ref,
                                           std::string_view font_family) const {
  return diff_attrs(style, resolve_char(paragraph_ref, style.style_sheet, font_family));
}

AttributeObject TextStyles::para_overrides(const ParagraphStyle& style) const {
  return diff_attrs(style, resolve_para(style.style_sheet));
}

CharStyle TextStyles::restyle_char(const TextStyles& previous, const CharStyle& style,
                                   StyleRef previous_paragraph_ref, StyleRef paragraph_ref,
                                   StyleRef character_ref, std::string_view font_family) const {
  const AttributeObject overrides =
      previous.char_overrides(style, previous_paragraph_ref, font_family);
  CharStyle base = resolve_char(paragraph_ref, character_ref, font_family);
  // The overrides never hold the link, so the result keeps the base's.
  if (auto restyled = apply_attrs(base, overrides)) return std::move(*restyled);
  return base;
}

ParagraphStyle TextStyles::restyle_para(const TextStyles& previous, const ParagraphStyle& style,
                                        StyleRef paragraph_ref) const {
  const AttributeObject overrides = previous.para_overrides(style);
  ParagraphStyle base = resolve_para(paragraph_ref);
  ParagraphStyle result = base;
  if (auto restyled = apply_attrs(base, overrides)) result = *restyled;
  result.style_sheet = base.style_sheet;
  return result;
}

}  // namespace marblewick_doc::text_styles

MW_JSON_ENTRY_POINTS(marblewick_doc::text_styles::TextStyles);
MW_JSON_ENTRY_POINTS(marblewick_doc::text_styles::CharacterStyleDef);
MW_JSON_ENTRY_POINTS(marblewick_doc::text_styles::ParagraphStyleDef);
