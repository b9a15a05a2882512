#pragma once
// The JSON entry points of every type with a JSON form, declared once. A
// record's own header includes only fields.hpp; code that reads or writes it
// includes this light header (nlohmann's forward declarations only), and the
// .cpp that owns the type instantiates the entry points once, at namespace
// scope, with MW_JSON_ENTRY_POINTS(type) from define.hpp:
//
//   read<T>(node)              one node of a value tree into a T; the error
//                              is the text of the first failure.
//   read<T>(node, mode)        the same in a read mode (hook.hpp), carried
//                              into every nested read; read<T>(node) reads
//                              in ReadMode::Tree.
//   read_text<T>(text)         parses (a repeated key keeps its later value),
//                              then reads.
//   read_text_refusing_duplicates<T>(text)
//                              the same, failing on a repeated key with
//                              "duplicate field `{}`".
//   to_value(value)            the value tree: objects hold their keys in
//                              byte order, 32-bit floats widened to 64 bits,
//                              non-finite floats as null.
//   write_into(writer, value)  streams the text form, in field order, into a
//                              TextWriter that may be writing a larger text.
//   to_text(value, layout)     the text form: 32-bit floats in their shortest
//                              form, non-finite floats as null.
//   walk_numbers(value, visit) every number in written order with its key
//                              path ("stops[2][0]"), until visit returns a
//                              text; that text, or nothing.

#include "libs/base/function_ref.hpp"
#include "libs/base/json/hook.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace marblewick_base::json {

enum class Layout {
  // No whitespace: {"a":1,"b":[true]}
  Compact,
  // Two-space indent, one member or element per line, "key": value, empty
  // containers as {} and [], no newline after the root.
  Pretty,
};

class TextWriter;

// A number as a record holds it: 32-bit float, 64-bit float (free JSON
// values hold their fractions so), or an integer.
using Number = std::variant<float, double, std::int64_t, std::uint64_t>;

// False for a NaN or infinite float; integers are always finite.
inline bool is_finite(const Number& n) {
  if (const auto* f = std::get_if<float>(&n)) return std::isfinite(*f);
  if (const auto* d = std::get_if<double>(&n)) return std::isfinite(*d);
  return true;
}

// Returns a text that ends the walk, or nothing to go on.
using NumberVisit =
    FunctionRef<std::optional<std::string>(std::string_view path, const Number& number)>;

template <typename T>
std::expected<T, std::string> read(const nlohmann::json& node);

template <typename T>
std::expected<T, std::string> read(const nlohmann::json& node, ReadMode mode);

template <typename T>
std::expected<T, std::string> read_text(std::string_view text);

template <typename T>
std::expected<T, std::string> read_text_refusing_duplicates(std::string_view text);

template <typename T>
nlohmann::json to_value(const T& value);

template <typename T>
void write_into(TextWriter& writer, const T& value);

template <typename T>
std::string to_text(const T& value, Layout layout = Layout::Pretty);

template <typename T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit);

}  // namespace marblewick_base::json
