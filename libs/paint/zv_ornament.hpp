#pragma once
// What the brush engine needs around ornament tips: the sample ornaments as
// built-in brush presets.

#include "libs/paint/brush/preset.hpp"
#include "libs/paint/tile.hpp"

#include <vector>

namespace marblewick_paint::zv_ornament {

// A frame's alpha scaled to 16-bit samples (alpha × 257).
tile::GrayTile frame_tile(const zelvo_ornament::tips::Frame& frame);

// One preset per sample ornament, in their order: the first frame as the
// sampled tip, the ornament itself, group "Special Effects", built in.
std::vector<brush::BrushPreset> presets();

}  // namespace marblewick_paint::zv_ornament
