#pragma once
// What a layer's effects ask of the compositor before any map is built: how
// far they reach beyond the layer (`margin`), how many full-frame maps their
// preparation holds (`map_count`), whether those maps may be computed over a
// window around the visible area (`maps_are_local`) and whether their look
// follows the layer's frame (`spans_frame`). Pure functions of the layer's
// effect records and, for strokes on shape layers, of its shape.
//
// `margin` is the program's one measure of effect reach: bounds, damage,
// slices, previews and the GPU planner all take it from here.

#include <cstdint>
#include <span>

#include "libs/doc/effects/effect.hpp"
#include "libs/doc/effects/style.hpp"
#include "libs/doc/layer.hpp"

namespace marblewick_compose::effects {

using marblewick_doc::Effects;
using marblewick_doc::Layer;
using marblewick_doc::effects::Effect;

// Fewest and most pixels `margin` gives.
inline constexpr std::int32_t MIN_MARGIN = 2;
inline constexpr std::int32_t MAX_MARGIN = 514;

// Pixels by which the enabled effects can reach beyond the layer's content:
// ceil(min(max(R, 0), 512)) + 2 with R the largest reach of an enabled
// effect (shadows distance + size, glows and strokes size, satin
// max(distance, 1) + size, bevel size + soften, overlays 0); a NaN or
// infinite reach is ignored. Between MIN_MARGIN and MAX_MARGIN. The master
// switch is not consulted.
std::int32_t margin(const Layer& layer);

// The effects master switch is on and at least one item is enabled.
bool has_effects(const Layer& layer);

// Full-frame maps the effect preparation holds for the layer: 1 for the
// coverage, 1 per shadow, glow and satin, 2 per bevel, and for strokes the
// inside field plus one outside field per stroke size class (under 20 px,
// 20 px or more), those outside fields counted twice on a shape layer whose
// effects are not built from its outline (`effect_outline`). The master
// switch is not consulted.
std::uint64_t map_count(const Layer& layer);

// Whether the maps of these effects may be computed over a window (the
// visible area grown by twice the margin) instead of the whole frame: false
// when an enabled effect blends with Dissolve, has noise, is a Precise glow,
// a gradient stroke or a chisel bevel. True for an empty list. The master
// switch is not consulted.
bool maps_are_local(std::span<const Effect> items);

// Whether the effects' look depends on the layer's frame, so that moving or
// resizing the layer repaints all of it (gradients laid over the frame,
// patterns anchored to the layer).
bool spans_frame(const Effects& effects);

}  // namespace marblewick_compose::effects
