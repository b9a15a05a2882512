#pragma once
// Smart-filter masks: blending a smart object's unfiltered and filtered
// pixels through its filter mask, and the inverse that recovers the filtered
// pixels from a blend. Both walk tile cells over the area where either
// surface has content and share the second surface's tiles elsewhere.

#include "libs/doc/mask.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::filter_mask {

// `unfiltered` where the mask is 0, `filtered` where it is 1, grey values
// blending the two (premultiplied when the format has alpha), in the format
// of `filtered`. Surfaces of different formats give a copy of `filtered`.
marblewick_raster::Surface mix(const marblewick_raster::Surface& unfiltered,
                               const marblewick_raster::Surface& filtered,
                               const marblewick_doc::LayerMask& mask);

// The filtered surface that mix() turns into `blended` wherever the mask is
// at least 1/1024, in the format of `blended`; where the mask is below that
// the unfiltered pixels stand. Surfaces of different formats give a copy of
// `blended`.
marblewick_raster::Surface unmix(const marblewick_raster::Surface& unfiltered,
                                 const marblewick_raster::Surface& blended,
                                 const marblewick_doc::LayerMask& mask);

}  // namespace marblewick_compose::filter_mask
