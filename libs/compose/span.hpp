#pragma once
// Span blending: the two row operations every stored or rendered layer ends
// in, and the Dissolve noise.
//
// Both operations read the calling thread's psblend flags once per call and
// may run on many threads at once on disjoint buffers.

#include <cstdint>
#include <span>

#include "libs/color/blend.hpp"
#include "libs/compose/buffer.hpp"

namespace marblewick_compose {

// The Dissolve noise of document pixel (x, y): a pure hash of the position,
// (h & 0xFFFF) / 65536, in 0..65535/65536. A Dissolve pixel shows fully where
// the noise is below its effective alpha, so every tile layout and every
// render agree. (0, 0) gives 21241/65536.
float dissolve_noise(std::int32_t x, std::int32_t y);

// Blends src[i] onto dst[i] for i below the shorter length, under `mode`, at
// `strength` (multiplied into the source alpha) and blend gamma `gamma` (1
// for ordinary sRGB blending; type layers pass the text gamma). Pixel i stands
// at document position (x + i, y), which only Dissolve reads.
void blend_span_g(std::span<Pixel> dst, std::span<const Pixel> src, std::int32_t x,
                  std::int32_t y, float strength, float gamma,
                  marblewick_color::blend::BlendMode mode);

// Blends `src`, laid out over dst.rect, onto `dst` row by row with a layer's
// opacity and fill opacity: the fill-special modes below full fill go through
// psblend::composite_fill, everything else through blend_span_g at opacity ×
// fill. A rectangle narrower than one pixel is walked in rows of one pixel.
void blend_into_fill(Buffer& dst, std::span<const Pixel> src,
                     marblewick_color::blend::BlendMode mode, float opacity, float fill,
                     float gamma);

}  // namespace marblewick_compose
