#pragma once
// The layer walk and per-layer rules that native CMYK and Lab compositing
// share: which groups flatten into the stack, and the opacity, mask and
// mask values of an item. Not part of the library's public face.

#include <cstdint>
#include <span>
#include <vector>

#include "libs/base/function_ref.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_doc {
struct Layer;
struct LayerMask;
}  // namespace marblewick_doc

namespace marblewick_compose::native_walk {

// The deepest level whose layers are still collected; top-level layers are
// at level 0.
inline constexpr std::int32_t MAX_LEVEL = 64;

// Decides one visible raster or adjustment layer: appends its item and
// returns true, or returns false to decline the document.
using TakeLayer = marblewick_base::FunctionRef<bool(const marblewick_doc::Layer& layer,
                                                    bool adjustments_allowed)>;

// Walks `layers` bottom first, skipping hidden layers: groups that may be
// flattened are walked in place at `level` + 1 (a PassThrough group passes
// `adjustments_allowed` on, a Normal group passes false), raster and
// adjustment layers go to `take`, every other layer declines. False when
// anything declined or `level` is above MAX_LEVEL.
bool walk(std::span<const marblewick_doc::Layer> layers, bool adjustments_allowed,
          std::int32_t level, TakeLayer take);

// The layer's opacity × fill opacity, clamped to 0..1; NaN 0.
float item_opacity(const marblewick_doc::Layer& layer);

// The layer's pixel mask when it has one that is enabled; null otherwise.
const marblewick_doc::LayerMask* enabled_mask(const marblewick_doc::Layer& layer);

// A mask value or weight clamped to 0..1; NaN 0.
inline float unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// `mask`'s values over `rect` into `out` (density applied); `out` is
// emptied when there is no mask, which callers read as all 1.
void mask_values(const marblewick_doc::LayerMask* mask, const marblewick_geom::Rect& rect,
                 std::vector<float>& out);

}  // namespace marblewick_compose::native_walk
