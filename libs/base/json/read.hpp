#pragma once
// Reading records from a value tree. For .cpp files only: it brings in
// nlohmann. A record's .cpp instantiates read<Record> once.
//
// Order of checks inside a record given as an object: keys in the tree's
// (byte) order, each known key's value read by its field type, unknown keys
// skipped unlooked-at; then, in field order, the first absent required field
// is refused and absent defaulted fields take their defaults. The first
// failure ends the read; nothing partial is returned. The read mode
// (hook.hpp) goes with every nested read.

#include "libs/base/json/entry.hpp"
#include "libs/base/json/fields.hpp"
#include "libs/base/json/hook.hpp"
#include "libs/base/json/free_value_json.hpp"
#include "libs/base/json/parse.hpp"
#include "libs/base/json/texts.hpp"
#include "libs/base/json/traits.hpp"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>
#include <expected>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace marblewick_base::json {

namespace detail {

using Json = nlohmann::json;

inline Status fail(std::string text) { return std::unexpected(std::move(text)); }

// The nearest 32-bit float, rounding to nearest even like the hardware, but
// without the undefined behaviour of converting an out-of-range double.
inline float nearest_f32(double d) {
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  const double magnitude = std::fabs(d);
  // From FLT_MAX + half an ulp on, round-to-nearest gives infinity.
  if (magnitude >= 0x1.ffffffp+127) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return d > 0 ? inf : -inf;
  }
  if (magnitude > static_cast<double>(FLT_MAX)) return d > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(d);
}

// What an array longer than the `count` elements it fills is refused with.
inline std::string too_long(std::size_t length, std::size_t count, ReadMode mode) {
  if (mode == ReadMode::Tree) return invalid_length(length, "fewer elements in array");
  return invalid_length(length, count == 1 ? std::string("1 element in sequence")
                                           : std::to_string(count) + " elements in sequence");
}

template <typename T>
Status read_into(const Json& in, T& out, ReadMode mode = ReadMode::Tree);

template <typename T>
Status read_number(const Json& in, T& out, std::string_view expected) {
  switch (in.type()) {
    case Json::value_t::number_unsigned:
      out = static_cast<T>(in.get<std::uint64_t>());
      return {};
    case Json::value_t::number_integer:
      out = static_cast<T>(in.get<std::int64_t>());
      return {};
    case Json::value_t::number_float:
      if constexpr (std::is_same_v<T, float>) {
        out = nearest_f32(in.get<double>());
      } else {
        out = in.get<double>();
      }
      return {};
    default:
      return fail(invalid_type(describe(in), expected));
  }
}

template <Integer T>
Status read_integer(const Json& in, T& out) {
  constexpr auto name = integer_name<T>();
  if (in.is_number_unsigned()) {
    const auto v = in.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return fail(invalid_value(describe(in), name));
    }
    out = static_cast<T>(v);
    return {};
  }
  if (in.is_number_integer()) {
    const auto v = in.get<std::int64_t>();
    const bool below = std::is_unsigned_v<T> ? v < 0 : v < static_cast<std::int64_t>(std::numeric_limits<T>::min());
    const bool above = v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (below || above) return fail(invalid_value(describe(in), name));
    out = static_cast<T>(v);
    return {};
  }
  return fail(invalid_type(describe(in), name));
}

// ---- variant identifiers ----

