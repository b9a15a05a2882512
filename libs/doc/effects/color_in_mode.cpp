#include "libs/doc/effects/color_in_mode.hpp"

namespace marblewick_doc::effects {

// CMYK targets and sources go through the calling thread's active CMYK space
// (the document's profile when the caller set one), else the built-in one.
marblewick_color::Color color_in_mode(const marblewick_color::Color& color,
                                      marblewick_color::ColorMode target) {
  return color.in_mode(target);
}

}  // namespace marblewick_doc::effects
