#pragma once
// The JSON entry points of the effect records. Every record and enumeration
// of this module (and a list of effects) reads from and writes to JSON
// through the base record layer; the templates are instantiated in this
// module's .cpp files, one per topic, so this header needs no JSON library
// beyond nlohmann's forward declarations.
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
//                                 path ("stops[2][0]"), for the finite check.

#include "libs/base/function_ref.hpp"
#include "libs/doc/effects/bevel.hpp"
#include "libs/doc/effects/common.hpp"
#include "libs/doc/effects/contour.hpp"
#include "libs/doc/effects/effect.hpp"
#include "libs/doc/effects/glow.hpp"
#include "libs/doc/effects/gradient.hpp"
#include "libs/doc/effects/paint.hpp"
#include "libs/doc/effects/satin.hpp"
#include "libs/doc/effects/shadow.hpp"
#include "libs/doc/effects/stroke.hpp"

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

namespace marblewick_doc::effects {

// The types with a JSON form here.
template <typename T>
concept JsonForm =
    std::same_as<T, FxCommon> || std::same_as<T, Contour> || std::same_as<T, GlobalLight> ||
    std::same_as<T, GradientStyle> || std::same_as<T, Gradient> || std::same_as<T, FxPaint> ||
    std::same_as<T, Shadow> || std::same_as<T, GlowTechnique> || std::same_as<T, GlowSource> ||
    std::same_as<T, Glow> || std::same_as<T, BevelStyle> || std::same_as<T, BevelTechnique> ||
    std::same_as<T, BevelContour> || std::same_as<T, BevelTexture> || std::same_as<T, Bevel> ||
    std::same_as<T, Satin> || std::same_as<T, StrokePosition> || std::same_as<T, StrokeFx> ||
    std::same_as<T, Effect> || std::same_as<T, std::vector<Effect>>;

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

}  // namespace marblewick_doc::effects
