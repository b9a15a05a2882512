#pragma once
// The compositor's per-layer steps as the building blocks that apply layer
// options (blend-if, advanced blending) call them. They take these as
// arguments rather than reaching for the steps themselves, so the option
// code stays testable alone; the compositing step passes its own functions,
// bound to its render context.

#include <optional>
#include <vector>

#include "libs/base/function_ref.hpp"
#include "libs/compose/buffer.hpp"

namespace marblewick_doc {
struct Layer;
}

namespace marblewick_compose {

// A layer's own pixels with its masks over a rectangle; none for an
// adjustment layer (or when the layer renders nothing).
using ContentRenderer = marblewick_base::FunctionRef<std::optional<Buffer>(
    const marblewick_doc::Layer& layer, const marblewick_geom::Rect& rect)>;

// The combined values 0..1 of a layer's pixel and vector masks over a
// rectangle, one per pixel, row by row; none when the layer has no mask in
// force.
using MaskValues = marblewick_base::FunctionRef<std::optional<std::vector<float>>(
    const marblewick_doc::Layer& layer, const marblewick_geom::Rect& rect)>;

// Composites one layer onto a buffer in place (over its whole rectangle).
using LayerStep =
    marblewick_base::FunctionRef<void(const marblewick_doc::Layer& layer, Buffer& buffer)>;

}  // namespace marblewick_compose
