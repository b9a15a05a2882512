// JSON forms of the variable records.
//
// VariableDef, VarKind and the enumerations go through the base record
// layer. A DataValue is one flat object whose "value" is typed by its "kind",
// which no field description can say; it, and the two records that hold data
// values, are read and written here with the layer's texts and its rules:
// object keys in byte order (a repeated key kept at its later value by the
// parser), each known key read as it comes, unknown keys skipped, then the
// first missing required key in written order; the array form for DataSet
// and Variables. The writers are one walk shared by the text writer, the
// value-tree writer and the number walker, as the layer's own are.

#include "libs/doc/variables.hpp"

#include "libs/base/json/read.hpp"
#include "libs/base/json/texts.hpp"
#include "libs/base/json/walk.hpp"
#include "libs/base/json/write.hpp"

#include <span>
#include <type_traits>

namespace marblewick_doc::variables {

namespace json = marblewick_base::json;

static_assert(std::is_same_v<Number, json::Number>);

namespace {

using Json = nlohmann::json;
using Status = json::Status;

Status fail(std::string text) { return std::unexpected(std::move(text)); }

// Reads a node through the record layer into `out`.
template <typename T>
Status read_layer(const Json& in, T& out) {
  auto value = json::read<T>(in);
  if (!value) return fail(std::move(value.error()));
  out = std::move(*value);
  return {};
}

std::span<const Json> elements_of(const Json& array) {
  const auto& items = array.get_ref<const Json::array_t&>();
  return {items.data(), items.size()};
}

// ---- reading ----

Status read_value_content(const Json& in, std::size_t kind, Value& out) {
  switch (kind) {
    case 0: {
      VisibilityValue v;
      if (auto s = read_layer(in, v.value); !s) return s;
      out = std::move(v);
      return {};
    }
    case 1: {
      TextValue v;
      if (auto s = read_layer(in, v.value); !s) return s;
      out = std::move(v);
      return {};
    }
    default: {
      PixelsValue v;
      if (auto s = read_layer(in, v.value); !s) return s;
      out = std::move(v);
      return {};
    }
  }
}

Status read_data_value(const Json& in, DataValue& out) {
  if (!in.is_object()) return fail(json::invalid_type(json::describe(in), "struct DataValue"));
  static constexpr auto kinds = json::detail::variant_names<Value>();
  // Keys in byte order: "kind", then "value" (typed by the kind read before
  // it), then "variable".
  std::optional<std::size_t> kind;
  bool has_value = false;
  bool has_variable = false;
  if (const auto it = in.find("kind"); it != in.end()) {
    if (!it->is_string()) return fail(json::invalid_type(json::describe(*it), "variant identifier"));
    const std::string& name = it->get_ref<const std::string&>();
    kind = json::detail::find_name(kinds, name);
    if (!kind) return fail(json::unknown_variant(name, kinds));
  }
  if (const auto it = in.find("value"); it != in.end()) {
    has_value = true;
    if (kind) {
      if (auto s = read_value_content(*it, *kind, out.value); !s) return s;
    }
  }
  if (const auto it = in.find("variable"); it != in.end()) {
    has_variable = true;
    if (auto s = read_layer(*it, out.variable); !s) return s;
  }
  if (!has_variable) return fail(json::missing_field("variable"));
  if (!kind) return fail(json::missing_field("kind"));
  if (!has_value) return fail(json::missing_field("value"));
  return {};
}

template <typename T, typename ReadOne>
Status read_sequence(const Json& in, std::vector<T>& out, ReadOne read_one) {
  if (!in.is_array()) return fail(json::invalid_type(json::describe(in), "a sequence"));
  std::vector<T> items;
  items.reserve(in.size());
  for (const Json& element : in) {
    T item{};
    if (auto s = read_one(element, item); !s) return s;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return {};
}

Status read_data_values(const Json& in, std::vector<DataValue>& out) {
  return read_sequence(in, out, read_data_value);
}

Status read_data_set(const Json& in, DataSet& out) {
  if (in.is_object()) {
    bool has_name = false;
    for (auto it = in.begin(); it != in.end(); ++it) {
      if (it.key() == "name") {
        has_name = true;
        if (auto s = read_layer(it.value(), out.name); !s) return s;
      } else if (it.key() == "values") {
        if (auto s = read_data_values(it.value(), out.values); !s) return s;
      }
    }
    if (!has_name) return fail(json::missing_field("name"));
    return {};
  }
  if (in.is_array()) {
    const auto elements = elements_of(in);
    if (elements.empty()) {
      return fail(json::invalid_length(0, json::with_elements("struct DataSet", 2)));
    }
    if (auto s = read_layer(elements[0], out.name); !s) return s;
    if (elements.size() > 1) {
      if (auto s = read_data_values(elements[1], out.values); !s) return s;
    }
    if (elements.size() > 2) {
      return fail(json::invalid_length(elements.size(), "fewer elements in array"));
    }
    return {};
  }
  return fail(json::invalid_type(json::describe(in), "struct DataSet"));
}

Status read_data_sets(const Json& in, std::vector<DataSet>& out) {
  return read_sequence(in, out, read_data_set);
}

Status read_variables(const Json& in, Variables& out) {
  if (in.is_object()) {
    for (auto it = in.begin(); it != in.end(); ++it) {
      Status s;
      if (it.key() == "defs") {
        s = read_layer(it.value(), out.defs);
      } else if (it.key() == "data_sets") {
        s = read_data_sets(it.value(), out.data_sets);
      } else if (it.key() == "active") {
        s = read_layer(it.value(), out.active);
      }
      if (!s) return s;
    }
    return {};
  }
  if (in.is_array()) {
    const auto elements = elements_of(in);
    if (elements.size() > 0) {
      if (auto s = read_layer(elements[0], out.defs); !s) return s;
    }
    if (elements.size() > 1) {
      if (auto s = read_data_sets(elements[1], out.data_sets); !s) return s;
    }
    if (elements.size() > 2) {
      if (auto s = read_layer(elements[2], out.active); !s) return s;
    }
    if (elements.size() > 3) {
      return fail(json::invalid_length(elements.size(), "fewer elements in array"));
    }
    return {};
  }
  return fail(json::invalid_type(json::describe(in), "struct Variables"));
}

// ---- writing: one walk for every visitor of the layer ----

template <typename V, typename T>
bool visit_any(V& v, const T& value);

template <typename V>
bool visit_data_value(V& v, const DataValue& d) {
  if (!v.begin_object() || !v.key("variable") || !v.string(d.variable) || !v.key("kind")) {
    return false;
  }
  const bool content = std::visit(
      [&](const auto& alt) {
        using A = std::remove_cvref_t<decltype(alt)>;
        return v.string(A::json_variant) && v.key("value") && json::detail::visit(v, alt.value);
      },
      d.value);
  return content && v.end_object();
}

template <typename V, typename T>
bool visit_sequence(V& v, const std::vector<T>& items) {
  if (!v.begin_array()) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!v.element(i) || !visit_any(v, items[i])) return false;
  }
  return v.end_array();
}

template <typename V>
bool visit_data_set(V& v, const DataSet& s) {
  return v.begin_object() && v.key("name") && v.string(s.name) && v.key("values") &&
         visit_sequence(v, s.values) && v.end_object();
}

template <typename V>
bool visit_variables(V& v, const Variables& x) {
  return v.begin_object() && v.key("defs") && json::detail::visit(v, x.defs) &&
         v.key("data_sets") && visit_sequence(v, x.data_sets) && v.key("active") &&
         json::detail::visit(v, x.active) && v.end_object();
}

template <typename V, typename T>
bool visit_any(V& v, const T& value) {
  if constexpr (std::is_same_v<T, DataValue>) {
    return visit_data_value(v, value);
  } else if constexpr (std::is_same_v<T, DataSet>) {
    return visit_data_set(v, value);
  } else if constexpr (std::is_same_v<T, Variables>) {
    return visit_variables(v, value);
  } else {
    return json::detail::visit(v, value);
  }
}

}  // namespace

