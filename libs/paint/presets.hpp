#pragma once
// The brush presets the program supplies: 36 in four groups, then the
// ornament presets. Rebuilt on every call; equal on every call.

#include "libs/paint/brush/preset.hpp"

#include <vector>

namespace marblewick_paint::presets {

std::vector<brush::BrushPreset> builtin();

}  // namespace marblewick_paint::presets
