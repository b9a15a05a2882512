#pragma once
// A layer's advanced blending: the knockout mode and the switches that
// decide how effects, clipped layers, transparency and masks take part in
// blending. The compositor applies them; this module holds the record and its
// JSON form (lower camel case keys, every key optional on reading).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "libs/base/json/fields.hpp"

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

}  // namespace marblewick_doc::advanced