template <typename Names>
std::optional<std::size_t> find_name(const Names& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

// Whether an integer may name a variant of E by its position.
template <typename E>
bool positions_allowed(ReadMode mode) {
  return enum_options<E>().by_index || mode == ReadMode::Buffered;
}

// The variant an integer names by its position among `count`.
inline std::expected<std::size_t, std::string> variant_position(const Json& in, std::size_t count) {
  if (in.is_number_integer() && !in.is_number_unsigned() && in.get<std::int64_t>() < 0) {
    return std::unexpected(invalid_type(describe(in), "variant identifier"));
  }
  const auto position = in.get<std::uint64_t>();
  if (position >= count) {
    return std::unexpected(
        invalid_value(describe(in), "variant index 0 <= i < " + std::to_string(count)));
  }
  return static_cast<std::size_t>(position);
}

// The variant named by a tag: its name, or where allowed its position.
template <typename Names>
std::expected<std::size_t, std::string> read_tag(const Json& tag, const Names& names,
                                                 bool positions) {
  if (tag.is_string()) {
    const std::string& name = tag.get_ref<const std::string&>();
    const auto index = find_name(names, name);
    if (!index) return std::unexpected(unknown_variant(name, names));
    return *index;
  }
  if (positions && tag.is_number_integer()) return variant_position(tag, names.size());
  return std::unexpected(invalid_type(describe(tag), "variant identifier"));
}

// A variant given by name: a string (or where allowed a position), or an
// object with one key, the name, whose value is the data. `data` stays null
// for the forms without data.
template <typename Names>
Status read_variant_name(const Json& in, const Names& names, bool positions, std::size_t& index,
                         const Json*& data) {
  std::string_view name;
  data = nullptr;
  if (in.is_string()) {
    name = in.get_ref<const std::string&>();
  } else if (positions && in.is_number_integer()) {
    auto position = variant_position(in, names.size());
    if (!position) return fail(std::move(position.error()));
    index = *position;
    return {};
  } else if (in.is_object()) {
    if (in.size() != 1) return fail(invalid_value("map", "map with a single key"));
    name = in.begin().key();
    data = &in.begin().value();
  } else {
    return fail(invalid_type(describe(in), "string or map"));
  }
  const auto found = find_name(names, name);
  if (!found) return fail(unknown_variant(name, names));
  index = *found;
  return {};
}

// The data of a variant without data: none, null, or {} where E allows it.
template <typename E>
Status check_unit_data(const Json* data) {
  if (!data || data->is_null()) return {};
  if (enum_options<E>().empty_object_is_unit && data->is_object() && data->empty()) return {};
  return fail(invalid_type(describe(*data), "unit"));
}

// Emplaces alternative `index` of `out` and hands it to f.
template <Variant V, typename F>
Status with_alternative(std::size_t index, V& out, F&& f) {
  Status status;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((I == index ? (status = f(out.template emplace<I>()), true) : false) || ...);
  }(std::make_index_sequence<std::variant_size_v<V>>{});
  return status;
}

// ---- records ----

// Gives an absent field its default, or fails when it must be given.
// `missing` makes the failure text.
template <typename Field, typename Owner, typename Missing>
Status take_default(const Field& field, Owner& out, bool in_array, Missing&& missing) {
  using Rule = typename Field::rule_type;
  if constexpr (std::is_same_v<Rule, Required>) {
    return fail(missing());
  } else {
    if constexpr (std::is_same_v<Rule, NoValueGivenInArray>) {
      if (in_array) return fail(missing());
    }
    if constexpr (requires { field.rule.value; }) {
      out.*(field.member) = field.rule.value;
    } else if constexpr (requires { field.rule.make(); }) {
      out.*(field.member) = field.rule.make();
    }
    return {};
  }
}

// Reads the value of a tag-and-value field into the alternative its tag
// chose.
template <Variant V>
Status read_tagged_content(const Json& in, V& out, ReadMode mode) {
  return std::visit([&](auto& alt) { return read_into(in, alt.value, mode); }, out);
}

