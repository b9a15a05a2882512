#pragma once
// The compatible blend formulas: one source pixel over one backdrop pixel
// under a blend mode, an opacity, a fill opacity and, for type layers, a
// blending gamma. The colour library gives the modes' formulas; this module
// guards four of them (Color Burn, Color Dodge, Vivid Light, Hard Mix), gives
// the eight fill-dependent modes their behaviour below full fill, and mixes in
// Lab or through a gamma where asked.
//
// Pixels are straight RGBA floats, gamma-encoded sRGB (see buffer.hpp). Every
// function is pure, allocates nothing and may run on any number of threads.
//
// Two per-thread flags steer the formulas, false on every thread outside a
// render; each render entry point sets them with a scope for the work it runs
// on a thread (the parallel helpers carry them into pool tasks):
//   LAB_MIX  the document is in Lab mode: Normal mixes colours in CIELAB.
//   HDR      the document's samples are 32-bit floats: the formulas are not
//            bounded by white 1 (Linear Dodge 0.8 + 0.5 gives 1.3).
// Reading a slot is a thread-local lookup: read `Flags` once per span or tile
// and pass it to the per-pixel functions; the overloads without it read the
// calling thread's flags themselves, for one-off callers.

#include <atomic>

#include "libs/base/parallel.hpp"
#include "libs/color/blend.hpp"
#include "libs/compose/buffer.hpp"

namespace marblewick_compose::psblend {

using marblewick_color::blend::BlendMode;
using Rgb = marblewick_color::blend::Rgb;

marblewick_base::ContextSlot<bool>& LAB_MIX();
marblewick_base::ContextSlot<bool>& HDR();

// The two flags as one thread saw them.
struct Flags {
  bool lab_mix = false;
  bool hdr = false;
};

// The calling thread's flags (two slot reads).
Flags current_flags();

// The type-layer blending gamma, process-wide, read without a lock by render
// threads (a render reads it once per layer). 1.45 until the colour settings
// set it; store only through set_text_gamma_setting.
inline std::atomic<float> TEXT_GAMMA_SETTING{1.45f};

// Stores the "blendTextGamma" setting: clamped to 1..2.2, a NaN or infinite
// value stored as 1.45.
void set_text_gamma_setting(float gamma);

// Color Burn, Linear Burn, Color Dodge, Linear Dodge, Vivid Light, Linear
// Light, Hard Mix and Difference: below full fill their strength, not just
// their coverage, follows the fill opacity.
bool fill_is_special(BlendMode mode);

// The mode's formula B(b, s) on two RGB colours, no alpha. Color Burn, Color
// Dodge, Vivid Light and Hard Mix are this module's own forms, the same
// whatever HDR says: Color Burn and Color Dodge carry 0.9999/0.0001 guards on
// the backdrop; Vivid Light has none (a backdrop above 1 can take it above 1).
Rgb blend_rgb(BlendMode mode, const Rgb& backdrop, const Rgb& source, Flags flags);
Rgb blend_rgb(BlendMode mode, const Rgb& backdrop, const Rgb& source);

// blend_rgb for a fill opacity below 1: the source pulled towards the mode's
// neutral colour (Hard Mix has a formula of its own).
Rgb blend_rgb_fill(BlendMode mode, const Rgb& backdrop, const Rgb& source, float fill,
                   Flags flags);
Rgb blend_rgb_fill(BlendMode mode, const Rgb& backdrop, const Rgb& source, float fill);

// The general blend: source alpha × opacity as coverage over the backdrop.
// A coverage <= 0 returns the backdrop bit for bit.
Pixel composite(BlendMode mode, const Pixel& backdrop, const Pixel& source, float opacity,
                Flags flags);
Pixel composite(BlendMode mode, const Pixel& backdrop, const Pixel& source, float opacity);

// Normal at full opacity, always mixed in RGB (never in Lab).
Pixel composite_normal_rgb(const Pixel& backdrop, const Pixel& source);

// composite() when gamma is exactly 1; otherwise the coverage mixing is done
// on linearised values raised to 1/gamma, and Lab mixing does not apply.
Pixel composite_gamma(BlendMode mode, const Pixel& backdrop, const Pixel& source,
                      float opacity, float gamma, Flags flags);
Pixel composite_gamma(BlendMode mode, const Pixel& backdrop, const Pixel& source,
                      float opacity, float gamma);

// A layer's blend with opacity and fill opacity given apart. Outside the
// fill-special modes, or at full fill, it is composite_gamma at opacity ×
// fill; in those modes fill scales the formula's strength and the coverage
// added over a transparent backdrop, opacity the whole layer.
Pixel composite_fill(BlendMode mode, const Pixel& backdrop, const Pixel& source, float opacity,
                     float fill, float gamma, Flags flags);
Pixel composite_fill(BlendMode mode, const Pixel& backdrop, const Pixel& source, float opacity,
                     float fill, float gamma);

}  // namespace marblewick_compose::psblend
