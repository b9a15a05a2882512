// Fill paint: re-expressing its colours in a colour mode, and its JSON
// entry points through the base record layer.

#include "libs/doc/fill.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

#include <type_traits>

namespace marblewick_doc {

namespace json = marblewick_base::json;

static_assert(std::is_same_v<FillNumber, json::Number>);

Fill Fill::in_mode(marblewick_color::ColorMode mode) const& { return Fill(*this).in_mode(mode); }

Fill Fill::in_mode(marblewick_color::ColorMode mode) && {
  if (auto* solid = std::get_if<Solid>(&value)) {
    solid->value = solid->value.in_mode(mode);
  } else if (auto* gradient = std::get_if<Gradient>(&value)) {
    for (auto& stop : gradient->stops) stop.second = stop.second.in_mode(mode);
  }
  // Pattern and generator fills hold no Color.
  return std::move(*this);
}

template <FillJsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node) {
  return json::read<T>(node);
}

template <FillJsonForm T>
nlohmann::json serialize(const T& value) {
  return json::to_value(value);
}

template <FillJsonForm T>
void serialize(json::TextWriter& writer, const T& value) {
  json::write_into(writer, value);
}

template <FillJsonForm T>
std::string to_text(const T& value, json::Layout layout) {
  return json::to_text(value, layout);
}

template <FillJsonForm T>
std::optional<std::string> walk_numbers(const T& value, FillNumberVisit visit) {
  return json::walk_numbers(
      value, [&](std::string_view path, const FillNumber& number) { return visit(path, number); });
}

template std::expected<Fill, std::string> deserialize<Fill>(const nlohmann::json&);
template nlohmann::json serialize<Fill>(const Fill&);
template void serialize<Fill>(json::TextWriter&, const Fill&);
template std::string to_text<Fill>(const Fill&, json::Layout);
template std::optional<std::string> walk_numbers<Fill>(const Fill&, FillNumberVisit);

}  // namespace marblewick_doc
