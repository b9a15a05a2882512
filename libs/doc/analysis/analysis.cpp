// Measurement scale test and the JSON entry points of the measurement and
// note records, instantiated once each from the base record layer.

#include "libs/doc/analysis.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

#include <type_traits>

namespace marblewick_doc::analysis {

bool MeasurementScale::is_default() const {
  return pixel_length == 1.0 && logical_length == 1.0 && units == "pixels";
}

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

#define MW_ANALYSIS_JSON_ENTRY_POINTS(T)                                        \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&); \
  template nlohmann::json serialize<T>(const T&);                               \
  template void serialize<T>(json::TextWriter&, const T&);                      \
  template std::string to_text<T>(const T&, json::Layout);                      \
  template std::optional<std::string> walk_numbers<T>(const T&, NumberVisit)

MW_ANALYSIS_JSON_ENTRY_POINTS(Measurement);
MW_ANALYSIS_JSON_ENTRY_POINTS(MeasurementScale);
MW_ANALYSIS_JSON_ENTRY_POINTS(CountGroup);
MW_ANALYSIS_JSON_ENTRY_POINTS(Ruler);
MW_ANALYSIS_JSON_ENTRY_POINTS(Note);
MW_ANALYSIS_JSON_ENTRY_POINTS(std::vector<Note>);

#undef MW_ANALYSIS_JSON_ENTRY_POINTS

}  // namespace marblewick_doc::analysis
