#pragma once
// The JSON entry points of the text records. Each record and enumeration of
// this module reads and writes through the base record layer; the templates
// are instantiated in this module's .cpp files, one per topic, so this
// header needs no JSON library beyond nlohmann's forward declarations.
//
//   deserialize<T>(node)          reads from one node of a value tree; the
//                                 error is the text of the first failure.
//   serialize(value)              the value-tree writer: objects hold their
//                                 keys in byte order, 32-bit floats widened
//                                 to 64 bits, NaN and infinities as null.
//   serialize(writer, value)      the document writer: streams text in field
//                                 order, 32-bit floats in shortest form.
//   to_text(value, layout)        the document writer into a string.
//   walk_numbers(value, visit)    every number in written order with its
//                                 path ("features[1].value"), for the finite
//                                 check.

#include "libs/base/function_ref.hpp"
#include "libs/doc/text/char_style.hpp"
#include "libs/doc/text/paragraph_style.hpp"
#include "libs/doc/text/runs.hpp"
#include "libs/doc/text/shape.hpp"

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marblewick_base::json {
class TextWriter;
enum class Layout;
}  // namespace marblewick_base::json

namespace marblewick_doc::text {

// The types with a JSON form here.
template <typename T>
concept JsonForm = std::same_as<T, CharStyle> || std::same_as<T, FontFeature> ||
                   std::same_as<T, FontVariation> || std::same_as<T, Kerning> ||
                   std::same_as<T, Caps> || std::same_as<T, FontBaseline> ||
                   std::same_as<T, ParagraphStyle> || std::same_as<T, TextAlign> ||
                   std::same_as<T, TextDirection> || std::same_as<T, TextWarp> ||
                   std::same_as<T, std::optional<TextWarp>> || std::same_as<T, Orientation> ||
                   std::same_as<T, AntiAlias> || std::same_as<T, TextRun> ||
                   std::same_as<T, ParagraphRun> || std::same_as<T, std::vector<TextRun>> ||
                   std::same_as<T, std::vector<ParagraphRun>>;

// A number as a record holds it (the same type as the base layer's walker
// hands over).
using Number = std::variant<float, double, std::int64_t, std::uint64_t>;
// Returns a text to stop the walk with, or nothing to go on.
using NumberVisit = marblewick_base::FunctionRef<std::optional<std::string>(
    std::string_view path, const Number& number)>;

template <JsonForm T>
std::expected<T, std::string> deserialize(const nlohmann::json& node);

template <JsonForm T>
nlohmann::json serialize(const T& value);

template <JsonForm T>
void serialize(marblewick_base::json::TextWriter& writer, const T& value);

template <JsonForm T>
std::string to_text(const T& value, marblewick_base::json::Layout layout);

// The first text `visit` returned, or nothing when it never stopped.
template <JsonForm T>
std::optional<std::string> walk_numbers(const T& value, NumberVisit visit);

// A paragraph style as the native manifest reads it: the same as
// deserialize, except that an array form longer than the style's ten fields
// is refused naming the count expected ("invalid length 11, expected 10
// elements in sequence") where deserialize says "expected fewer elements in
// array". A wrong element is still reported before the length.
std::expected<ParagraphStyle, std::string> deserialize_paragraph_style_in_manifest(
    const nlohmann::json& node);

// Paragraph runs as the native manifest reads them: as deserialize, except
// that each run's style is read by deserialize_paragraph_style_in_manifest.
std::expected<ParagraphRun, std::string> deserialize_paragraph_run_in_manifest(
    const nlohmann::json& node);
std::expected<std::vector<ParagraphRun>, std::string> deserialize_paragraph_runs_in_manifest(
    const nlohmann::json& node);

}  // namespace marblewick_doc::text
