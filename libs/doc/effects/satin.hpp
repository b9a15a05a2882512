#pragma once
// Settings of the satin effect: shading from two displaced, softened copies
// of the layer's shape.

#include "libs/base/json/fields.hpp"
#include "libs/doc/effects/common.hpp"
#include "libs/doc/effects/contour.hpp"

#include <string_view>

namespace marblewick_doc::effects {

// Every field is required when read; there is no default satin. The shading
// is |A - B| of the two copies, displaced by +/-(-cos a, +sin a) * distance
// in image axes (y down) and softened over `size`; then inverted if asked,
// then passed through the contour.
struct Satin {
  FxCommon common;
  Color color;
  // Degrees.
  float angle = 0.0f;
  // Pixels each copy is displaced.
  float distance = 0.0f;
  // Pixels each copy is softened.
  float size = 0.0f;
  Contour contour;
  bool anti_alias = false;
  // Shading replaced by 1 - shading before the contour.
  bool invert = false;

  bool operator==(const Satin&) const = default;

  static constexpr std::string_view json_name = "Satin";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("common", &Satin::common),
        json::required("color", &Satin::color),
        json::required("angle", &Satin::angle),
        json::required("distance", &Satin::distance),
        json::required("size", &Satin::size),
        json::required("contour", &Satin::contour),
        json::required("anti_alias", &Satin::anti_alias),
        json::required("invert", &Satin::invert),
    };
  }
};

}  // namespace marblewick_doc::effects
