#pragma once
// Settings of an outer glow and of an inner glow: one record for both, the
// effect kind that holds it says which.

#include "libs/base/json/fields.hpp"
#include "libs/doc/effects/common.hpp"
#include "libs/doc/effects/contour.hpp"
#include "libs/doc/effects/paint.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace marblewick_doc::effects {

enum class GlowTechnique : std::uint8_t {
  // Widened by spread * size, then blurred over the rest of the size.
  Softer,
  // The fade follows the exact distance from the shape's edge.
  Precise,
};

constexpr std::array<std::string_view, 2> json_names(GlowTechnique) {
  return {"Softer", "Precise"};
}

// Where an inner glow starts; outer glows carry it too.
enum class GlowSource : std::uint8_t {
  // Weakest at the edges, strongest away from them.
  Center,
  // Strongest at the edges, fading inward.
  Edge,
};

constexpr std::array<std::string_view, 2> json_names(GlowSource) { return {"Center", "Edge"}; }

// Every field is required when read; there is no default glow. The ranges in
// the comments are the meaningful ones, which the commands keep; the record
// holds whatever it is given.
struct Glow {
  FxCommon common;
  FxPaint paint;
  GlowTechnique technique = GlowTechnique::Softer;
  // Share of `size` at full strength before the fade (an inner glow's
  // choke), 0..1.
  float spread = 0.0f;
  // Pixels from the shape's edge.
  float size = 0.0f;
  Contour contour;
  bool anti_alias = false;
  // Share of the fade the contour is laid over, 0.01..1.
  float range = 0.0f;
  // 0..1; carried, not used by the model.
  float jitter = 0.0f;
  // Random grain in the coverage, 0 none to 1.
  float noise = 0.0f;
  GlowSource source = GlowSource::Center;

  bool operator==(const Glow&) const = default;

  static constexpr std::string_view json_name = "Glow";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("common", &Glow::common),
        json::required("paint", &Glow::paint),
        json::required("technique", &Glow::technique),
        json::required("spread", &Glow::spread),
        json::required("size", &Glow::size),
        json::required("contour", &Glow::contour),
        json::required("anti_alias", &Glow::anti_alias),
        json::required("range", &Glow::range),
        json::required("jitter", &Glow::jitter),
        json::required("noise", &Glow::noise),
        json::required("source", &Glow::source),
    };
  }
};

}  // namespace marblewick_doc::effects
