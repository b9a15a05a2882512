#include "libs/doc/effects/color_in_mode.hpp"

#include "libs/base/panic.hpp"

namespace marblewick_doc::effects {

using marblewick_color::Color;
using marblewick_color::ColorMode;

namespace {

bool rgb_like(ColorMode mode) {
  return mode == ColorMode::Indexed || mode == ColorMode::Rgb || mode == ColorMode::Multichannel;
}

}  // namespace

Color color_in_mode(const Color& color, ColorMode target) {
  if (color.mode == target) return color;
  if (rgb_like(color.mode) && rgb_like(target)) return color;
  // Every other pair goes through RGB (CMYK by the active CMYK space, Lab by
  // its fixed formulas, grey as 0.299 R + 0.587 G + 0.114 B). Mode
  // conversions arrive with the colour library's colour conversions; until
  // then a caller asking for one stops here instead of receiving colours
  // still in their old mode.
  MW_PANIC(
      "effects::color_in_mode: conversion between these colour modes needs the colour "
      "library's conversions, which are not built yet");
}

}  // namespace marblewick_doc::effects
