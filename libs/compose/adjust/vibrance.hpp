#pragma once
// Vibrance: saturation raised more for dull colours than for vivid ones, with
// skin tones protected, worked in linear light.

#include <array>
#include <optional>

namespace marblewick_compose::adjust {

// The transfer curves of the light-based kinds: with a tone gamma g,
// max(c, 0)^g and back c^(1/g); without one, the sRGB curves.
float linearise(float c, std::optional<float> tone_gamma);
float encode(float c, std::optional<float> tone_gamma);

// Vibrance v on linear RGB (v as a fraction, -1..1).
std::array<float, 3> vibrance_lin(const std::array<float, 3>& rgb, float v);

// One gamma-encoded colour: linearised, vibrance v, saturation s (fractions),
// each channel clamped to 0..cap (1, or +inf in 32-bit documents), encoded.
std::array<float, 3> vibrance_px(const std::array<float, 3>& rgb, std::optional<float> tone_gamma,
                                 float v, float s, float cap);

}  // namespace marblewick_compose::adjust
