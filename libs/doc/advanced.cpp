#include "libs/doc/advanced.hpp"

#include <algorithm>
#include <type_traits>

#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

namespace marblewick_doc::advanced {

std::optional<Knockout> knockout_from_name(std::string_view name) {
  // Only ASCII letters fold; any other byte must match as it is.
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const auto names = json_names(Knockout{});
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::ranges::equal(name, names[i], {}, lower)) return static_cast<Knockout>(i);
  }
  return std::nullopt;
}

// ---- JSON entry points ----

namespace json = marblewick_base::json;

static_assert(std::is_same_v<Number, json::Number>);

template <JsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node) {
  return json::read<T>(node);
}

template <JsonForm T>
nlohmann::json serialize(const T& value) {
  return json::to_value(value);
}

template <JsonForm T>
void serialize(json::TextWriter& writer, const T& value) {
  json::write_into(writer, value);
}

template <JsonForm T>
std::string to_text(const T& value, json::Layout layout) {
  return json::to_text(value, layout);
}

template <JsonForm T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit) {
  return json::walk_numbers(
      value, [&](std::string_view path, const Number& number) { return visit(path, number); });
}

#define MW_ADVANCED_JSON_ENTRY_POINTS(T)                                        \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&); \
  template nlohmann::json serialize<T>(const T&);                               \
  template void serialize<T>(json::TextWriter&, const T&);                      \
  template std::string to_text<T>(const T&, json::Layout);                      \
  template std::optional<std::string> walk_numbers<T>(const T&, NumberVisit)

MW_ADVANCED_JSON_ENTRY_POINTS(AdvancedBlending);
MW_ADVANCED_JSON_ENTRY_POINTS(Knockout);

}  // namespace marblewick_doc::advanced
