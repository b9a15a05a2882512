#pragma once
// The written walk of an Adjustment, for any visitor of the JSON record layer
// (text writer, value writer, number walker). For .cpp files only: it brings
// in nlohmann.
//
// The record layer's generic walk cannot take the colour-lookup table's
// shared handle, so the kinds are walked here, field by field from the same
// field descriptions, and every other member is handed back to the layer.

#include "libs/base/json/visit.hpp"
#include "libs/doc/adjust.hpp"

#include <variant>

namespace marblewick_doc::adjust::json_form {

template <typename V, typename M>
bool visit_member(V& v, const M& member) {
  return marblewick_base::json::detail::visit(v, member);
}

// The table is written as a plain array of numbers, null when absent.
template <typename V>
bool visit_member(V& v, const std::optional<LutTable>& lut) {
  return lut ? marblewick_base::json::detail::visit_sequence(v, lut->values()) : v.null();
}

template <typename V, typename Kind>
bool visit_kind_fields(V& v, const Kind& kind) {
  return marblewick_base::json::detail::for_each_field<Kind>([&](const auto& field) {
    return v.key(field.key) && visit_member(v, kind.*(field.member));
  });
}

// "Invert", or {"Kind": {fields...}}.
template <typename V>
bool visit_adjustment(V& v, const Adjustment& adjustment) {
  return std::visit(
      [&](const auto& kind) {
        using Kind = std::remove_cvref_t<decltype(kind)>;
        if constexpr (marblewick_base::json::detail::HasFields<Kind>) {
          return v.begin_object() && v.key(Kind::json_variant) && v.begin_object() &&
                 visit_kind_fields(v, kind) && v.end_object() && v.end_object();
        } else {
          return v.string(Kind::json_variant);
        }
      },
      adjustment);
}

}  // namespace marblewick_doc::adjust::json_form
