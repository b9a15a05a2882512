#pragma once
// Field descriptions of JSON records. A record header includes only this file
// (and free_value.hpp when it holds a free JSON value); the readers, writers
// and the number walker are templates in the other headers of this folder,
// which only .cpp files include.
//
// A record:
//
//   struct Shadow {
//     FxCommon common;
//     float angle = 0.0f;
//     std::optional<Contour> contour;
//     static constexpr std::string_view json_name = "Shadow";  // "struct Shadow"
//     static constexpr auto fields() {
//       namespace json = marblewick_base::json;
//       return json::Fields{
//           json::required("common", &Shadow::common),
//           json::with_default("angle", &Shadow::angle, 120.0f),
//           json::optional("contour", &Shadow::contour),
//       };
//     }
//   };
//
// Fields are written in the order of the pack. A field left out of the
// written form under a condition adds `.skip_when(predicate)`; it must be one
// that may be absent when read (a default or an optional).
//
// A unit-only enumeration (`enum class` with values 0..n-1) names its values
// through a function found by argument-dependent lookup, in value order:
//
//   constexpr std::array<std::string_view, 2> json_names(GlowTechnique) {
//     return {"Softer", "Precise"};
//   }
//
// An enumeration with data is a std::variant of alternative structs. Each
// alternative names itself with `static constexpr std::string_view
// json_variant` and has one of three shapes: no members (unit), one member
// called `value` (the data is that value), or its own `fields()` (named
// values, read like a record but without the array form). By default the
// variant is written as a string (unit) or an object with the one key
// json_variant. A variant tagged by a key instead (the data flattened into
// the object beside the tag) declares, beside its alternatives:
//
//   constexpr marblewick_base::json::Tagged json_tagged(std::type_identity<LiveShape>) {
//     return {.name = "LiveShape", .tag = "kind"};
//   }
//
// and its struct alternatives may give `json_name` ("Rect") for the texts
// "struct variant LiveShape::Rect with 2 elements".
//
// A one-value wrapper written as its value alone (an id written as a bare
// number) declares `static constexpr bool json_transparent = true;` and
// holds the value in a member called `value`.
//
// Options, for forms the rules above do not cover:
//
// - An optional value whose position an array form must give (as null for
//   none) while the object form may leave its key out: `json::optional(key,
//   &R::member).required_in_array()`. A plain `optional` may be left off
//   the end of an array form like a defaulted field.
//
// - A variant written as a tag and a value under two keys of the holding
//   record, beside its other fields ({"variable": "v", "kind": "text",
//   "value": "Hello"}): the field `json::tag_and_value("kind", "value",
//   &R::member)`. Every alternative of the variant holds one member called
//   `value`. Both keys are required ("missing field `kind`" before "missing
//   field `value`", at the field's place in the order); an unknown tag is an
//   unknown variant, a tag that is not a string (nor a position where the
//   variant's options or the read mode allow one) "invalid type: {},
//   expected variant identifier". The value is read by the tag's
//   alternative, whichever of the two keys comes first. A record with such a
//   field has no array form: an array is refused like any other
//   non-object, naming "struct R".
//
// - Options of an enumeration (a unit-only enumeration or a variant, tagged
//   or not), declared beside it and found by argument-dependent lookup:
//
//     constexpr marblewick_base::json::EnumOptions json_options(
//         std::type_identity<TextShape>) {
//       return {.name = "TextShape", .struct_arrays = true};
//     }
//
//   `by_index`: a non-negative integer given instead of the name names the
//   variant by its position (0 for the first), in every read mode; a
//   larger one fails with "invalid value: integer `{}`, expected variant
//   index 0 <= i < {}", a negative one with "invalid type: integer `{}`,
//   expected variant identifier". A position names the variant exactly as
//   its name alone does (a variant with data named alone is refused as a
//   unit variant). For a tagged variant it applies to the tag.
//   `empty_object_is_unit`: a variant without data given as a one-key
//   object takes {} as its data as well as null ({"Invert": {}}).
//   `struct_arrays`: the data of an alternative with its own fields may also
//   be an array of the field values, read like a record's array form;
//   `name` then names the enumeration in the length text ("invalid length
//   1, expected struct variant TextShape::Box with 4 elements").
//   `named_data_errors`: data of an alternative with its own fields that is
//   neither an object nor (with struct_arrays) an array is refused naming
//   the alternative through `name` ("invalid type: integer `5`, expected
//   struct variant Adjustment::Threshold") instead of "struct variant".
//
// - A form of its own, read and written by the type itself: see hook.hpp.
//
// The read mode (hook.hpp) is carried into every nested read: a record read
// in the buffered mode reads its fields, elements and variants in it too.
// A tagged variant whose rest is always read in the buffered mode, whatever
// the mode of the variant itself, says `.buffered = true` in its Tagged
// description.

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace marblewick_base::json {

// Default rules of a field when its key is absent.
struct Required {};
// The member keeps the value it has in a value-initialised record.
struct OwnDefault {};
template <typename V>
struct DefaultValue {
  V value;
};
template <typename F>
struct DefaultFrom {
  F make;
};
// An std::optional member: absent means none.
struct NoValue {};
// An std::optional member that an array form must give (null for none);
// absent from the object form it is none.
struct NoValueGivenInArray {};

struct NeverSkip {};

template <typename Owner, typename M, typename Rule, typename Skip = NeverSkip>
struct Field {
  using owner_type = Owner;
  using member_type = M;
  using rule_type = Rule;
  using skip_type = Skip;

  std::string_view key;
  M Owner::*member;
  Rule rule;
  Skip skip;

  static constexpr bool required = std::is_same_v<Rule, Required>;

  // Leaves the field out of the written form (and of the number walk)
  // whenever pred(member value) holds.
  template <typename Pred>
  constexpr Field<Owner, M, Rule, Pred> skip_when(Pred pred) const {
    static_assert(!std::is_same_v<Rule, Required>,
                  "a field left out of the written form must have a default or be optional");
    return {key, member, rule, pred};
  }

  // The array form must give this optional value's position.
  constexpr Field<Owner, M, NoValueGivenInArray, Skip> required_in_array() const {
    static_assert(std::is_same_v<Rule, NoValue>, "only an optional value can be required in arrays");
    return {key, member, {}, skip};
  }
};

template <typename Owner, typename M>
constexpr Field<Owner, M, Required> required(std::string_view key, M Owner::*member) {
  return {key, member, {}, {}};
}

template <typename Owner, typename M>
constexpr Field<Owner, M, OwnDefault> with_default(std::string_view key, M Owner::*member) {
  return {key, member, {}, {}};
}

template <typename Owner, typename M, typename V>
constexpr Field<Owner, M, DefaultValue<M>> with_default(std::string_view key, M Owner::*member,
                                                        V value) {
  return {key, member, DefaultValue<M>{M(std::move(value))}, {}};
}

// The default is computed by make() each time it is needed.
template <typename Owner, typename M, typename F>
constexpr Field<Owner, M, DefaultFrom<F>> with_default_from(std::string_view key,
                                                            M Owner::*member, F make) {
  return {key, member, DefaultFrom<F>{make}, {}};
}

template <typename Owner, typename M>
constexpr Field<Owner, std::optional<M>, NoValue> optional(std::string_view key,
                                                           std::optional<M> Owner::*member) {
  return {key, member, {}, {}};
}

// A variant written as a tag and a value under two keys of its record.
template <typename Owner, typename V>
struct TagAndValue {
  using owner_type = Owner;
  using member_type = V;

  std::string_view tag;
  std::string_view content;
  V Owner::*member;
};

template <typename Owner, typename V>
constexpr TagAndValue<Owner, V> tag_and_value(std::string_view tag, std::string_view content,
                                              V Owner::*member) {
  return {tag, content, member};
}

namespace detail {

template <std::size_t I, typename F>
struct FieldSlot {
  F field;
};

template <typename Indices, typename... F>
class FieldSlots;

template <std::size_t... I, typename... F>
class FieldSlots<std::index_sequence<I...>, F...> : FieldSlot<I, F>... {
 public:
  constexpr explicit FieldSlots(F... fields) : FieldSlot<I, F>{fields}... {}

  template <typename Fn>
  constexpr bool each(Fn& fn) const {
    return (fn(static_cast<const FieldSlot<I, F>&>(*this).field) && ...);
  }
};

}  // namespace detail

// The fields of a record, in declaration order. Deliberately plainer than
// std::tuple: every record header builds one, so what it costs to compile is
// paid in nearly every file of the project.
template <typename... F>
class Fields : detail::FieldSlots<std::index_sequence_for<F...>, F...> {
  using Slots = detail::FieldSlots<std::index_sequence_for<F...>, F...>;

 public:
  static constexpr std::size_t size = sizeof...(F);

  constexpr Fields(F... fields) : Slots(fields...) {}  // NOLINT: built from a braced list

  // Calls fn(field) for every field, in order, while fn returns true.
  // Returns false when fn stopped it.
  template <typename Fn>
  constexpr bool each(Fn&& fn) const {
    return Slots::each(fn);
  }
};

template <typename... F>
Fields(F...) -> Fields<F...>;

// Tagged-variant description: the enumeration's name in the texts
// ("internally tagged enum LiveShape") and the key that holds the tag.
struct Tagged {
  std::string_view name;
  std::string_view tag;
  // The fields after the tag are read in the buffered mode.
  bool buffered = false;
};

// Options of an enumeration (see the top of this file).
struct EnumOptions {
  std::string_view name = {};
  bool by_index = false;
  bool empty_object_is_unit = false;
  bool struct_arrays = false;
  bool named_data_errors = false;
};

}  // namespace marblewick_base::json
