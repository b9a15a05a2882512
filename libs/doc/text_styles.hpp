#pragma once
// Named text styles and the attribute objects they are made of.
//
// An attribute object holds some attributes of a character or paragraph
// style under the keys of that style's JSON form, each value written as
// that form writes it. Four generic operations join attribute objects and
// full styles (object, apply_attrs, diff_attrs, validate); the document's
// set of named styles (TextStyles) builds resolution, overrides and
// restyling on them.
//
// A named style stores only what it sets; runs and paragraphs hold full
// styles and name their named style by id through `style_sheet`. The
// operations of TextStyles never fail: a reference to an id that no style
// has adds nothing, and an attribute object that cannot be applied is
// passed over whole.

#include "libs/base/json/fields.hpp"
#include "libs/base/json/free_value.hpp"
#include "libs/doc/text/char_style.hpp"
#include "libs/doc/text/paragraph_style.hpp"

#include <concepts>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marblewick_doc::text_styles {

using marblewick_base::json::FreeValue;
using text::CharStyle;
using text::ParagraphStyle;

// Attribute name to JSON value, in byte order of the names. Nothing in it is
// checked until it is applied. Build values with make_free_value
// (libs/base/json/free_value_json.hpp).
using AttributeObject = std::map<std::string, FreeValue>;

// The two style kinds that attribute objects describe.
template <typename S>
concept StyleRecord = std::same_as<S, CharStyle> || std::same_as<S, ParagraphStyle>;

// ---- attribute objects ----
//
// Attribute names are the keys of the kind's JSON form, except that
// "style_sheet" (the link) is never one, and "arabic_font_family" is
// accepted for both kinds (a paragraph style ignores it; a character style's
// form leaves it out while it is empty).

// The style as an attribute object: every key its form writes for this
// value, less "style_sheet". Unset optional attributes are null.
template <StyleRecord S>
AttributeObject object(const S& style);

// `style` with `attrs` laid over it. All keys are checked, in byte order,
// before any value is read: the first unknown one fails with "unknown style
// attribute \"key\"". Then the whole result is read back as the kind, and a
// value of the wrong form fails with the reader's message. A failure gives
// no style at all. "style_sheet" in `attrs` is passed over: the link stays
// the input's. A non-finite number of the style that `attrs` does not
// replace cannot be written, so it fails with "invalid type: null, expected
// f32" (also for the optional leading, which would otherwise read back as
// automatic leading).
template <StyleRecord S>
std::expected<S, std::string> apply_attrs(const S& style, const AttributeObject& attrs);

// The entries of object(style) that object(base) lacks or holds with
// another value (exact JSON equality, numbers without tolerance). Keys only
// the base's form writes are not recorded, nor is the link.
template <StyleRecord S>
AttributeObject diff_attrs(const S& style, const S& base);

// Whether `attrs` applies to the kind's default style; the failure is
// apply_attrs's message.
template <StyleRecord S>
std::expected<void, std::string> validate(const AttributeObject& attrs);

// ---- named styles ----

enum class StyleKind : std::uint8_t { Paragraph, Character };

// A paragraph or character reference: absent, or an id. Paragraph id 0
// stands for the basic style.
using StyleRef = std::optional<std::uint32_t>;

struct CharacterStyleDef {
  // What character styles' `style_sheet` names it by; no reserved value.
  std::uint32_t id = 0;
  std::string name;  // shown to users; not required to be unique
  AttributeObject attrs;

  bool operator==(const CharacterStyleDef&) const = default;

  static constexpr std::string_view json_name = "CharacterStyleDef";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using D = CharacterStyleDef;
    return marblewick_base::json::Fields{
        json::with_default("id", &D::id),
        json::with_default("name", &D::name),
        json::with_default("attrs", &D::attrs),
    };
  }
};

struct ParagraphStyleDef {
  // What paragraph styles' `style_sheet` names it by. 0 is the basic style
  // in references, so a named style with id 0 is never reached; new styles
  // take the largest id of the list plus one.
  std::uint32_t id = 0;
  std::string name;
  AttributeObject para_attrs;  // set on its paragraphs
  AttributeObject char_attrs;  // set on the text of its paragraphs

  bool operator==(const ParagraphStyleDef&) const = default;

  static constexpr std::string_view json_name = "ParagraphStyleDef";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using D = ParagraphStyleDef;
    return marblewick_base::json::Fields{
        json::with_default("id", &D::id),
        json::with_default("name", &D::name),
        json::with_default("para_attrs", &D::para_attrs),
        json::with_default("char_attrs", &D::char_attrs),
    };
  }
};

// The document's named styles. A default-constructed set is the default
// set: no named styles, the basic style "Basic Paragraph" with id 0 and no
// attributes, no PSD data. The lists are edited directly by their users; a
// lookup by id takes the first style in list order with that id. Every
// operation below only reads the set.
struct TextStyles {
  std::vector<CharacterStyleDef> character;  // in the order they were added
  std::vector<ParagraphStyleDef> paragraph;  // likewise
  // Where every paragraph starts; found through this field only (its own id
  // is never looked up).
  ParagraphStyleDef basic{.id = 0, .name = "Basic Paragraph", .para_attrs = {}, .char_attrs = {}};
  // PSD text-style data carried unchanged; never read here.
  std::optional<FreeValue> psd_raw;

  bool operator==(const TextStyles&) const = default;

  static TextStyles default_() { return {}; }

  // "`base` n" for the first n = 1, 2, ... that no style of that kind's
  // list is named (byte for byte). The bare base is never returned.
  std::string unique_name(StyleKind kind, std::string_view base) const;

  // The default character style with `font_family`, then the basic style's
  // char_attrs, the paragraph style's char_attrs, the character style's
  // attrs, each later one winning. Linked to `character_ref` when that
  // style exists (even when its attributes could not be applied).
  CharStyle resolve_char(StyleRef paragraph_ref, StyleRef character_ref,
                         std::string_view font_family) const;

  // The default paragraph style, then the basic style's para_attrs and the
  // referenced style's. Linked when the reference is a present, non-zero id
  // that the list holds.
  ParagraphStyle resolve_para(StyleRef paragraph_ref) const;

  // Where `style` departs from what its links give (its own `style_sheet`
  // as character reference).
  AttributeObject char_overrides(const CharStyle& style, StyleRef paragraph_ref,
                                 std::string_view font_family) const;
  AttributeObject para_overrides(const ParagraphStyle& style) const;

  // The style after its links or the named styles changed: the resolution
  // of the new references in this set, with the overrides the style had
  // under `previous` (which may be this set) laid over it, or the plain
  // resolution when they cannot be applied.
  CharStyle restyle_char(const TextStyles& previous, const CharStyle& style,
                         StyleRef previous_paragraph_ref, StyleRef paragraph_ref,
                         StyleRef character_ref, std::string_view font_family) const;
  ParagraphStyle restyle_para(const TextStyles& previous, const ParagraphStyle& style,
                              StyleRef paragraph_ref) const;

  // Attribute objects are written with their keys in byte order and their
  // values as stored, and read as they stand; "psd_raw" is always written,
  // null when absent. A stored "basic" reads from ParagraphStyleDef's own
  // defaults; only a missing one is the default set's.
  static constexpr std::string_view json_name = "TextStyles";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using T = TextStyles;
    return marblewick_base::json::Fields{
        json::with_default("character", &T::character),
        json::with_default("paragraph", &T::paragraph),
        json::with_default("basic", &T::basic),
        json::optional("psd_raw", &T::psd_raw),
    };
  }
};

}  // namespace marblewick_doc::text_styles
