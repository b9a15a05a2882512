#pragma once
// Hue/Saturation: a master shift of hue, saturation and lightness, six hue
// ranges with soft edges (as tables over the hue circle), and colorize.

#include <array>

#include "libs/compose/adjust/tones.hpp"

namespace marblewick_compose::adjust {

using marblewick_doc::adjust::HueRange;
using marblewick_doc::adjust::HueSaturation;

// Shifts over the hue circle, entry i for the hue i / 4095 * 360 degrees:
// hue in degrees, saturation and lightness as fractions (percent / 100).
struct HueRangeTables {
  ToneTable hue;
  ToneTable saturation;
  ToneTable lightness;
};

// Whether a range moves anything (a NaN shift counts as moving).
bool hue_range_active(const HueRange& range);

// The summed, edge-weighted shifts of the ranges that move anything.
HueRangeTables hue_range_tables(const std::array<HueRange, 6>& ranges);

// The RGB of an HSL colour given by its hue (turns) and its two levels.
std::array<float, 3> hue_rgb(float h, float m1, float m2);

// The chroma factor of 32-bit documents for a saturation s in -1..1: steps
// of 1/256 below 0, up to 32767/256 at +1.
float hdr_saturation_factor(float s);

// The master shift of one colour: `hue` in degrees, `sat` and `light` in
// -1..1. Not clamped in 32-bit documents.
std::array<float, 3> hue_saturation_in(const std::array<float, 3>& rgb, bool colorize, Depth depth,
                                       float hue, float sat, float light);

// A Hue/Saturation adjustment prepared for per-pixel use: the range tables
// are built once, and only when colorize is off and some range moves.
class HueSaturationOp {
 public:
  HueSaturationOp(const HueSaturation& adjustment, Depth depth);

  std::array<float, 3> operator()(const std::array<float, 3>& rgb) const;

 private:
  float hue_;
  float saturation_;
  float lightness_;
  bool colorize_;
  Depth depth_;
  bool has_ranges_ = false;
  HueRangeTables ranges_;
};

}  // namespace marblewick_compose::adjust
