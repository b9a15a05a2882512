// The JSON forms of the generator parameters, through the base record layer:
// one field description drives the value and text writers, the reader and
// the number walk, so their keys and orders cannot drift apart.

#include "zelvo/zelvo-generators/src/parameters.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

#include <type_traits>

namespace zelvo_generators {

namespace json = marblewick_base::json;

static_assert(std::is_same_v<Parameters::Number, json::Number>);

nlohmann::json Parameters::serialize(const Parameters& value) { return json::to_value(value); }

void Parameters::serialize(json::TextWriter& writer, const Parameters& value) {
  json::write_into(writer, value);
}

std::string Parameters::to_text(const Parameters& value, json::Layout layout) {
  return json::to_text(value, layout);
}

std::expected<Parameters, std::string> Parameters::deserialize(const nlohmann::json& node) {
  return json::read<Parameters>(node);
}

std::optional<std::string> Parameters::walk_numbers(const Parameters& value, NumberVisit visit) {
  return json::walk_numbers(
      value, [&](std::string_view path, const Number& number) { return visit(path, number); });
}

}  // namespace zelvo_generators
