#pragma once
// Selective Color: ink changes weighted by nine colour families (reds,
// yellows, greens, cyans, blues, magentas, whites, neutrals, blacks),
// relative to the ink present or absolute.

#include <array>

namespace marblewick_compose::adjust {

// The nine families' weights of a colour (R, G, B in 0..1), in family order.
std::array<float, 9> selective_color_weights(const std::array<float, 3>& rgb);

// The colour after the changes: `families` holds cyan, magenta, yellow and
// black percentages per family. Results are clamped to 0..1.
std::array<float, 3> selective_color(const std::array<float, 3>& rgb, bool relative,
                                     const std::array<std::array<float, 4>, 9>& families);

}  // namespace marblewick_compose::adjust
