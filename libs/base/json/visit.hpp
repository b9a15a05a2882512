#pragma once
// One walk over a record in written order, shared by the text writers, the
// value-tree writer and the number walker, so that all three visit the same
// keys in the same order. A visitor V provides:
//
//   bool begin_object(); bool key(std::string_view); bool end_object();
//   bool begin_array(); bool element(std::size_t); bool end_array();
//   bool null(); bool boolean(bool); bool string(std::string_view);
//   bool signed_integer(std::int64_t); bool unsigned_integer(std::uint64_t);
//   bool f32(float); bool f64(double);
//
// Every call returns false to stop the walk (only the number walker does).
// A type with its own form (hook.hpp) is handed the visitor behind the
// Visitor interface. For .cpp files only.

#include "libs/base/json/free_value_json.hpp"
#include "libs/base/json/traits.hpp"
#include "libs/base/panic.hpp"

#include <nlohmann/json.hpp>

namespace marblewick_base::json::detail {

template <typename V, typename T>
bool visit(V& v, const T& value);

// A visitor seen through the Visitor interface, for the types that write
// themselves.
template <typename V>
class VisitorOf final : public Visitor {
 public:
  explicit VisitorOf(V& v) : v_(v) {}

  bool begin_object() override { return v_.begin_object(); }
  bool key(std::string_view key) override { return v_.key(key); }
  bool end_object() override { return v_.end_object(); }
  bool begin_array() override { return v_.begin_array(); }
  bool element(std::size_t index) override { return v_.element(index); }
  bool end_array() override { return v_.end_array(); }
  bool null() override { return v_.null(); }
  bool boolean(bool value) override { return v_.boolean(value); }
  bool string(std::string_view value) override { return v_.string(value); }
  bool signed_integer(std::int64_t value) override { return v_.signed_integer(value); }
  bool unsigned_integer(std::uint64_t value) override { return v_.unsigned_integer(value); }
  bool f32(float value) override { return v_.f32(value); }
  bool f64(double value) override { return v_.f64(value); }

 private:
  V& v_;
};

// A free JSON value: floats held as 64-bit numbers, objects in key order.
template <typename V>
bool visit_json(V& v, const nlohmann::json& value) {
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::null: return v.null();
    case Kind::boolean: return v.boolean(value.get<bool>());
    case Kind::number_integer: return v.signed_integer(value.get<std::int64_t>());
    case Kind::number_unsigned: return v.unsigned_integer(value.get<std::uint64_t>());
    case Kind::number_float: return v.f64(value.get<double>());
    case Kind::string: return v.string(value.get_ref<const std::string&>());
    case Kind::array: {
      if (!v.begin_array()) return false;
      std::size_t i = 0;
      for (const auto& element : value) {
        if (!v.element(i++) || !visit_json(v, element)) return false;
      }
      return v.end_array();
    }
    case Kind::object: {
      if (!v.begin_object()) return false;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!v.key(it.key()) || !visit_json(v, it.value())) return false;
      }
      return v.end_object();
    }
    case Kind::binary:
    case Kind::discarded: return v.null();
  }
  return v.null();
}

// The members of a record (or of a struct alternative), without braces.
template <typename V, typename T>
bool visit_fields(V& v, const T& record) {
  return for_each_field<T>([&](const auto& field) {
    const auto& member = record.*(field.member);
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (is_tag_and_value<F>::value) {
      return std::visit(
          [&](const auto& alt) {
            using A = std::remove_cvref_t<decltype(alt)>;
            return v.key(field.tag) && v.string(alternative_name<A>()) && v.key(field.content) &&
                   visit(v, alt.value);
          },
          member);
    } else {
      if constexpr (!std::is_same_v<typename F::skip_type, NeverSkip>) {
        if (field.skip(member)) return true;
      }
      return v.key(field.key) && visit(v, member);
    }
  });
}

template <typename V, typename Items>
bool visit_sequence(V& v, const Items& items) {
  if (!v.begin_array()) return false;
  std::size_t i = 0;
  for (const auto& item : items) {
    if (!v.element(i++) || !visit(v, item)) return false;
  }
  return v.end_array();
}

template <typename V, typename T>
bool visit(V& v, const T& value) {
  if constexpr (WritesItself<T>) {
    if constexpr (std::is_base_of_v<Visitor, V>) {
      return T::json_visit(v, value);
    } else {
      VisitorOf<V> visitor(v);
      return T::json_visit(visitor, value);
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    return v.boolean(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v.string(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return v.f32(value);
  } else if constexpr (std::is_same_v<T, double>) {
    return v.f64(value);
  } else if constexpr (Integer<T>) {
    if constexpr (std::is_signed_v<T>) {
      return v.signed_integer(value);
    } else {
      return v.unsigned_integer(value);
    }
  } else if constexpr (std::is_same_v<T, FreeValue>) {
    return visit_json(v, free_value_json(value));
  } else if constexpr (Transparent<T>) {
    return visit(v, value.value);
  } else if constexpr (UnitEnum<T>) {
    static constexpr auto names = enum_names<T>();
    const auto index = static_cast<std::size_t>(value);
    if (index >= names.size()) MW_PANIC("enumeration value has no JSON name; extend its json_names table");
    return v.string(names[index]);
  } else if constexpr (TaggedVariant<T>) {
    constexpr Tagged tagged = json_tagged(std::type_identity<T>{});
    return std::visit(
        [&](const auto& alt) {
          using A = std::remove_cvref_t<decltype(alt)>;
          if (!v.begin_object() || !v.key(tagged.tag) || !v.string(alternative_name<A>())) {
            return false;
          }
          if constexpr (NewtypeAlt<A>) {
            if (!visit_fields(v, alt.value)) return false;
          } else if constexpr (HasFields<A>) {
            if (!visit_fields(v, alt)) return false;
          }
          return v.end_object();
        },
        value);
  } else if constexpr (Variant<T>) {
    return std::visit(
        [&](const auto& alt) {
          using A = std::remove_cvref_t<decltype(alt)>;
          if constexpr (UnitAlt<A>) {
            return v.string(alternative_name<A>());
          } else {
            if (!v.begin_object() || !v.key(alternative_name<A>())) return false;
            if constexpr (NewtypeAlt<A>) {
              if (!visit(v, alt.value)) return false;
            } else {
              if (!v.begin_object() || !visit_fields(v, alt) || !v.end_object()) return false;
            }
            return v.end_object();
          }
        },
        value);
  } else if constexpr (Record<T>) {
    return v.begin_object() && visit_fields(v, value) && v.end_object();
  } else if constexpr (is_optional<T>::value) {
    return value ? visit(v, *value) : v.null();
  } else if constexpr (is_vector<T>::value || is_std_array<T>::value) {
    return visit_sequence(v, value);
  } else if constexpr (is_tuple_like<T>::value) {
    if (!v.begin_array()) return false;
    const bool ok = std::apply(
        [&](const auto&... parts) {
          std::size_t i = 0;
          return ((v.element(i++) && visit(v, parts)) && ...);
        },
        value);
    return ok && v.end_array();
  } else if constexpr (is_string_map<T>::value) {
    if (!v.begin_object()) return false;
    for (const auto& [key, item] : value) {
      if (!v.key(key) || !visit(v, item)) return false;
    }
    return v.end_object();
  } else {
    static_assert(sizeof(T) == 0, "this type has no JSON form: give it fields() or json_names()");
  }
}

}  // namespace marblewick_base::json::detail
