#include "libs/paint/presets.hpp"

#include "libs/paint/procedural/tips.hpp"
#include "libs/paint/zv_ornament.hpp"

#include <functional>

namespace marblewick_paint::presets {

namespace {

using brush::BrushSettings;
using brush::Control;
using brush::Dynamic;
using brush::MaskMode;
using brush::PatternStyle;

// Every built-in brush starts from the default brush with wider spacing and
// no pressure-driven size.
BrushSettings base_brush() {
  BrushSettings b;
  b.spacing = 0.25f;
  b.pressureSize = false;
  return b;
}


struct Row {
  const char* name;
  const char* group;
  float size;
  float hardness;
  float spacing;
  std::function<void(BrushSettings&)> changes;
};

brush::TipShape sampled(tile::GrayTile tile) { return brush::TipShape{brush::SampledTip{std::move(tile)}}; }

void texture(BrushSettings& b, PatternStyle style, std::uint32_t size, std::uint32_t seed) {
  b.texture.enabled = true;
  b.texture.pattern.value = brush::ProceduralPattern{style, size, seed};
}

Dynamic& with(Dynamic& d, Control control) {
  d.control = control;
  return d;
}

std::vector<Row> rows() {
  constexpr const char* general = "General";
  constexpr const char* dry = "Dry Media";
  constexpr const char* wet = "Wet Media";
  constexpr const char* effects = "Special Effects";
  auto shape = [](BrushSettings& b) -> brush::ShapeDynamics& {
    b.shapeDynamics.enabled = true;
    return b.shapeDynamics;
  };
  auto transfer = [](BrushSettings& b) -> brush::Transfer& {
    b.transfer.enabled = true;
    return b.transfer;
  };
  auto scatter = [](BrushSettings& b) -> brush::Scattering& {
    b.scattering.enabled = true;
    return b.scattering;
  };
  auto colors = [](BrushSettings& b) -> brush::ColorDynamics& {
    b.colorDynamics.enabled = true;
    return b.colorDynamics;
  };
  auto none = [](BrushSettings&) {};
  return {
      {"Hard Round", general, 30, 1, 0.05f, none},
      {"Soft Round", general, 45, 0, 0.25f, none},
      {"Hard Round Fine", general, 5, 1, 0.05f, none},
      {"Soft Round Large", general, 300, 0, 0.15f, none},
      {"Hard Round Pressure Size", general, 30, 1, 0.05f,
       [=](BrushSettings& b) { with(shape(b).size, Control::PenPressure); }},
      {"Soft Round Pressure Size", general, 45, 0, 0.25f,
       [=](BrushSettings& b) { with(shape(b).size, Control::PenPressure); }},
      {"Hard Round Pressure Opacity", general, 30, 1, 0.05f,
       [=](BrushSettings& b) { with(transfer(b).opacity, Control::PenPressure); }},
      {"Soft Round Pressure Opacity", general, 45, 0, 0.25f,
       [=](BrushSettings& b) { with(transfer(b).opacity, Control::PenPressure); }},
      {"Hard Round Pressure Opacity and Flow", general, 30, 0.9f, 0.05f,
       [=](BrushSettings& b) {
         with(transfer(b).opacity, Control::PenPressure);
         with(b.transfer.flow, Control::PenPressure).minimum = 0.2f;
       }},
      {"Airbrush Soft", general, 80, 0, 0.1f,
       [](BrushSettings& b) {
         b.flow = 0.1f;
         b.buildUp = true;
         b.buildUpRate = 25;
       }},
      {"Airbrush Pressure Flow", general, 120, 0, 0.1f,
       [=](BrushSettings& b) {
         b.flow = 0.15f;
         b.buildUp = true;
         b.buildUpRate = 30;
         with(transfer(b).flow, Control::PenPressure);
       }},
      {"Calligraphy Flat", general, 28, 1, 0.05f,
       [](BrushSettings& b) {
         b.angle = 45;
         b.roundness = 0.2f;
       }},

      {"Hard Pencil", dry, 3, 1, 0.1f, [](BrushSettings& b) { b.aliased = true; }},
      {"Soft Pencil", dry, 6, 0.6f, 0.08f,
       [=](BrushSettings& b) {
         texture(b, PatternStyle::Paper, 128, 21);
         b.texture.scale = 0.5f;
         b.texture.depth = 0.8f;
         with(shape(b).size, Control::PenPressure).minimum = 0.4f;
         with(transfer(b).opacity, Control::PenPressure).minimum = 0.15f;
       }},
      {"Chalk", dry, 40, 1, 0.2f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::chalk_tip(64, 7));
         texture(b, PatternStyle::Paper, 128, 3);
         b.texture.depth = 0.6f;
         shape(b).size.jitter = 0.15f;
         b.shapeDynamics.angle.jitter = 1;
       }},
      {"Charcoal", dry, 45, 1, 0.12f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::charcoal_tip(64, 4));
         texture(b, PatternStyle::Paper, 128, 5);
         b.texture.depth = 0.7f;
         b.texture.invert = true;
         b.texture.mode = MaskMode::Subtract;
         with(shape(b).size, Control::PenPressure).minimum = 0.5f;
         with(b.shapeDynamics.angle, Control::Direction);
         with(transfer(b).opacity, Control::PenPressure).minimum = 0.3f;
       }},
      {"Pastel", dry, 50, 1, 0.15f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::chalk_tip(64, 31));
         texture(b, PatternStyle::Canvas, 64, 2);
         b.texture.depth = 0.55f;
         b.texture.invert = true;
         b.texture.mode = MaskMode::Subtract;
         scatter(b).scatter.jitter = 0.25f;
         shape(b).angle.jitter = 1;
         b.shapeDynamics.roundness.jitter = 0.3f;
         b.shapeDynamics.roundness.minimum = 0.5f;
       }},
      {"Wax Crayon", dry, 22, 0.85f, 0.08f,
       [=](BrushSettings& b) {
         b.roundness = 0.7f;
         texture(b, PatternStyle::Paper, 128, 17);
         b.texture.depth = 0.9f;
         b.texture.eachTip = true;
         b.texture.mode = MaskMode::HardMix;
         b.texture.depthJitter.jitter = 0.3f;
         with(shape(b).angle, Control::Direction);
       }},
      {"Dry Bristle", dry, 50, 1, 0.04f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::bristle_tip(64, 5));
         with(shape(b).angle, Control::Direction);
         auto& flow = with(transfer(b).flow, Control::Fade);
         flow.fadeSteps = 400;
         flow.minimum = 0.1f;
       }},
      {"Rake", dry, 60, 1, 0.03f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::rake_tip(64, 3, 7));
         with(shape(b).angle, Control::Direction);
         with(transfer(b).opacity, Control::PenPressure).minimum = 0.25f;
       }},

      {"Watercolor Wet Edges", wet, 60, 0.3f, 0.25f,
       [](BrushSettings& b) {
         b.wetEdges = true;
         texture(b, PatternStyle::Paper, 256, 9);
         b.texture.scale = 1.5f;
         b.texture.depth = 0.35f;
       }},
      {"Watercolor Wash", wet, 140, 0, 0.12f,
       [=](BrushSettings& b) {
         b.flow = 0.35f;
         b.wetEdges = true;
         texture(b, PatternStyle::Paper, 256, 13);
         b.texture.scale = 2;
         b.texture.depth = 0.25f;
         with(shape(b).size, Control::PenPressure).minimum = 0.35f;
         with(transfer(b).flow, Control::PenPressure).jitter = 0.2f;
       }},
      {"Ink Pen", wet, 8, 1, 0.05f,
       [=](BrushSettings& b) {
         b.smoothing.amount = 0.35f;
         with(shape(b).size, Control::PenPressure).minimum = 0.15f;
       }},
      {"Oil Bristle", wet, 70, 1, 0.03f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::bristle_tip(64, 41));
         texture(b, PatternStyle::Canvas, 64, 4);
         b.texture.depth = 0.3f;
         colors(b).perTip = false;
         b.colorDynamics.fgBg.jitter = 0.15f;
         b.colorDynamics.brightnessJitter = 0.05f;
         with(shape(b).size, Control::PenPressure).minimum = 0.6f;
         with(b.shapeDynamics.angle, Control::Direction);
       }},
      {"Gouache Flat", wet, 40, 0.9f, 0.05f,
       [=](BrushSettings& b) {
         b.roundness = 0.35f;
         with(shape(b).angle, Control::Direction);
         auto& flow = with(transfer(b).flow, Control::Fade);
         flow.fadeSteps = 600;
         flow.minimum = 0.35f;
       }},
      {"Ink Wash Sponge", wet, 70, 1, 0.3f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::sponge_tip(96, 8));
         b.flow = 0.6f;
         b.wetEdges = true;
         shape(b).size.jitter = 0.2f;
         b.shapeDynamics.angle.jitter = 1;
       }},

      {"Spatter", effects, 60, 1, 0.6f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::spatter_tip(64, 11, 14));
         scatter(b).scatter.jitter = 1.5f;
         b.scattering.bothAxes = true;
         b.scattering.count = 2;
         b.scattering.countJitter.jitter = 0.5f;
         shape(b).size.jitter = 0.6f;
         b.shapeDynamics.size.minimum = 0.2f;
         b.shapeDynamics.angle.jitter = 1;
         b.shapeDynamics.flipXJitter = true;
         b.shapeDynamics.flipYJitter = true;
       }},
      {"Stipple", effects, 40, 1, 0.5f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::spatter_tip(64, 77, 40));
         scatter(b).scatter.jitter = 0.6f;
         b.scattering.bothAxes = true;
         shape(b).angle.jitter = 1;
         b.shapeDynamics.flipXJitter = true;
         with(transfer(b).opacity, Control::PenPressure);
       }},
      {"Confetti", effects, 24, 1, 1.2f,
       [=](BrushSettings& b) {
         b.roundness = 0.5f;
         colors(b).hueJitter = 1;
         b.colorDynamics.saturationJitter = 0.2f;
         b.colorDynamics.purity = 0.5f;
         scatter(b).scatter.jitter = 3;
         b.scattering.bothAxes = true;
         b.scattering.count = 3;
         shape(b).size.jitter = 0.5f;
         b.shapeDynamics.angle.jitter = 1;
       }},
      {"Foliage", effects, 50, 1, 0.35f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::leaf_tip(64));
         colors(b).fgBg.jitter = 0.6f;
         b.colorDynamics.hueJitter = 0.04f;
         b.colorDynamics.brightnessJitter = 0.12f;
         scatter(b).scatter.jitter = 1.2f;
         b.scattering.bothAxes = true;
         b.scattering.count = 2;
         b.scattering.countJitter.jitter = 0.5f;
         auto& s = shape(b);
         s.size.jitter = 0.5f;
         s.size.minimum = 0.3f;
         s.angle.jitter = 1;
         s.roundness.jitter = 0.4f;
         s.roundness.minimum = 0.4f;
         s.flipYJitter = true;
       }},
      {"Grass", effects, 70, 1, 0.25f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::grass_tip(96, 6, 11));
         colors(b).fgBg.jitter = 0.7f;
         b.colorDynamics.hueJitter = 0.03f;
         scatter(b).scatter.jitter = 0.3f;
         auto& s = shape(b);
         with(s.size, Control::PenPressure).jitter = 0.4f;
         s.size.minimum = 0.4f;
         s.angle.jitter = 0.06f;
         s.flipXJitter = true;
       }},
      {"Sparkle", effects, 40, 1, 1.5f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::star_tip(64));
         scatter(b).scatter.jitter = 2.5f;
         b.scattering.bothAxes = true;
         shape(b).size.jitter = 0.8f;
         b.shapeDynamics.size.minimum = 0.15f;
         transfer(b).opacity.jitter = 0.5f;
       }},
      {"Sponge Texture", effects, 60, 1, 0.45f,
       [=](BrushSettings& b) {
         b.tip = sampled(procedural::sponge_tip(64, 19));
         shape(b).angle.jitter = 1;
         transfer(b).opacity.jitter = 0.3f;
       }},
      {"Canvas Texture", effects, 50, 0.8f, 0.25f,
       [](BrushSettings& b) {
         texture(b, PatternStyle::Canvas, 64, 1);
         b.texture.depth = 0.7f;
         b.texture.invert = true;
         b.texture.mode = MaskMode::Subtract;
       }},
      {"Halftone Dots", effects, 80, 0.5f, 0.25f,
       [](BrushSettings& b) {
         texture(b, PatternStyle::Dots, 64, 1);
         b.texture.mode = MaskMode::HardMix;
       }},
      {"Dual Grain", effects, 50, 0.6f, 0.25f,
       [](BrushSettings& b) {
         b.noise = true;
         auto& d = b.dualBrush;
         d.enabled = true;
         d.tip = sampled(procedural::spatter_tip(48, 23, 20));
         d.size = 30;
         d.spacing = 0.3f;
         d.scatter = 1;
         d.count = 2;
         d.bothAxes = true;
         d.flip = true;
       }},
  };
}

}  // namespace

std::vector<brush::BrushPreset> builtin() {
  std::vector<brush::BrushPreset> out;
  for (const Row& row : rows()) {
    BrushSettings b = base_brush();
    b.size = row.size;
    b.hardness = row.hardness;
    b.spacing = row.spacing;
    row.changes(b);
    out.push_back(brush::BrushPreset{.name = row.name, .brush = std::move(b), .builtin = true, .group = row.group});
  }
  for (auto& preset : zv_ornament::presets()) out.push_back(std::move(preset));
  return out;
}

}  // namespace marblewick_paint::presets
