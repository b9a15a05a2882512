// The JSON entry points of the shape records, instantiated once each from
// the base record layer's templates.

#include "libs/base/json/read.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"
#include "libs/doc/shape.hpp"

namespace marblewick_doc::vector {

namespace json = marblewick_base::json;

template <ShapeJsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node) {
  return json::read<T>(node);
}

template <ShapeJsonForm T>
nlohmann::json serialize(const T& value) {
  return json::to_value(value);
}

template <ShapeJsonForm T>
void serialize(json::TextWriter& writer, const T& value) {
  json::write_into(writer, value);
}

template <ShapeJsonForm T>
std::string to_text(const T& value, json::Layout layout) {
  return json::to_text(value, layout);
}

template <ShapeJsonForm T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit) {
  return json::walk_numbers(
      value, [&](std::string_view path, const Number& number) { return visit(path, number); });
}

#define MW_SHAPE_JSON_ENTRY_POINTS(T)                                           \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&); \
  template nlohmann::json serialize<T>(const T&);                               \
  template void serialize<T>(json::TextWriter&, const T&);                      \
  template std::string to_text<T>(const T&, json::Layout);                      \
  template std::optional<std::string> walk_numbers<T>(const T&, NumberVisit)

MW_SHAPE_JSON_ENTRY_POINTS(ShapeStroke);
MW_SHAPE_JSON_ENTRY_POINTS(StrokeAlign);
MW_SHAPE_JSON_ENTRY_POINTS(LineCap);
MW_SHAPE_JSON_ENTRY_POINTS(LineJoin);
MW_SHAPE_JSON_ENTRY_POINTS(LiveShape);

#undef MW_SHAPE_JSON_ENTRY_POINTS

}  // namespace marblewick_doc::vector
