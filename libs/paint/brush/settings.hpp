#pragma once
// The brush model: one plain record holding everything a brush is. Every
// holder keeps its own copy; a stroke paints with the copy taken when it
// started, bounded for rendering.

#include "libs/base/json/fields.hpp"
#include "libs/base/json/hook.hpp"
#include "libs/color/blend.hpp"
#include "libs/paint/brush/enums.hpp"
#include "libs/paint/brush/sections.hpp"
#include "libs/paint/mixer.hpp"
#include "zelvo/zelvo-ornament/ornament.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace marblewick_paint::brush {

using Rgba = std::array<float, 4>;

// The exact CMYK values of a paint colour, valid while `rgb` equals the
// brush colour's RGB exactly.
struct ExactCmyk {
  std::array<float, 3> rgb{};
  std::array<float, 4> cmyk{};
  bool operator==(const ExactCmyk&) const = default;
};

struct BrushSettings {
  float size = 20.0f;  // tip diameter, pixels
  float hardness = 1.0f;
  float spacing = 0.1f;  // fraction of the diameter
  bool spacingEnabled = true;
  float opacity = 1.0f;
  float flow = 1.0f;
  bool pressureSize = true;
  bool pressureOpacity = false;
  Rgba color{0.0f, 0.0f, 0.0f, 1.0f};
  Rgba background{1.0f, 1.0f, 1.0f, 1.0f};
  bool erase = false;
  marblewick_color::blend::BlendMode mode = marblewick_color::blend::BlendMode::Normal;
  TipShape tip;
  std::optional<zelvo_ornament::tips::Ornament> ornament;
  float angle = 0.0f;  // degrees
  float roundness = 1.0f;
  bool flipX = false;
  bool flipY = false;
  bool aliased = false;
  bool square = false;
  ShapeDynamics shapeDynamics;
  Scattering scattering;
  Texture texture;
  DualBrush dualBrush;
  ColorDynamics colorDynamics;
  Transfer transfer;
  Pose pose;
  bool noise = false;
  bool wetEdges = false;
  bool buildUp = false;
  float buildUpRate = 20.0f;  // dabs per second
  Smoothing smoothing;
  bool protectTexture = false;
  SectionLocks locks;
  mixer::MixerSettings mixer;
  std::uint64_t seed = 0;

  // Never written; a read brush has them at their defaults.
  float passRotation = 0.0f;  // radians, set per extra symmetry pass
  std::optional<ExactCmyk> exactCmyk;

  bool operator==(const BrushSettings&) const = default;

  // A copy bounded to safe ranges for rendering: the tip sizes, the scatter
  // amounts, and an ornament that fails its checks dropped.
  BrushSettings bounded_for_render() const;

  static constexpr std::string_view json_name = "BrushSettings";
  static constexpr auto fields() {
    namespace json = marblewick_base::json;
    using B = BrushSettings;
    return json::Fields{
        json::with_default("size", &B::size),
        json::with_default("hardness", &B::hardness),
        json::with_default("spacing", &B::spacing),
        json::with_default("spacingEnabled", &B::spacingEnabled),
        json::with_default("opacity", &B::opacity),
        json::with_default("flow", &B::flow),
        json::with_default("pressureSize", &B::pressureSize),
        json::with_default("pressureOpacity", &B::pressureOpacity),
        json::with_default("color", &B::color),
        json::with_default("background", &B::background),
        json::with_default("erase", &B::erase),
        json::with_default("mode", &B::mode),
        json::with_default("tip", &B::tip),
        json::optional("ornament", &B::ornament)
            .skip_when([](const std::optional<zelvo_ornament::tips::Ornament>& o) { return !o; }),
        json::with_default("angle", &B::angle),
        json::with_default("roundness", &B::roundness),
        json::with_default("flipX", &B::flipX),
        json::with_default("flipY", &B::flipY),
        json::with_default("aliased", &B::aliased),
        json::with_default("square", &B::square).skip_when([](bool square) { return !square; }),
        json::with_default("shapeDynamics", &B::shapeDynamics),
        json::with_default("scattering", &B::scattering),
        json::with_default("texture", &B::texture),
        json::with_default("dualBrush", &B::dualBrush),
        json::with_default("colorDynamics", &B::colorDynamics),
        json::with_default("transfer", &B::transfer),
        json::with_default("pose", &B::pose),
        json::with_default("noise", &B::noise),
        json::with_default("wetEdges", &B::wetEdges),
        json::with_default("buildUp", &B::buildUp),
        json::with_default("buildUpRate", &B::buildUpRate),
        json::with_default("smoothing", &B::smoothing),
        json::with_default("protectTexture", &B::protectTexture),
        json::with_default("locks", &B::locks),
        json::with_default("mixer", &B::mixer),
        json::with_default("seed", &B::seed),
    };
  }

  // Also takes "pressure_size" and "pressure_opacity" for their fields (one
  // key or its alias, not both). Writes non-finite floats as finite numbers
  // (NaN as 0, infinities as the largest floats), so the text reads back.
  static marblewick_base::json::Status json_read(const nlohmann::json& in, BrushSettings& out,
                                                 marblewick_base::json::ReadMode mode);
  static bool json_visit(marblewick_base::json::Visitor& v, const BrushSettings& brush);
};

}  // namespace marblewick_paint::brush