template <typename T>
Status read_fields_from_object(const Json& object, T& out, ReadMode mode = ReadMode::Tree) {
  constexpr std::size_t n = field_count<T>();
  std::array<bool, n> seen{};
  // Of a tag-and-value field: its value met, and the value met before its tag.
  std::array<bool, n> content_seen{};
  std::array<const Json*, n> content_pending{};
  const auto& fields = fields_of<T>();
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    Status status;
    std::size_t i = 0;
    fields.each([&](const auto& field) {
      using F = std::remove_cvref_t<decltype(field)>;
      if constexpr (is_tag_and_value<F>::value) {
        using V = typename F::member_type;
        auto& member = out.*(field.member);
        if (field.tag == key) {
          seen[i] = true;
          static constexpr auto names = variant_names<V>();
          auto index = read_tag(it.value(), names, positions_allowed<V>(mode));
          if (!index) {
            status = fail(std::move(index.error()));
            return false;
          }
          status = with_alternative(*index, member, [](auto&) -> Status { return {}; });
          if (status && content_pending[i]) status = read_tagged_content(*content_pending[i], member, mode);
          return false;
        }
        if (field.content == key) {
          content_seen[i] = true;
          if (seen[i]) {
            status = read_tagged_content(it.value(), member, mode);
          } else {
            content_pending[i] = &it.value();
          }
          return false;
        }
      } else if (field.key == key) {
        seen[i] = true;
        status = read_into(it.value(), out.*(field.member), mode);
        return false;
      }
      ++i;
      return true;
    });
    if (!status) return status;
  }
  Status status;
  std::size_t i = 0;
  fields.each([&](const auto& field) {
    const std::size_t index = i++;
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (is_tag_and_value<F>::value) {
      if (!seen[index]) {
        status = fail(missing_field(field.tag));
      } else if (!content_seen[index]) {
        status = fail(missing_field(field.content));
      }
    } else {
      if (seen[index]) return true;
      status = take_default(field, out, false, [&] { return missing_field(field.key); });
    }
    return status.has_value();
  });
  return status;
}

// The array form: element i is field i. `what` names the record in the
// length error ("struct Shadow").
template <typename T>
Status read_fields_from_array(std::span<const Json> elements, T& out, std::string_view what,
                              ReadMode mode = ReadMode::Tree) {
  static_assert(!has_tag_and_value<T>(), "a record with a tag and value field has no array form");
  constexpr std::size_t n = field_count<T>();
  Status status;
  std::size_t i = 0;
  fields_of<T>().each([&](const auto& field) {
    const std::size_t index = i++;
    if (index < elements.size()) {
      status = read_into(elements[index], out.*(field.member), mode);
    } else {
      status = take_default(field, out, true, [&] { return invalid_length(index, with_elements(what, n)); });
    }
    return status.has_value();
  });
  if (!status) return status;
  if (elements.size() > n) return fail(too_long(elements.size(), n, mode));
  return {};
}

inline std::span<const Json> elements_of(const Json& array) {
  const auto& items = array.get_ref<const Json::array_t&>();
  return {items.data(), items.size()};
}

// Reads into a fresh record, so that a field left to its own default takes
// the record type's default, not whatever the enclosing record initialised
// that member to.
template <Record T>
Status read_record(const Json& in, T& out, ReadMode mode) {
  const std::string what = "struct " + std::string(T::json_name);
  T fresh{};
  Status status;
  if (in.is_object()) {
    status = read_fields_from_object(in, fresh, mode);
  } else if constexpr (!has_tag_and_value<T>()) {
    if (!in.is_array()) return fail(invalid_type(describe(in), what));
    status = read_fields_from_array(elements_of(in), fresh, what, mode);
  } else {
    return fail(invalid_type(describe(in), what));
  }
  if (status) out = std::move(fresh);
  return status;
}

// ---- enumerations ----

template <UnitEnum E>
Status read_unit_enum(const Json& in, E& out, ReadMode mode) {
  static constexpr auto names = enum_names<E>();
  std::size_t index = 0;
  const Json* data = nullptr;
  if (auto status = read_variant_name(in, names, positions_allowed<E>(mode), index, data); !status) {
    return status;
  }
  if (auto status = check_unit_data<E>(data); !status) return status;
  out = static_cast<E>(index);
  return {};
}

