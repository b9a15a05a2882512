#pragma once
// One effect of a layer style: ten kinds in a fixed order. Seven hold one
// settings record; the three overlays hold their fields directly (and so
// have no array form in JSON). Written as a one-key object whose key is the
// kind's name.

#include "libs/base/json/fields.hpp"
#include "libs/doc/effects/bevel.hpp"
#include "libs/doc/effects/common.hpp"
#include "libs/doc/effects/glow.hpp"
#include "libs/doc/effects/gradient.hpp"
#include "libs/doc/effects/satin.hpp"
#include "libs/doc/effects/shadow.hpp"
#include "libs/doc/effects/stroke.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace marblewick_doc::effects {

struct DropShadowEffect {
  Shadow value;
  bool operator==(const DropShadowEffect&) const = default;
  static constexpr std::string_view json_variant = "DropShadow";
};

struct InnerShadowEffect {
  Shadow value;
  bool operator==(const InnerShadowEffect&) const = default;
  static constexpr std::string_view json_variant = "InnerShadow";
};

struct OuterGlowEffect {
  Glow value;
  bool operator==(const OuterGlowEffect&) const = default;
  static constexpr std::string_view json_variant = "OuterGlow";
};

struct InnerGlowEffect {
  Glow value;
  bool operator==(const InnerGlowEffect&) const = default;
  static constexpr std::string_view json_variant = "InnerGlow";
};

struct StrokeEffect {
  StrokeFx value;
  bool operator==(const StrokeEffect&) const = default;
  static constexpr std::string_view json_variant = "Stroke";
};

// Both fields required.
struct ColorOverlayEffect {
  FxCommon common;
  Color color;

  bool operator==(const ColorOverlayEffect&) const = default;

  static constexpr std::string_view json_variant = "ColorOverlay";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("common", &ColorOverlayEffect::common),
        json::required("color", &ColorOverlayEffect::color),
    };
  }
};

// All three fields required.
struct GradientOverlayEffect {
  FxCommon common;
  Gradient gradient;
  bool dither = false;

  bool operator==(const GradientOverlayEffect&) const = default;

  static constexpr std::string_view json_variant = "GradientOverlay";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("common", &GradientOverlayEffect::common),
        json::required("gradient", &GradientOverlayEffect::gradient),
        json::required("dither", &GradientOverlayEffect::dither),
    };
  }
};

// The pattern is found by `id` first and, when it is empty or names no
// pattern of the document, by `name`.
struct PatternOverlayEffect {
  FxCommon common;
  std::string name;
  // May be empty.
  std::string id;
  // Factor: 1 is 100 %; the commands keep 0.01..10.
  float scale = 1.0f;
  // Degrees of rotation; 0 when absent from JSON.
  float angle = 0.0f;
  // Anchored to the layer (true) or to the document's origin; true when
  // absent from JSON.
  bool link = true;
  // Offset (x, y) of the pattern's origin from its anchor, in pixels;
  // (0, 0) when absent from JSON.
  std::pair<float, float> phase{0.0f, 0.0f};

  bool operator==(const PatternOverlayEffect&) const = default;

  static constexpr std::string_view json_variant = "PatternOverlay";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("common", &PatternOverlayEffect::common),
        json::required("name", &PatternOverlayEffect::name),
        json::required("id", &PatternOverlayEffect::id),
        json::required("scale", &PatternOverlayEffect::scale),
        json::with_default("angle", &PatternOverlayEffect::angle, 0.0f),
        json::with_default("link", &PatternOverlayEffect::link, true),
        json::with_default("phase", &PatternOverlayEffect::phase, std::pair{0.0f, 0.0f}),
    };
  }
};

struct SatinEffect {
  Satin value;
  bool operator==(const SatinEffect&) const = default;
  static constexpr std::string_view json_variant = "Satin";
};

struct BevelEmbossEffect {
  Bevel value;
  bool operator==(const BevelEmbossEffect&) const = default;
  static constexpr std::string_view json_variant = "BevelEmboss";
};

// Kinds in their fixed order; the order is that of the "unknown variant"
// texts. Equal when of the same kind with equal bodies.
using Effect = std::variant<DropShadowEffect, InnerShadowEffect, OuterGlowEffect,
                            InnerGlowEffect, StrokeEffect, ColorOverlayEffect,
                            GradientOverlayEffect, PatternOverlayEffect, SatinEffect,
                            BevelEmbossEffect>;

// Whether the effect is switched on: its common `enabled` flag, or for a
// bevel and emboss the bevel's own `enabled` (the flags of its two tones
// are not consulted).
bool enabled(const Effect& effect);

// The effect with every colour it holds re-expressed in `mode` (shadow,
// satin and overlay colours, paint colours, gradient stop colours in stop
// order, the bevel's highlight then shadow colour); nothing else changes.
// An effect whose colours all have `mode` comes back equal to itself.
Effect in_mode(const Effect& effect, ColorMode mode);

}  // namespace marblewick_doc::effects
