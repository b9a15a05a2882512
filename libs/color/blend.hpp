#pragma once
// Blend modes: how a source colour combines with the backdrop beneath it.
//
// The formulas work on gamma-encoded RGB floats, b the backdrop and s the
// source, nominally 0..1 and above 1 in 32-bit float documents. Opacity,
// masks, alpha compositing, Dissolve's pattern and Pass Through's group
// behaviour belong to the compositors that call these functions.
//
// Every function here is pure, allocates nothing and takes no lock: they are
// called once per channel or per pixel from any number of threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace marblewick_color::blend {

// The index is how a mode is stored in memory and in the formula tables;
// the order is fixed.
enum class BlendMode : std::uint8_t {
  PassThrough,
  Normal,
  Dissolve,
  Darken,
  Multiply,
  ColorBurn,
  LinearBurn,
  DarkerColor,
  Lighten,
  Screen,
  ColorDodge,
  LinearDodge,
  LighterColor,
  Overlay,
  SoftLight,
  HardLight,
  VividLight,
  LinearLight,
  PinLight,
  HardMix,
  Difference,
  Exclusion,
  Subtract,
  Divide,
  Hue,
  Saturation,
  Color,
  Luminosity,
  Reflect,
  Glow,
  Negation,
  Xor,
  PaintNetColorBurn,
  PaintNetColorDodge,
};

inline constexpr std::size_t blend_mode_count = 34;
static_assert(static_cast<std::size_t>(BlendMode::PaintNetColorDodge) + 1 == blend_mode_count);

// Stored names (the JSON form), in index order; read case-sensitively.
inline constexpr std::array<std::string_view, blend_mode_count> blend_mode_names = {
    "PassThrough",
    "Normal",
    "Dissolve",
    "Darken",
    "Multiply",
    "ColorBurn",
    "LinearBurn",
    "DarkerColor",
    "Lighten",
    "Screen",
    "ColorDodge",
    "LinearDodge",
    "LighterColor",
    "Overlay",
    "SoftLight",
    "HardLight",
    "VividLight",
    "LinearLight",
    "PinLight",
    "HardMix",
    "Difference",
    "Exclusion",
    "Subtract",
    "Divide",
    "Hue",
    "Saturation",
    "Color",
    "Luminosity",
    "Reflect",
    "Glow",
    "Negation",
    "Xor",
    "PaintNetColorBurn",
    "PaintNetColorDodge",
};

// Texts shown to users, in index order (never translated here).
inline constexpr std::array<std::string_view, blend_mode_count> blend_mode_labels = {
    "Pass Through",
    "Normal",
    "Dissolve",
    "Darken",
    "Multiply",
    "Color Burn",
    "Linear Burn",
    "Darker Color",
    "Lighten",
    "Screen",
    "Color Dodge",
    "Linear Dodge (Add)",
    "Lighter Color",
    "Overlay",
    "Soft Light",
    "Hard Light",
    "Vivid Light",
    "Linear Light",
    "Pin Light",
    "Hard Mix",
    "Difference",
    "Exclusion",
    "Subtract",
    "Divide",
    "Hue",
    "Saturation",
    "Color",
    "Luminosity",
    "Reflect",
    "Glow",
    "Negation",
    "XOR",
    "Color Burn (PDN)",
    "Color Dodge (PDN)",
};

// The names table as the JSON record layer looks it up (by argument-dependent
// lookup on the enumeration).
constexpr std::array<std::string_view, blend_mode_count> json_names(BlendMode) {
  return blend_mode_names;
}

constexpr std::string_view to_name(BlendMode mode) {
  return blend_mode_names[static_cast<std::size_t>(mode)];
}

constexpr std::string_view label(BlendMode mode) {
  return blend_mode_labels[static_cast<std::size_t>(mode)];
}

// The mode whose stored name is exactly `name`, or none.
constexpr std::optional<BlendMode> from_name(std::string_view name) {
  for (std::size_t i = 0; i < blend_mode_count; ++i) {
    if (blend_mode_names[i] == name) return static_cast<BlendMode>(i);
  }
  return std::nullopt;
}

// Which function computes a mode: the source returned as is (Pass Through,
// Normal, Dissolve), `channel` one channel at a time, or `blend_rgb_within`
// on the whole colour (the modes that compare or mix luminosity, hue and
// saturation).
enum class FormulaKind : std::uint8_t { SourceReturned, PerChannel, WholeColour };

constexpr FormulaKind formula_kind(BlendMode mode) {
  switch (mode) {
    case BlendMode::PassThrough:
    case BlendMode::Normal:
    case BlendMode::Dissolve:
      return FormulaKind::SourceReturned;
    case BlendMode::DarkerColor:
    case BlendMode::LighterColor:
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity:
      return FormulaKind::WholeColour;
    default:
      return FormulaKind::PerChannel;
  }
}

// Ceilings of LinearDodge and Divide, and the `white` of the luminosity
// clip: 1 for 8-bit and 16-bit work, the largest finite float for 32-bit
// float work.
inline constexpr float integer_ceiling = 1.0f;
inline constexpr float float_ceiling = std::numeric_limits<float>::max();

// Red, green, blue.
using Rgb = std::array<float, 3>;

// The per-channel formula of `mode` for one channel. `ceiling` bounds the
// results of LinearDodge and Divide only. Source-returned and whole-colour
// modes give `s`.
float channel(BlendMode mode, float b, float s, float ceiling);

// The blended colour. Whole-colour modes clip luminosity towards 0..white;
// every other mode goes channel by channel with a ceiling of 1, whatever
// `white` is (32-bit float work calls `channel` itself for those).
Rgb blend_rgb_within(BlendMode mode, const Rgb& backdrop, const Rgb& source, float white);

// `colour` moved to luminosity `lum`, then pulled towards L (its new
// luminosity) until its channels lie within 0..white where that is possible.
Rgb set_lum_within(const Rgb& colour, float lum, float white);

// Lum(C) = 0.3 R + 0.59 G + 0.11 B, in single precision.
float lum(const Rgb& colour);

// Sat(C) = max(R, G, B) - min(R, G, B).
float sat(const Rgb& colour);

// `colour` with saturation `saturation`: its smallest channel at 0, its
// largest at `saturation`, the middle one scaled between; a colour with all
// channels equal becomes black.
Rgb set_sat(const Rgb& colour, float saturation);

}  // namespace marblewick_color::blend
