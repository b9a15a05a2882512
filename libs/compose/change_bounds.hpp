#pragma once
// How far a change to a layer reaches: whether it can alter the composite
// outside the layer's own composite bounds because the layer adjusts what
// lies beneath it (damage tracking then takes the whole canvas), and the
// region to redraw when it cannot.

#include <cstddef>
#include <optional>
#include <span>

#include "libs/doc/layer.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_compose::change_bounds {

// True for an unclipped adjustment layer; for a pass-through group, true
// when a child reaches below, or a clipped adjustment child has only clipped
// layers (or nothing) beneath it in the group and so no clipping base
// inside it; false for every other layer.
bool reaches_below(const marblewick_doc::Layer& layer);

// The region to redraw when `layer` changes; none means the whole canvas
// (an adjustment layer, or a layer whose change reaches below it).
std::optional<marblewick_geom::Rect> change_bounds(const marblewick_doc::Layer& layer,
                                                   const marblewick_geom::Rect& canvas);

// The list holding the group that holds a changed layer's siblings, and the
// group's position in it.
struct ParentList {
  std::span<const marblewick_doc::Layer> layers;
  std::size_t index = 0;
};

// change_bounds for the layer at `index` of `siblings` (bottom first): a
// clipped adjustment reaches what its clipping base covers.
std::optional<marblewick_geom::Rect> change_bounds_in(std::span<const marblewick_doc::Layer> siblings,
                                                      std::size_t index,
                                                      std::optional<ParentList> parent,
                                                      const marblewick_geom::Rect& canvas);

}  // namespace marblewick_compose::change_bounds
