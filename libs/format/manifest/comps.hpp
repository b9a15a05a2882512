#pragma once
// Layer comps in the manifest: for some or all layers, the recorded
// visibility, position and appearance. Also the form of the document state
// that "Restore Last Document State" returns to.

#include "libs/base/json/fields.hpp"
#include "libs/color/blend.hpp"
#include "libs/format/manifest/effects.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marblewick_format::manifest {

struct CompAppearanceM {
  marblewick_color::blend::BlendMode blend = marblewick_color::blend::BlendMode::Normal;
  float opacity = 1.0f;       // on the layer record's scale
  float fill_opacity = 1.0f;  // likewise
  EffectsM effects;           // raw PSD style data as a blob, as in a layer record

  bool operator==(const CompAppearanceM&) const = default;

  static constexpr std::string_view json_name = "CompAppearanceM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("blend", &CompAppearanceM::blend),
        json::required("opacity", &CompAppearanceM::opacity),
        json::required("fill_opacity", &CompAppearanceM::fill_opacity),
        json::required("effects", &CompAppearanceM::effects),
    };
  }
};

// One layer's recorded state; each part none when not recorded.
struct CompStateM {
  std::uint64_t layer = 0;  // the layer record's "id"
  std::optional<bool> visible;
  std::optional<std::pair<std::int32_t, std::int32_t>> position;  // x, y
  std::optional<CompAppearanceM> appearance;

  bool operator==(const CompStateM&) const = default;

  static constexpr std::string_view json_name = "CompStateM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("layer", &CompStateM::layer),
        json::optional("visible", &CompStateM::visible),
        json::optional("position", &CompStateM::position),
        json::optional("appearance", &CompStateM::appearance),
    };
  }
};

struct LayerCompM {
  std::uint32_t id = 0;  // within the document
  std::string name;
  std::string comment;
  bool apply_visibility = false;
  bool apply_position = false;
  bool apply_appearance = false;
  std::vector<CompStateM> states;

  bool operator==(const LayerCompM&) const = default;

  static constexpr std::string_view json_name = "LayerCompM";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return json::Fields{
        json::required("id", &LayerCompM::id),
        json::required("name", &LayerCompM::name),
        json::with_default("comment", &LayerCompM::comment),
        json::required("apply_visibility", &LayerCompM::apply_visibility),
        json::required("apply_position", &LayerCompM::apply_position),
        json::required("apply_appearance", &LayerCompM::apply_appearance),
        json::with_default("states", &LayerCompM::states),
    };
  }
};

}  // namespace marblewick_format::manifest
