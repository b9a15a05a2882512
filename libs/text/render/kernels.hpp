#pragma once
// The per-pixel kernels both text renderers share: coverage shaped by the
// layer's anti-aliasing, source-over compositing of one text colour onto
// premultiplied float pixels, and the final unpremultiply.

#include "libs/color/color.hpp"
#include "libs/doc/text/shape.hpp"

#include <cstddef>
#include <span>

namespace marblewick_text::render {

// Non-finite coverage gives 0; otherwise clamped to 0..1 and shaped: None
// is 1 only above 0.5; Sharp, Windows and WindowsLcd power 2.2; Crisp 1.35;
// Strong 0.55; Smooth unchanged.
float shape_antialias_coverage(marblewick_doc::text::AntiAlias mode, float coverage);

// One row: pixel i (nc + 1 floats from pixels[i × (nc + 1)]) takes the
// colour with L = shaped coverage[i] × alpha, where L > 0.
void composite(std::span<float> pixels, std::span<const float> coverage, std::size_t nc,
               marblewick_doc::text::AntiAlias mode, float alpha, std::span<const float> colour);

// One pixel of nc + 1 floats: colour divided by alpha where alpha > 0;
// clamped to 0..1 for 8- and 16-bit targets, kept unclamped when finite
// for float targets (infinities become 1 or 0).
void unpremultiply(std::span<float> pixel, std::size_t nc, marblewick_color::SampleType sample);

}  // namespace marblewick_text::render
