#include "libs/paint/brush/preset.hpp"

#include "libs/base/json/define.hpp"

#include <algorithm>

namespace marblewick_paint::brush {

BrushSettings with_protected_texture(BrushSettings preset, const BrushSettings& current) {
  if (current.protectTexture && current.texture.enabled && preset.texture.enabled) {
    preset.texture.pattern = current.texture.pattern;
    preset.texture.scale = current.texture.scale;
    preset.protectTexture = true;
  }
  return preset;
}

BrushSettings picked_over(BrushSettings preset, const BrushSettings& current) {
  BrushSettings out = with_protected_texture(std::move(preset), current);
  out.smoothing = current.smoothing;
  const SectionLocks& lock = current.locks;
  if (lock.shapeDynamics) out.shapeDynamics = current.shapeDynamics;
  if (lock.scattering) out.scattering = current.scattering;
  if (lock.texture) out.texture = current.texture;
  if (lock.dualBrush) out.dualBrush = current.dualBrush;
  if (lock.colorDynamics) out.colorDynamics = current.colorDynamics;
  if (lock.transfer) out.transfer = current.transfer;
  if (lock.pose) out.pose = current.pose;
  if (lock.noise) out.noise = current.noise;
  if (lock.wetEdges) out.wetEdges = current.wetEdges;
  if (lock.buildUp) {
    out.buildUp = current.buildUp;
    out.buildUpRate = current.buildUpRate;
  }
  if (lock.protectTexture) out.protectTexture = current.protectTexture;
  out.locks = current.locks;
  return out;
}

}  // namespace marblewick_paint::brush

namespace marblewick_paint::presets {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const brush::BrushPreset* find(const std::vector<brush::BrushPreset>& presets, std::string_view name) {
  for (const auto& preset : presets) {
    if (std::equal(preset.name.begin(), preset.name.end(), name.begin(), name.end(),
                   [](char a, char b) { return ascii_lower(a) == ascii_lower(b); })) {
      return &preset;
    }
  }
  return nullptr;
}

}  // namespace marblewick_paint::presets

MW_JSON_ENTRY_POINTS(marblewick_paint::brush::PresetCaptures);
MW_JSON_ENTRY_POINTS(marblewick_paint::brush::BrushPreset);
MW_JSON_ENTRY_POINTS(std::vector<marblewick_paint::brush::BrushPreset>);
