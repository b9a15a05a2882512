#pragma once
// Kinds of field types, shared by the reader, the writers and the walker.

#include "libs/base/json/fields.hpp"
#include "libs/base/json/free_value.hpp"
#include "libs/base/json/hook.hpp"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_base::json::detail {

// A type that reads itself, or writes itself (hook.hpp).
template <typename T>
concept ReadsItself = requires(const nlohmann::json& in, T& out, ReadMode mode) {
  { T::json_read(in, out, mode) } -> std::same_as<Status>;
};
template <typename T>
concept WritesItself = requires(const T& value, Visitor& v) {
  { T::json_visit(v, value) } -> std::same_as<bool>;
};

template <typename T>
concept HasFields = requires { T::fields(); };

template <typename T>
concept Record = HasFields<T> && requires {
  { T::json_name } -> std::convertible_to<std::string_view>;
};

// A one-value wrapper whose JSON form is its value alone (LayerId: a bare
// number). Marked by `static constexpr bool json_transparent = true` and a
// member called `value`.
template <typename T>
concept Transparent = requires(const T& t) {
  requires T::json_transparent;
  t.value;
};

template <typename T>
concept UnitEnum = std::is_enum_v<T> && requires(T e) { json_names(e); };

template <typename T>
struct is_variant : std::false_type {};
template <typename... A>
struct is_variant<std::variant<A...>> : std::true_type {};
template <typename T>
concept Variant = is_variant<T>::value;

template <typename V>
concept TaggedVariant = Variant<V> && requires { json_tagged(std::type_identity<V>{}); };

template <typename A>
concept NewtypeAlt = !HasFields<A> && requires { &A::value; };
template <typename A>
concept UnitAlt = !HasFields<A> && !NewtypeAlt<A>;

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

template <typename T>
struct is_vector : std::false_type {};
template <typename T, typename A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <typename T>
struct is_std_array : std::false_type {};
template <typename T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};

template <typename T>
struct is_tuple_like : std::false_type {};
template <typename A, typename B>
struct is_tuple_like<std::pair<A, B>> : std::true_type {};
template <typename... A>
struct is_tuple_like<std::tuple<A...>> : std::true_type {};

template <typename T>
struct is_string_map : std::false_type {};
template <typename T, typename C, typename A>
struct is_string_map<std::map<std::string, T, C, A>> : std::true_type {};

template <typename T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                  !std::is_same_v<T, char> && sizeof(T) <= 8;

// "u8", "i16", ...: the expectation named in integer errors.
template <Integer T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_signed_v<T>) {
    constexpr std::array<std::string_view, 4> names{"i8", "i16", "i32", "i64"};
    return names[sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3];
  } else {
    constexpr std::array<std::string_view, 4> names{"u8", "u16", "u32", "u64"};
    return names[sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3];
  }
}

// The options an enumeration declares, or none.
template <typename E>
constexpr EnumOptions enum_options() {
  if constexpr (requires { json_options(std::type_identity<E>{}); }) {
    return json_options(std::type_identity<E>{});
  } else {
    return {};
  }
}

template <typename F>
struct is_tag_and_value : std::false_type {};
template <typename Owner, typename V>
struct is_tag_and_value<TagAndValue<Owner, V>> : std::true_type {};

template <typename T>
constexpr bool has_tag_and_value() {
  return []<typename... F>(std::type_identity<Fields<F...>>) {
    return (is_tag_and_value<F>::value || ...);
  }(std::type_identity<decltype(T::fields())>{});
}

template <typename T>
constexpr std::size_t field_count() {
  return decltype(T::fields())::size;
}

// Names of a unit-only enumeration, in value order.
template <UnitEnum E>
constexpr auto enum_names() {
  return json_names(E{});
}

template <typename A>
constexpr std::string_view alternative_name() {
  return A::json_variant;
}

// The name of a struct alternative inside tagged-variant texts ("Rect" of
// "struct variant LiveShape::Rect").
template <typename A>
constexpr std::string_view alternative_type_name() {
  if constexpr (requires { A::json_name; }) {
    return A::json_name;
  } else {
    return A::json_variant;
  }
}

template <Variant V>
constexpr auto variant_names() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, sizeof...(I)>{
        alternative_name<std::variant_alternative_t<I, V>>()...};
  }(std::make_index_sequence<std::variant_size_v<V>>{});
}

// The field pack of T, built once.
template <typename T>
const auto& fields_of() {
  static const auto fields = T::fields();
  return fields;
}

// Calls f(field) for every field of T, in order, while f returns true.
// Returns false when f stopped it.
template <typename T, typename F>
bool for_each_field(F&& f) {
  return fields_of<T>().each(f);
}

}  // namespace marblewick_base::json::detail
