#pragma once
// Gradients as effects use them (the gradient overlay, gradient paints of
// glows and strokes), their eight shapes, and the default effect gradient.
// Gradient fill layers share the shapes and the two stop-list forms.

#include "libs/base/json/fields.hpp"
#include "libs/doc/effects/common.hpp"

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace marblewick_doc::effects {

struct LinearStyle {
  static constexpr std::string_view json_variant = "Linear";
  bool operator==(const LinearStyle&) const = default;
};
struct RadialStyle {
  static constexpr std::string_view json_variant = "Radial";
  bool operator==(const RadialStyle&) const = default;
};
// Around the centre.
struct AngleStyle {
  static constexpr std::string_view json_variant = "Angle";
  bool operator==(const AngleStyle&) const = default;
};
// A linear gradient mirrored about its start.
struct ReflectedStyle {
  static constexpr std::string_view json_variant = "Reflected";
  bool operator==(const ReflectedStyle&) const = default;
};
struct DiamondStyle {
  static constexpr std::string_view json_variant = "Diamond";
  bool operator==(const DiamondStyle&) const = default;
};

// A radial gradient with unequal axes.
struct EllipticalStyle {
  // Axis ratio times 1000: 1000 is circular; 100..10000 in use.
  std::uint16_t aspect = 1000;

  bool operator==(const EllipticalStyle&) const = default;

  static constexpr std::string_view json_variant = "Elliptical";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{json::required("aspect", &EllipticalStyle::aspect)};
  }
};

struct SpiralStyle {
  // Turns times 1000 (2.5 turns is 2500); -10000..10000 in use.
  std::int16_t turns = 1000;

  bool operator==(const SpiralStyle&) const = default;

  static constexpr std::string_view json_variant = "Spiral";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{json::required("turns", &SpiralStyle::turns)};
  }
};

// Random colours laid out like a linear gradient.
struct NoiseStyle {
  std::uint64_t seed = 0;
  // Thousandths: 0..1000 for 0..1.
  std::uint16_t roughness = 0;
  // Colour model of the noise: 0 RGB, 1 HSB, 2 Lab; other values are kept.
  std::uint8_t model = 0;
  bool restrict_colors = false;
  bool transparency = false;

  bool operator==(const NoiseStyle&) const = default;

  static constexpr std::string_view json_variant = "Noise";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("seed", &NoiseStyle::seed),
        json::required("roughness", &NoiseStyle::roughness),
        json::required("model", &NoiseStyle::model),
        json::required("restrict", &NoiseStyle::restrict_colors),
        json::required("transparency", &NoiseStyle::transparency),
    };
  }
};

using GradientStyle = std::variant<LinearStyle, RadialStyle, AngleStyle, ReflectedStyle,
                                   DiamondStyle, EllipticalStyle, SpiralStyle, NoiseStyle>;

// (position, colour): position 0 is the gradient's start, 1 its end.
using ColorStop = std::pair<float, Color>;
// (position, opacity 0 transparent to 1 opaque).
using OpacityStop = std::pair<float, float>;

// Both stop lists keep what they were given: their order, any count, values
// outside 0..1. Nothing here sorts, clamps or validates them.
struct Gradient {
  std::vector<ColorStop> stops;
  // Empty means opaque throughout.
  std::vector<OpacityStop> opacity_stops;
  GradientStyle style;
  // Degrees.
  float angle = 0.0f;
  // Fraction: 1 is 100 %.
  float scale = 0.0f;
  // Paints position t with the colour and opacity at 1 - t.
  bool reverse = false;
  // "Align with layer".
  bool align = false;
  // Centre displacement (x, y) as fractions of the covered area's width and
  // height; (0, 0) centres the gradient.
  std::pair<float, float> offset{0.0f, 0.0f};

  bool operator==(const Gradient&) const = default;

  // What a new gradient overlay starts from: opaque black at 0 to opaque
  // white at 1 (Rgb), no opacity stops, linear at 90 degrees, scale 1,
  // aligned, centred.
  static Gradient default_gradient();

  static constexpr std::string_view json_name = "Gradient";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    return marblewick_base::json::Fields{
        json::required("stops", &Gradient::stops),
        json::required("opacity_stops", &Gradient::opacity_stops),
        json::required("style", &Gradient::style),
        json::required("angle", &Gradient::angle),
        json::required("scale", &Gradient::scale),
        json::required("reverse", &Gradient::reverse),
        json::required("align", &Gradient::align),
        json::required("offset", &Gradient::offset),
    };
  }
};

}  // namespace marblewick_doc::effects
