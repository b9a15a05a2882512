#pragma once
// Brightness/Contrast curves and the threshold test.
//
// The current form bends tones along curves that never clip (a negative
// brightness is the inverse of the same positive one); the legacy form
// shifts and stretches tones linearly about a mid-grey pivot. Tables follow
// tones.hpp: TONE_TABLE_SIZE entries read with `lookup`.

#include <array>
#include <cstdint>

#include "libs/compose/adjust/tones.hpp"

namespace marblewick_compose::adjust {

// Legacy pivots: 32-bit documents pivot on 127/255, 8- and 16-bit ones (and
// stored Lab lightness) on 128/255.
inline constexpr float LEGACY_PIVOT_FLOAT = 127.0f / 255.0f;
inline constexpr float LEGACY_PIVOT_INTEGER = 128.0f / 255.0f;

// The legacy mapping's parameters, made once per adjustment: contrast
// clamped to -100..99 (99, so the gain stays finite). Raised contrast adds
// the brightness before the stretch, lowered contrast after the squeeze.
struct LegacyBrightnessContrast {
  float pre = 0.0f;
  float gain = 1.0f;
  float post = 0.0f;

  static LegacyBrightnessContrast of(float brightness, float contrast);

  // ((v + pre) - pivot) * gain + pivot + post, not clamped.
  float map(float v, float pivot) const { return ((v + pre) - pivot) * gain + pivot + post; }
};

// The current brightness curve alone at x: x unchanged (not clamped) for a
// zero or non-finite brightness; otherwise x clamped to 0..1 and mapped (a
// negative brightness by 32 bisection steps on the positive curve).
float modern_brightness(float x, float brightness);

// The table of the current form: the brightness curve (inverted from 16384
// samples for a negative brightness), then the contrast curve through
// (0, 0), (0.5, 0.5), (1, 1) with slope 1 + c/128 at mid-grey; clamped.
ToneTable modern_lut(float brightness, float contrast);

// The table for ink values, looked up at 1 - ink (the ink becomes 1 - the
// result): legacy about 127/255, clamped, or `modern_lut`.
ToneTable ink_brightness_contrast_lut(bool legacy, float brightness, float contrast);

// The threshold level on the 8-bit scale: level * 255 rounded half away
// from zero (NaN 0).
std::int64_t threshold_t(float level);

// Whether a pixel turns white under a Threshold of `level`: on the 8-bit
// scale for U8 and none, the 32768 scale for U16, unclamped for F32.
bool threshold_white(const std::array<float, 3>& rgb, Depth depth, float level);

}  // namespace marblewick_compose::adjust
