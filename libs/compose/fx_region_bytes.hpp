#pragma once
// The estimated size of every effect map of a document, which decides whether
// the effect stage may hold whole-document maps or must compute them over
// windows around what is drawn.

#include <cstdint>
#include <span>

#include "libs/base/function_ref.hpp"
#include "libs/doc/layer.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_compose::fx_region_bytes {

using marblewick_doc::Layer;
using marblewick_geom::Rect;

// Groups nested this deep are not looked into.
inline constexpr std::uint32_t MAX_DEPTH = 64;

// The pixels a layer's effects read over a canvas (the compositor's
// effect source bounds), handed in by the caller.
using SourceBounds = marblewick_base::FunctionRef<Rect(const Layer&, const Rect&)>;

// Bytes of the effect maps of the visible layers of `layers` (bottom first)
// over `canvas`: for each layer with effects, its source bounds grown by its
// margin and clipped to the canvas grown by the margin, times `map_count`
// 32-bit floats; visible groups add their children's estimate while `depth`
// is below MAX_DEPTH. Saturates at the largest 64-bit value.
std::uint64_t bytes(std::span<const Layer> layers, const Rect& canvas, std::uint32_t depth,
                    SourceBounds source_bounds);

}  // namespace marblewick_compose::fx_region_bytes
