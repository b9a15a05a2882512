#pragma once
// Adjustments by document mode: the render context's adjustment step, the
// route by colour mode (CMYK and Lab documents act on their own channels
// for some kinds; everything else goes to `apply_depth`), RGB adjustments
// run on CMY inks, and the kinds that act on stored channel values.
//
// CMYK conversions go through the calling thread's active CMYK space.

#include <cstddef>
#include <optional>
#include <span>

#include "libs/base/once_cell.hpp"
#include "libs/color/color.hpp"
#include "libs/compose/adjust/tones.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_compose::adjust {

// The render context's adjustment step. `prepared` is the context's tone
// cell of this very adjustment (found by address), or null: Levels and
// Curves with a cell (not Rgb Levels at F32) use its tables, built once with
// `tone_luts_depth` (concurrent callers wait for the one build), unless
// `float_tone_identity` finds nothing to change. Everything else goes to
// `apply_in`.
void apply_adjustment(const Adjustment& adjustment, std::span<Pixel> pixels,
                      const marblewick_geom::Rect& rect,
                      marblewick_base::OnceCell<ToneTables>* prepared,
                      std::optional<float> tone_gamma, Depth depth,
                      marblewick_color::ColorMode mode);

// The adjustment routed by document mode; arguments as for `apply_depth`.
void apply_in(const Adjustment& adjustment, std::span<Pixel> pixels,
              const marblewick_geom::Rect& rect, std::optional<float> tone_gamma, Depth depth,
              marblewick_color::ColorMode mode);

// An RGB adjustment on CMY inks (four floats a pixel, C, M, Y, K): the inks
// as RGB (1 - ink, alpha 1), `apply_depth` with no tone gamma and no depth,
// then back and clamped. K is never changed. The document's `depth` plays
// no part: ink values always take the integer paths, unquantised.
void apply_cmy(const Adjustment& adjustment, std::span<float> inks, std::size_t count, Depth depth);

// Invert, Posterize and Threshold on one pixel's stored channels: `count`
// values of `mode` (four inks for CMYK, normalised L, a, b for Lab). Other
// kinds leave the values as they are.
void stored_channels(const Adjustment& adjustment, marblewick_color::ColorMode mode, Depth depth,
                     std::span<float> values, std::size_t count);

}  // namespace marblewick_compose::adjust
