// Reading adjustments from a value tree.
//
// The record layer reads a kind's body only as an object and a unit variant
// only with null data; adjustments also take a body as an array of field
// values and take {} for "Invert" and for a ToneSpace name. So the variant
// and the kinds' field loops live here, with the layer's texts and orders:
// an object's keys are read in byte order, then the first absent required
// field in declaration order is refused; an array reads element i as field
// i and may stop early only before defaulted fields (not before an optional
// one, which the layer would let go). Every member type but the table
// handle and ToneSpace is read by the layer itself.

#include "libs/base/json/parse.hpp"
#include "libs/base/json/read.hpp"
#include "libs/base/json/texts.hpp"
#include "libs/doc/adjust.hpp"

#include <array>
#include <span>
#include <string>

namespace marblewick_doc::adjust {
namespace {

namespace json = marblewick_base::json;
namespace detail = marblewick_base::json::detail;
using Json = nlohmann::json;
using json::Status;

// A variant given by name: a string, or an object with one key whose value
// is the data. `data` stays null for the string form.
Status read_variant_name(const Json& in, std::string_view& name, const Json*& data) {
  if (in.is_string()) {
    name = in.get_ref<const std::string&>();
    data = nullptr;
    return {};
  }
  if (!in.is_object()) return detail::fail(json::invalid_type(json::describe(in), "string or map"));
  if (in.size() != 1) return detail::fail(json::invalid_value("map", "map with a single key"));
  name = in.begin().key();
  data = &in.begin().value();
  return {};
}

// Data a variant without fields accepts: none, null or an empty object.
Status check_unit_data(const Json* data) {
  if (!data || data->is_null() || (data->is_object() && data->empty())) return {};
  return detail::fail(json::invalid_type(json::describe(*data), "unit"));
}

template <typename T>
Status read_member(const Json& in, T& out) {
  return detail::read_into(in, out);
}

Status read_member(const Json& in, ToneSpace& out) {
  static constexpr auto names = json_names(ToneSpace{});
  std::string_view name;
  const Json* data = nullptr;
  if (auto status = read_variant_name(in, name, data); !status) return status;
  const auto index = detail::find_name(names, name);
  if (!index) return detail::fail(json::unknown_variant(name, names));
  if (auto status = check_unit_data(data); !status) return status;
  out = static_cast<ToneSpace>(*index);
  return {};
}

Status read_member(const Json& in, std::optional<LutTable>& out) {
  std::optional<std::vector<float>> values;
  if (auto status = detail::read_into(in, values); !status) return status;
  if (values) {
    out.emplace(std::move(*values));
  } else {
    out.reset();
  }
  return {};
}

// An absent field: refused when required, else it takes its default (a
// freshly made kind already holds its own defaults and no optional values).
// An array may stop early only before fields with a default: an optional
// value must be given there, as null for none.
enum class Form { Object, Array };

template <Form form, typename Field, typename Kind>
Status fill_absent(const Field& field, Kind& out, auto&& refuse) {
  using Rule = typename std::remove_cvref_t<Field>::rule_type;
  constexpr bool must_be_given = std::is_same_v<Rule, json::Required> ||
                                 (form == Form::Array && std::is_same_v<Rule, json::NoValue>);
  if constexpr (must_be_given) {
    return refuse();
  } else {
    if constexpr (requires { field.rule.value; }) {
      out.*(field.member) = field.rule.value;
    } else if constexpr (requires { field.rule.make(); }) {
      out.*(field.member) = field.rule.make();
    }
    return {};
  }
}

// Calls f(field, index) for the fields of Kind in declaration order until
// one fails.
template <typename Kind, typename F>
Status each_field(F&& f) {
  Status status;
  std::size_t index = 0;
  detail::for_each_field<Kind>([&](const auto& field) {
    status = f(field, index++);
    return status.has_value();
  });
  return status;
}

template <typename Kind>
Status read_kind_object(const Json& object, Kind& out) {
  std::array<bool, detail::field_count<Kind>()> seen{};
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    auto status = each_field<Kind>([&](const auto& field, std::size_t i) -> Status {
      if (field.key != key) return {};
      seen[i] = true;
      return read_member(it.value(), out.*(field.member));
    });
    if (!status) return status;
  }
  return each_field<Kind>([&](const auto& field, std::size_t i) -> Status {
    if (seen[i]) return {};
    return fill_absent<Form::Object>(field, out,
                                     [&] { return detail::fail(json::missing_field(field.key)); });
  });
}

template <typename Kind>
Status read_kind_array(std::span<const Json> elements, Kind& out, std::string_view what) {
  constexpr std::size_t n = detail::field_count<Kind>();
  auto status = each_field<Kind>([&](const auto& field, std::size_t i) -> Status {
    if (i < elements.size()) return read_member(elements[i], out.*(field.member));
    return fill_absent<Form::Array>(field, out, [&] {
      return detail::fail(json::invalid_length(i, json::with_elements(what, n)));
    });
  });
  if (!status) return status;
  if (elements.size() > n) {
    return detail::fail(json::invalid_length(elements.size(), "fewer elements in array"));
  }
  return {};
}

template <typename Kind>
Status read_kind(const Json* data, Kind& out) {
  if constexpr (!detail::HasFields<Kind>) {
    return check_unit_data(data);
  } else {
    if (!data) return detail::fail(json::invalid_type("unit variant", "struct variant"));
    const std::string what = "struct variant Adjustment::" + std::string(Kind::json_variant);
    if (data->is_object()) return read_kind_object(*data, out);
    if (data->is_array()) return read_kind_array(detail::elements_of(*data), out, what);
    return detail::fail(json::invalid_type(json::describe(*data), what));
  }
}

Status read_adjustment(const Json& in, Adjustment& out) {
  static constexpr auto names = detail::variant_names<Adjustment>();
  std::string_view name;
  const Json* data = nullptr;
  if (auto status = read_variant_name(in, name, data); !status) return status;
  const auto index = detail::find_name(names, name);
  if (!index) return detail::fail(json::unknown_variant(name, names));
  return detail::with_alternative(*index, out, [&](auto& kind) { return read_kind(data, kind); });
}

}  // namespace

std::expected<Adjustment, std::string> read_json(const nlohmann::json& value) {
  Adjustment out;
  if (auto status = read_adjustment(value, out); !status) {
    return std::unexpected(std::move(status.error()));
  }
  return out;
}

std::expected<Adjustment, std::string> read_json_text(std::string_view text) {
  auto tree = json::parse(text);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return read_json(*tree);
}

}  // namespace marblewick_doc::adjust
