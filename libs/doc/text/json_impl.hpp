#pragma once
// Definitions behind json.hpp, for this module's .cpp files only (it brings
// in nlohmann and the base layer's templates). Each topic's .cpp includes it
// and instantiates the entry points of its own types with
// MW_TEXT_JSON_ENTRY_POINTS.

#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/text/json.hpp"

#include <type_traits>

namespace marblewick_doc::text {

static_assert(std::is_same_v<Number, marblewick_base::json::Number>);

template <JsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node) {
  return marblewick_base::json::read<T>(node);
}

template <JsonForm T>
nlohmann::json serialize(const T& value) {
  return marblewick_base::json::to_value(value);
}

template <JsonForm T>
void serialize(marblewick_base::json::TextWriter& writer, const T& value) {
  marblewick_base::json::write_into(writer, value);
}

template <JsonForm T>
std::string to_text(const T& value, marblewick_base::json::Layout layout) {
  return marblewick_base::json::to_text(value, layout);
}

template <JsonForm T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit) {
  return marblewick_base::json::walk_numbers(
      value, [&](std::string_view path, const Number& number) { return visit(path, number); });
}

}  // namespace marblewick_doc::text

// Explicit instantiations of the five entry points for T; used inside
// namespace marblewick_doc::text.
#define MW_TEXT_JSON_ENTRY_POINTS(T)                                                 \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&);      \
  template nlohmann::json serialize<T>(const T&);                                    \
  template void serialize<T>(marblewick_base::json::TextWriter&, const T&);          \
  template std::string to_text<T>(const T&, marblewick_base::json::Layout);          \
  template std::optional<std::string> walk_numbers<T>(const T&, NumberVisit)
