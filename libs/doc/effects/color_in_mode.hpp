#pragma once
// Re-expressing one colour in another colour mode, as the effect records
// need it (Effect in_mode). The general conversions (through RGB, the active
// CMYK space, Lab and grey) belong to the colour library; this is the one
// place the effects module reaches them.

#include "libs/color/color.hpp"

namespace marblewick_doc::effects {

// `color` in `target`, alpha unchanged. A colour already in `target`, or
// one whose mode and `target` are both among Indexed, Rgb and Multichannel,
// comes back unchanged.
marblewick_color::Color color_in_mode(const marblewick_color::Color& color,
                                      marblewick_color::ColorMode target);

}  // namespace marblewick_doc::effects
