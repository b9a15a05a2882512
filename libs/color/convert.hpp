#pragma once
// Colour conversions: fixed formulas between CIE Lab (D50) and sRGB, and
// CMYK to and from sRGB through colour-management transforms.
//
// CMYK goes through the first of: the calling thread's active CMYK space
// (the document's own profile, see cmyk_space.hpp), the built-in transforms
// between the synthetic coated CMYK profile and sRGB, and, only when a
// built-in transform cannot be built, the plain ink formulas below.
//
// Every function here takes and returns 32-bit floats by value, refuses no
// input, allocates nothing and takes no lock: they run once per pixel. The
// built-in transforms are built on the first CMYK conversion that needs one
// (other threads asking at the same moment wait for that one build).

#include <array>

#include "libs/color/cmyk_space.hpp"

namespace marblewick_color::convert {

// [L 0..100, a, b signed] to gamma-encoded sRGB. Every channel of the result
// lies in 0..1 (a NaN stays NaN).
std::array<float, 3> lab_to_srgb(std::array<float, 3> lab);

// Gamma-encoded sRGB to [L, a, b], D50. The input is not clamped.
std::array<float, 3> srgb_to_lab(std::array<float, 3> rgb);

// [cyan, magenta, yellow, black] to sRGB. Inputs go to the transforms
// unclamped (their lookup tables clamp to 0..1).
std::array<float, 3> cmyk_to_rgb(std::array<float, 4> cmyk);

// sRGB to [cyan, magenta, yellow, black]. Inputs are clamped to 0..1 for the
// transforms; the ink formula takes them as they are.
std::array<float, 4> rgb_to_cmyk(std::array<float, 3> rgb);

// The plain ink formulas, used only when no transform can be built. Out of
// range values pass through.
namespace ink {

// R = (1 - C)(1 - K), G = (1 - M)(1 - K), B = (1 - Y)(1 - K).
std::array<float, 3> cmyk_to_rgb(std::array<float, 4> cmyk);

// K = 1 - max(R, G, B) (a NaN operand is skipped); K >= 0.999999 gives pure
// black (0, 0, 0, 1); else C = (1 - R - K) / (1 - K) and likewise M, Y.
std::array<float, 4> rgb_to_cmyk(std::array<float, 3> rgb);

}  // namespace ink

}  // namespace marblewick_color::convert
