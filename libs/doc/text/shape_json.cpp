#include "libs/doc/text/shape_json.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/texts.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

#include <array>
#include <string_view>

namespace marblewick_doc::text {

namespace json = marblewick_base::json;

namespace {

using Json = nlohmann::json;

// The data of Box or Path: an object of its fields, or an array of them in
// field order.
template <typename A>
json::Status read_struct_variant(const Json* data, A& out) {
  if (!data) return json::detail::fail(json::invalid_type("unit variant", "struct variant"));
  if (data->is_object()) return json::detail::read_fields_from_object(*data, out);
  if (data->is_array()) {
    const std::string what = "struct variant TextShape::" + std::string(A::json_variant);
    return json::detail::read_fields_from_array(json::detail::elements_of(*data), out, what);
  }
  return json::detail::fail(json::invalid_type(json::describe(*data), "struct variant"));
}

}  // namespace

std::expected<TextShape, std::string> deserialize_text_shape(const nlohmann::json& node) {
  // A name alone, or an object whose one key is the name and holds the data.
  std::string_view name;
  const Json* data = nullptr;
  if (node.is_string()) {
    name = node.get_ref<const std::string&>();
  } else if (node.is_object()) {
    if (node.size() != 1) {
      return std::unexpected(json::invalid_value("map", "map with a single key"));
    }
    name = node.begin().key();
    data = &node.begin().value();
  } else {
    return std::unexpected(json::invalid_type(json::describe(node), "string or map"));
  }

  static constexpr std::array<std::string_view, 3> names{
      PointText::json_variant, BoxText::json_variant, PathText::json_variant};
  if (name == PointText::json_variant) {
    if (data && !data->is_null()) {
      return std::unexpected(json::invalid_type(json::describe(*data), "unit"));
    }
    return PointText{};
  }
  if (name == BoxText::json_variant) {
    BoxText box;
    if (auto status = read_struct_variant(data, box); !status) {
      return std::unexpected(std::move(status.error()));
    }
    return box;
  }
  if (name == PathText::json_variant) {
    PathText path;
    if (auto status = read_struct_variant(data, path); !status) {
      return std::unexpected(std::move(status.error()));
    }
    return path;
  }
  return std::unexpected(json::unknown_variant(name, names));
}

nlohmann::json serialize_text_shape(const TextShape& shape) { return json::to_value(shape); }

void serialize_text_shape(json::TextWriter& writer, const TextShape& shape) {
  json::write_into(writer, shape);
}

std::string text_shape_to_text(const TextShape& shape, json::Layout layout) {
  return json::to_text(shape, layout);
}

std::optional<std::string> walk_text_shape_numbers(const TextShape& shape, NumberVisit visit) {
  return json::walk_numbers(
      shape, [&](std::string_view path, const Number& number) { return visit(path, number); });
}

}  // namespace marblewick_doc::text