template <JsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node) {
  if constexpr (std::is_same_v<T, DataValue> || std::is_same_v<T, DataSet> ||
                std::is_same_v<T, Variables>) {
    T out{};
    Status s;
    if constexpr (std::is_same_v<T, DataValue>) {
      s = read_data_value(node, out);
    } else if constexpr (std::is_same_v<T, DataSet>) {
      s = read_data_set(node, out);
    } else {
      s = read_variables(node, out);
    }
    if (!s) return std::unexpected(std::move(s.error()));
    return out;
  } else {
    return json::read<T>(node);
  }
}

template <JsonForm T>
nlohmann::json serialize(const T& value) {
  json::ValueWriter writer;
  visit_any(writer, value);
  return writer.take();
}

template <JsonForm T>
void serialize(json::TextWriter& writer, const T& value) {
  visit_any(writer, value);
}

template <JsonForm T>
std::string to_text(const T& value, json::Layout layout) {
  std::string out;
  json::TextWriter writer(out, layout);
  visit_any(writer, value);
  return out;
}

template <JsonForm T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit) {
  json::detail::NumberWalker walker(visit);
  visit_any(walker, value);
  return walker.take_result();
}

#define MW_VARIABLES_JSON_ENTRY_POINTS(T)                                       \
  template std::expected<T, std::string> deserialize<T>(const nlohmann::json&); \
  template nlohmann::json serialize<T>(const T&);                               \
  template void serialize<T>(json::TextWriter&, const T&);                      \
  template std::string to_text<T>(const T&, json::Layout);                      \
  template std::optional<std::string> walk_numbers<T>(const T&, NumberVisit)

MW_VARIABLES_JSON_ENTRY_POINTS(Variables);
MW_VARIABLES_JSON_ENTRY_POINTS(VariableDef);
MW_VARIABLES_JSON_ENTRY_POINTS(VarKind);
MW_VARIABLES_JSON_ENTRY_POINTS(PixelMethod);
MW_VARIABLES_JSON_ENTRY_POINTS(PixelAlign);
MW_VARIABLES_JSON_ENTRY_POINTS(DataSet);
MW_VARIABLES_JSON_ENTRY_POINTS(DataValue);

#undef MW_VARIABLES_JSON_ENTRY_POINTS

}  // namespace marblewick_doc::variables