// A variant written as a name or a one-key object.
template <Variant V>
Status read_external_variant(const Json& in, V& out, ReadMode mode) {
  static constexpr auto names = variant_names<V>();
  constexpr EnumOptions options = enum_options<V>();
  static_assert(!options.named_data_errors || !options.name.empty(),
                "an enumeration naming its alternatives in errors must give its name");
  static_assert(!options.struct_arrays || !options.name.empty(),
                "a variant whose data reads from arrays names itself for the length texts");
  std::size_t index = 0;
  const Json* data = nullptr;
  if (auto status = read_variant_name(in, names, positions_allowed<V>(mode), index, data); !status) {
    return status;
  }
  return with_alternative(index, out, [&](auto& alt) -> Status {
    using A = std::remove_cvref_t<decltype(alt)>;
    if constexpr (UnitAlt<A>) {
      return check_unit_data<V>(data);
    } else if constexpr (NewtypeAlt<A>) {
      if (!data) return fail(invalid_type("unit variant", "newtype variant"));
      return read_into(*data, alt.value, mode);
    } else {
      if (!data) return fail(invalid_type("unit variant", "struct variant"));
      if (data->is_object()) return read_fields_from_object(*data, alt, mode);
      if constexpr (options.struct_arrays) {
        if (data->is_array()) {
          const std::string what = "struct variant " + std::string(options.name) +
                                   "::" + std::string(alternative_type_name<A>());
          return read_fields_from_array(elements_of(*data), alt, what, mode);
        }
      }
      if constexpr (options.named_data_errors) {
        return fail(invalid_type(describe(*data), "struct variant " + std::string(options.name) +
                                                      "::" + std::string(alternative_type_name<A>())));
      }
      return fail(invalid_type(describe(*data), "struct variant"));
    }
  });
}

// A variant tagged by a key, its data flattened beside the tag. Also read
// from an array whose first element is the tag and whose further elements
// are the alternative's fields.
template <TaggedVariant V>
Status read_tagged_variant(const Json& in, V& out, ReadMode mode) {
  static constexpr auto names = variant_names<V>();
  constexpr Tagged tagged = json_tagged(std::type_identity<V>{});
  const ReadMode rest_mode = tagged.buffered ? ReadMode::Buffered : mode;
  const Json* tag = nullptr;
  std::span<const Json> rest;
  if (in.is_object()) {
    const auto it = in.find(tagged.tag);
    if (it == in.end()) return fail(missing_field(tagged.tag));
    tag = &it.value();
  } else if (in.is_array()) {
    const auto elements = elements_of(in);
    if (elements.empty()) return fail(missing_field(tagged.tag));
    tag = &elements[0];
    rest = elements.subspan(1);
  } else {
    return fail(invalid_type(describe(in), "internally tagged enum " + std::string(tagged.name)));
  }
  const auto index = read_tag(*tag, names, positions_allowed<V>(mode));
  if (!index) return fail(index.error());
  return with_alternative(*index, out, [&](auto& alt) -> Status {
    using A = std::remove_cvref_t<decltype(alt)>;
    if constexpr (UnitAlt<A>) {
      return {};
    } else if constexpr (NewtypeAlt<A>) {
      using Inner = std::remove_cvref_t<decltype(alt.value)>;
      static_assert(Record<Inner>, "a tagged variant's data must be a record");
      if (in.is_object()) return read_fields_from_object(in, alt.value, rest_mode);
      return read_fields_from_array(rest, alt.value, "struct " + std::string(Inner::json_name),
                                    rest_mode);
    } else {
      if (in.is_object()) return read_fields_from_object(in, alt, rest_mode);
      const std::string what = "struct variant " + std::string(tagged.name) +
                               "::" + std::string(alternative_type_name<A>());
      return read_fields_from_array(rest, alt, what, rest_mode);
    }
  });
}

// ---- sequences ----

template <typename T, std::size_t N>
Status read_fixed_array(const Json& in, std::array<T, N>& out, ReadMode mode) {
  const std::string what = "an array of length " + std::to_string(N);
  if (!in.is_array()) return fail(invalid_type(describe(in), what));
  const auto elements = elements_of(in);
  for (std::size_t i = 0; i < N && i < elements.size(); ++i) {
    if (auto status = read_into(elements[i], out[i], mode); !status) return status;
  }
  if (elements.size() < N) return fail(invalid_length(elements.size(), what));
  if (elements.size() > N) return fail(too_long(elements.size(), N, mode));
  return {};
}

