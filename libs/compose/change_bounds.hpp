#pragma once
// How far a change to a layer reaches: whether it can alter the composite
// outside the layer's own composite bounds because the layer adjusts what
// lies beneath it. Damage tracking treats such a change as covering the
// whole canvas.

#include "libs/doc/layer.hpp"

namespace marblewick_compose::change_bounds {

// True for an unclipped adjustment layer; for a pass-through group, true
// when a child reaches below, or a clipped adjustment child has only clipped
// layers (or nothing) beneath it in the group and so no clipping base
// inside it; false for every other layer.
bool reaches_below(const marblewick_doc::Layer& layer);

}  // namespace marblewick_compose::change_bounds
