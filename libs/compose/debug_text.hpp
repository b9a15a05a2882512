#pragma once
// The debug text of a record: a deterministic text holding every field and
// variant name and every number at full precision, so that any change of
// value changes the text. Cache keys hash it; it is never stored or shown.
//
// It is the record's compact JSON text followed, for every number that text
// writes as null (NaN and the infinities), by "|path=value" with the value
// spelt out ("NaN", "inf", "-inf"): null alone would make those values
// collide with each other.
//
// Only for types whose JSON entry points are instantiated by their owner
// (libs/base/json/entry.hpp); this header brings in no JSON library.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "libs/base/json/entry.hpp"
#include "libs/base/num_text.hpp"

namespace marblewick_compose {

template <class T>
std::string debug_text(const T& value) {
  namespace json = marblewick_base::json;
  std::string text = json::to_text(value, json::Layout::Compact);
  json::walk_numbers(value, [&](std::string_view path,
                                const json::Number& number) -> std::optional<std::string> {
    if (json::is_finite(number)) return std::nullopt;
    text += '|';
    text += path;
    text += '=';
    if (const auto* f = std::get_if<float>(&number)) {
      text += marblewick_base::num_text::debug(*f);
    } else if (const auto* d = std::get_if<double>(&number)) {
      text += marblewick_base::num_text::debug(*d);
    }
    return std::nullopt;
  });
  return text;
}

// "null" for none, else the value's debug text.
template <class T>
std::string debug_text(const std::optional<T>& value) {
  return value ? debug_text(*value) : std::string("null");
}

}  // namespace marblewick_compose
