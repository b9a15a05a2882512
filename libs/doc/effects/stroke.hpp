#pragma once
// Settings of the stroke effect: a band along the layer's edge painted with
// a colour, a gradient or a pattern.

#include "libs/base/json/fields.hpp"
#include "libs/doc/effects/common.hpp"
#include "libs/doc/effects/paint.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace marblewick_doc::effects {

// Which side of the layer's edge the stroke lies on.
enum class StrokePosition : std::uint8_t {
  Outside,
  Inside,
  // Half the width on each side.
  Center,
};

constexpr std::array<std::string_view, 3> json_names(StrokePosition) {
  return {"Outside", "Inside", "Center"};
}

struct StrokeFx {
  FxCommon common;
  // Width in pixels.
  float size = 0.0f;
  StrokePosition position = StrokePosition::Outside;
  FxPaint paint;
  // False when absent from JSON (so a four-value array reads too).
  bool overprint = false;

  bool operator==(const StrokeFx&) const = default;

  static constexpr std::string_view json_name = "StrokeFx";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("common", &StrokeFx::common),
        json::required("size", &StrokeFx::size),
        json::required("position", &StrokeFx::position),
        json::required("paint", &StrokeFx::paint),
        json::with_default("overprint", &StrokeFx::overprint, false),
    };
  }
};

}  // namespace marblewick_doc::effects
