#include "libs/paint/zv_ornament.hpp"

#include "zelvo/zelvo-ornament/ornament.hpp"

#include <algorithm>

namespace marblewick_paint::zv_ornament {

tile::GrayTile frame_tile(const zelvo_ornament::tips::Frame& frame) {
  std::vector<std::uint16_t> samples;
  samples.reserve(frame.alpha.size());
  for (const std::uint8_t a : frame.alpha) samples.push_back(static_cast<std::uint16_t>(a * 257));
  return tile::GrayTile(frame.width, frame.height, std::move(samples));
}

std::vector<brush::BrushPreset> presets() {
  std::vector<brush::BrushPreset> out;
  for (auto& ornament : zelvo_ornament::tips::sample_brushes()) {
    brush::BrushSettings b;
    b.tip.value = brush::SampledTip{frame_tile(ornament.frames.front())};
    b.size = 32;
    b.hardness = 1;
    b.spacing = ornament.spacing;
    b.spacingEnabled = true;
    b.pressureSize = false;
    b.pressureOpacity = false;
    std::string name = ornament.name;
    b.ornament = std::move(ornament);
    out.push_back(brush::BrushPreset{.name = std::move(name),
                                     .brush = std::move(b),
                                     .builtin = true,
                                     .group = "Special Effects",
                                     .folder = {},
                                     .captures = {}});
  }
  return out;
}

}  // namespace marblewick_paint::zv_ornament
