#pragma once
// Settings of a drop shadow and of an inner shadow: one record for both, the
// effect kind that holds it says which.

#include "libs/base/json/fields.hpp"
#include "libs/doc/effects/common.hpp"
#include "libs/doc/effects/contour.hpp"

#include <string_view>

namespace marblewick_doc::effects {

// Every field is required when read; there is no default shadow (new shadow
// effects start from the layer style commands' parameters). No range is
// enforced: a negative distance or an angle of 725 is kept as given.
struct Shadow {
  FxCommon common;
  Color color;
  // Degrees, the direction the light falls from (counter-clockwise from +x,
  // y up on screen). The shadow moves by (-cos a, +sin a) * distance in image
  // axes (y down). Ignored, but kept, while use_global_light is set.
  float angle = 0.0f;
  bool use_global_light = false;
  // Pixels, away from the light.
  float distance = 0.0f;
  // Share of `size` grown (drop) or shrunk (inner, "choke") with a hard
  // edge before the rest softens it; percent / 100.
  float spread = 0.0f;
  // Pixels over which the edge forms.
  float size = 0.0f;
  // Laid over the softened coverage.
  Contour contour;
  bool anti_alias = false;
  // Coverage is multiplied by a random factor in [1 - noise, 1 + noise].
  float noise = 0.0f;
  // Drop shadows only: the layer's own pixels cut the shadow away. Inner
  // shadows carry it too, without effect.
  bool knocks_out = false;

  bool operator==(const Shadow&) const = default;

  static constexpr std::string_view json_name = "Shadow";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("common", &Shadow::common),
        json::required("color", &Shadow::color),
        json::required("angle", &Shadow::angle),
        json::required("use_global_light", &Shadow::use_global_light),
        json::required("distance", &Shadow::distance),
        json::required("spread", &Shadow::spread),
        json::required("size", &Shadow::size),
        json::required("contour", &Shadow::contour),
        json::required("anti_alias", &Shadow::anti_alias),
        json::required("noise", &Shadow::noise),
        json::required("knocks_out", &Shadow::knocks_out),
    };
  }
};

}  // namespace marblewick_doc::effects
