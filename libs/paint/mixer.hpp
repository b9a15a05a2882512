#pragma once
// The mixer brush's settings (a brush section) and its reservoir between
// strokes.

#include "libs/base/json/fields.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace marblewick_paint::mixer {

// Red, green, blue, alpha, each 0..1.
using Rgba = std::array<float, 4>;

struct MixerSettings {
  float wet = 0.5f;
  float load = 0.5f;
  float mix = 0.5f;
  float flow = 1.0f;
  bool sampleAllLayers = false;
  bool loadAfterStroke = true;
  bool cleanAfterStroke = true;

  bool operator==(const MixerSettings&) const = default;

  static constexpr std::string_view json_name = "MixerSettings";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = MixerSettings;
    return json::Fields{json::with_default("wet", &S::wet),
                        json::with_default("load", &S::load),
                        json::with_default("mix", &S::mix),
                        json::with_default("flow", &S::flow),
                        json::with_default("sampleAllLayers", &S::sampleAllLayers),
                        json::with_default("loadAfterStroke", &S::loadAfterStroke),
                        json::with_default("cleanAfterStroke", &S::cleanAfterStroke)};
  }
};

// What the load and clean commands return: absent colours are written as
// null, and all four keys always.
struct MixerState {
  std::optional<Rgba> reservoir;  // none when the brush is clean
  float amount = 0.0f;            // 0..1, clamped where used
  std::optional<Rgba> pickup;     // taken up from the canvas; none after cleaning
  std::optional<Rgba> color;      // the paint colour recorded with the state

  bool operator==(const MixerState&) const = default;

  static constexpr std::string_view json_name = "MixerState";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using S = MixerState;
    return json::Fields{json::optional("reservoir", &S::reservoir),
                        json::with_default("amount", &S::amount),
                        json::optional("pickup", &S::pickup),
                        json::optional("color", &S::color)};
  }
};

}  // namespace marblewick_paint::mixer
