#pragma once
// What a glow or a stroke is painted with: one colour, a gradient or one of
// the document's patterns. Always written as a one-key object.

#include "libs/base/json/fields.hpp"
#include "libs/doc/effects/common.hpp"
#include "libs/doc/effects/gradient.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace marblewick_doc::effects {

struct ColorPaint {
  Color value;

  bool operator==(const ColorPaint&) const = default;
  static constexpr std::string_view json_variant = "Color";
};

struct GradientPaint {
  Gradient value;

  bool operator==(const GradientPaint&) const = default;
  static constexpr std::string_view json_variant = "Gradient";
};

// The painter looks the pattern up by `id` first and, when no pattern has
// that identifier (or it is empty), by `name`.
struct PatternPaint {
  std::string name;
  std::string id;
  // Fraction: 1 is 100 %.
  float scale = 1.0f;

  bool operator==(const PatternPaint&) const = default;

  static constexpr std::string_view json_variant = "Pattern";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("name", &PatternPaint::name),
        json::required("id", &PatternPaint::id),
        json::required("scale", &PatternPaint::scale),
    };
  }
};

using FxPaint = std::variant<ColorPaint, GradientPaint, PatternPaint>;

}  // namespace marblewick_doc::effects
