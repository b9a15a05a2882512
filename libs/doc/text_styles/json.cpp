#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/text_styles.hpp"

#include <type_traits>
#include <utility>

namespace marblewick_doc::text_styles {

namespace json = marblewick_base::json;

namespace {

// The base reader reads a nested record into the member as the owner's
// initializer left it, so a stored "basic" without "name" would keep "Basic
// Paragraph". A stored basic record takes its own defaults; only a missing
// one is the default set's.
std::expected<TextStyles, std::string> read_text_styles(const nlohmann::json& node) {
  TextStyles out;
  out.basic = ParagraphStyleDef{};
  if (auto status = json::detail::read_into(node, out); !status) {
    return std::unexpected(std::move(status.error()));
  }
  constexpr std::size_t basic_index = 2;  // in the array form
  const bool basic_given =
      node.is_object() ? node.contains("basic") : node.size() > basic_index;
  if (!basic_given) out.basic = TextStyles{}.basic;
  return out;
}

}  // namespace

template <JsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node) {
  if constexpr (std::is_same_v<T, TextStyles>) {
    return read_text_styles(node);
  } else {
    return json::read<T>(node);
  }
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
std::optional<std::string> walk_numbers(const T& value, text::NumberVisit visit) {
  return json::walk_numbers(
      value, [&](std::string_view path, const text::Number& number) { return visit(path, number); });
}

#define MW_TEXT_STYLES_JSON_ENTRY_POINTS(T)                                     \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&); \
  template nlohmann::json serialize<T>(const T&);                               \
  template void serialize<T>(json::TextWriter&, const T&);                      \
  template std::string to_text<T>(const T&, json::Layout);                      \
  template std::optional<std::string> walk_numbers<T>(const T&, text::NumberVisit)

MW_TEXT_STYLES_JSON_ENTRY_POINTS(TextStyles);
MW_TEXT_STYLES_JSON_ENTRY_POINTS(CharacterStyleDef);
MW_TEXT_STYLES_JSON_ENTRY_POINTS(ParagraphStyleDef);

#undef MW_TEXT_STYLES_JSON_ENTRY_POINTS

}  // namespace marblewick_doc::text_styles
