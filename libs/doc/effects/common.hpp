#pragma once
// The switch, blend mode and opacity that every effect of a layer style
// carries. Nine effect kinds hold one under "common"; the bevel and emboss
// holds one per tone ("highlight", "shadow").

#include "libs/base/json/fields.hpp"
#include "libs/color/blend.hpp"
#include "libs/color/color.hpp"

#include <string_view>

namespace marblewick_doc::effects {

using marblewick_color::Color;
using marblewick_color::ColorMode;
using marblewick_color::blend::BlendMode;

struct FxCommon {
  // Drawn only when true (and the style's master switch is on). Inside a
  // bevel's two tones the flag is kept and compared but switches nothing.
  bool enabled = false;
  BlendMode blend = BlendMode::Normal;
  // 0 invisible to 1 opaque; users give percent, the record holds percent /
  // 100. No range is enforced: 1.5 read from JSON stays 1.5.
  float opacity = 0.0f;

  // Floats by value: a NaN opacity equals nothing.
  bool operator==(const FxCommon&) const = default;

  static constexpr std::string_view json_name = "FxCommon";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("enabled", &FxCommon::enabled),
        json::required("blend", &FxCommon::blend),
        json::required("opacity", &FxCommon::opacity),
    };
  }
};

}  // namespace marblewick_doc::effects