template <typename Tuple>
Status read_tuple(const Json& in, Tuple& out, ReadMode mode) {
  constexpr std::size_t n = std::tuple_size_v<Tuple>;
  const std::string what = "a tuple of size " + std::to_string(n);
  if (!in.is_array()) return fail(invalid_type(describe(in), what));
  const auto elements = elements_of(in);
  Status status;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)(([&] {
              if (I >= elements.size()) {
                status = fail(invalid_length(elements.size(), what));
                return false;
              }
              status = read_into(elements[I], std::get<I>(out), mode);
              return status.has_value();
            }() &&
            ...));
  }(std::make_index_sequence<n>{});
  if (!status) return status;
  if (elements.size() > n) return fail(too_long(elements.size(), n, mode));
  return {};
}

template <typename T>
Status read_into(const Json& in, T& out, ReadMode mode) {
  if constexpr (ReadsItself<T>) {
    return T::json_read(in, out, mode);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!in.is_boolean()) return fail(invalid_type(describe(in), "a boolean"));
    out = in.get<bool>();
    return {};
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!in.is_string()) return fail(invalid_type(describe(in), "a string"));
    out = in.get_ref<const std::string&>();
    return {};
  } else if constexpr (std::is_same_v<T, float>) {
    return read_number(in, out, "f32");
  } else if constexpr (std::is_same_v<T, double>) {
    return read_number(in, out, "f64");
  } else if constexpr (Integer<T>) {
    return read_integer(in, out);
  } else if constexpr (std::is_same_v<T, FreeValue>) {
    out = make_free_value(in);
    return {};
  } else if constexpr (Transparent<T>) {
    return read_into(in, out.value, mode);
  } else if constexpr (UnitEnum<T>) {
    return read_unit_enum(in, out, mode);
  } else if constexpr (TaggedVariant<T>) {
    return read_tagged_variant(in, out, mode);
  } else if constexpr (Variant<T>) {
    return read_external_variant(in, out, mode);
  } else if constexpr (Record<T>) {
    return read_record(in, out, mode);
  } else if constexpr (is_optional<T>::value) {
    if (in.is_null()) {
      out.reset();
      return {};
    }
    typename T::value_type value{};
    if (auto status = read_into(in, value, mode); !status) return status;
    out = std::move(value);
    return {};
  } else if constexpr (is_vector<T>::value) {
    if (!in.is_array()) return fail(invalid_type(describe(in), "a sequence"));
    T items;
    items.reserve(in.size());
    for (const auto& element : in) {
      typename T::value_type item{};
      if (auto status = read_into(element, item, mode); !status) return status;
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return {};
  } else if constexpr (is_std_array<T>::value) {
    return read_fixed_array(in, out, mode);
  } else if constexpr (is_tuple_like<T>::value) {
    return read_tuple(in, out, mode);
  } else if constexpr (is_string_map<T>::value) {
    if (!in.is_object()) return fail(invalid_type(describe(in), "a map"));
    T entries;
    for (auto it = in.begin(); it != in.end(); ++it) {
      typename T::mapped_type value{};
      if (auto status = read_into(it.value(), value, mode); !status) return status;
      entries.emplace(it.key(), std::move(value));
    }
    out = std::move(entries);
    return {};
  } else {
    static_assert(sizeof(T) == 0, "this type has no JSON form: give it fields() or json_names()");
  }
}

}  // namespace detail

// Reads a T from one node of a value tree; the error is the text of the
// first failure.
template <typename T>
std::expected<T, std::string> read(const nlohmann::json& in) {
  return read<T>(in, ReadMode::Tree);
}

template <typename T>
std::expected<T, std::string> read(const nlohmann::json& in, ReadMode mode) {
  T out{};
  if (auto status = detail::read_into(in, out, mode); !status) {
    return std::unexpected(std::move(status.error()));
  }
  return out;
}

// Parses the text (a repeated key keeps its later value), then reads.
template <typename T>
std::expected<T, std::string> read_text(std::string_view text) {
  auto tree = parse(text);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return read<T>(*tree);
}

// For records that refuse a repeated key in their text: "duplicate field `{}`".
template <typename T>
std::expected<T, std::string> read_text_refusing_duplicates(std::string_view text) {
  auto tree = parse_refusing_duplicates(text);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return read<T>(*tree);
}

}  // namespace marblewick_base::json
