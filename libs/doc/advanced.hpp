#pragma once
// A layer's advanced blending: the knockout mode and the switches that
// decide how effects, clipped layers, transparency and masks take part in
// blending. The compositor applies them; this module holds the record and its
// JSON form (lower camel case keys, every key optional on reading).

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "libs/base/function_ref.hpp"
#include "libs/base/json/fields.hpp"

namespace marblewick_base::json {
class TextWriter;
enum class Layout;
}  // namespace marblewick_base::json

namespace marblewick_doc::advanced {

enum class Knockout : std::uint8_t { None, Shallow, Deep };

// The JSON texts, in value order; reading them is exact.
constexpr std::array<std::string_view, 3> json_names(Knockout) {
  return {"none", "shallow", "deep"};
}

// The knockout named by `name` in any ASCII letter case ("Shallow", "DEEP");
// none for any other text, the empty text included.
std::optional<Knockout> knockout_from_name(std::string_view name);

struct AdvancedBlending {
  Knockout knockout = Knockout::None;
  bool blend_interior = false;             // blend interior effects as a group
  bool blend_clipped = true;               // blend clipped layers as a group
  bool transparency_shapes = true;         // transparency shapes the layer
  bool layer_mask_hides_effects = false;   // the layer mask hides the effects
  bool vector_mask_hides_effects = false;  // the vector mask hides the effects

  bool operator==(const AdvancedBlending&) const = default;

  static constexpr std::string_view json_name = "AdvancedBlending";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::with_default("knockout", &AdvancedBlending::knockout),
        json::with_default("blendInterior", &AdvancedBlending::blend_interior),
        json::with_default("blendClipped", &AdvancedBlending::blend_clipped),
        json::with_default("transparencyShapes", &AdvancedBlending::transparency_shapes),
        json::with_default("layerMaskHidesEffects", &AdvancedBlending::layer_mask_hides_effects),
        json::with_default("vectorMaskHidesEffects", &AdvancedBlending::vector_mask_hides_effects),
    };
  }
};

// ---- JSON entry points ----
//
// Through the base record layer:
//
//   deserialize<T>(node)        reads from one node of a value tree; the
//                               error is the text of the first failure.
//   serialize(value)            the value tree: keys in byte order.
//   serialize(writer, value)    streams text in field order.
//   to_text(value, layout)      the text writer into a string.
//   walk_numbers(value, visit)  every number in written order with its key
//                               path, for the native manifest's finite check
//                               (these records hold none).

template <typename T>
concept JsonForm = std::same_as<T, AdvancedBlending> || std::same_as<T, Knockout>;

// A number as a record holds it (the base layer's walker hands over the same).
using Number = std::variant<float, double, std::int64_t, std::uint64_t>;
// Returns a text to stop the walk with, or nothing to go on.
using NumberVisit = marblewick_base::FunctionRef<std::optional<std::string>(std::string_view path,
                                                                            const Number& number)>;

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

}  // namespace marblewick_doc::advanced
