#pragma once
// Layer effect compositing: a layer with enabled effects is not blended onto
// its backdrop in one step. Effects below the layer are painted onto a copy
// of the backdrop, the layer is built together with its interior effects,
// outside strokes and bevels are laid around it, the layer is merged in its
// blend mode and the whole stack is mixed into the backdrop with the layer's
// opacity. The GPU compositor repeats the same steps pass for pass.

#include <span>
#include <vector>

#include "libs/color/color.hpp"
#include "libs/compose/buffer.hpp"
#include "libs/compose/effects/fx_maps.hpp"
#include "libs/geom/rect.hpp"

namespace marblewick_doc {
struct Layer;
}
namespace marblewick_doc::pattern {
struct Pattern;
}

namespace marblewick_compose::pattern {
class PreparedPatterns;
}

namespace marblewick_compose::effects {

// A split shape layer's stroke part (whose content is then the fill part):
// its pixels over the content's rectangle and, optionally, the layer's mask
// values over that rectangle as a per-pixel factor.
struct StrokePart {
  const Buffer* stroke = nullptr;
  const std::vector<float>* mask = nullptr;
};

// Composites `layer` (its own pixels in `content`, over the rectangle being
// rendered) with its effects into `dst`, which holds the backdrop over its
// own rectangle and is overwritten in place. `maps` are the layer's effect
// maps, `layer_bounds` the layer frame (gradient frame and default paint
// origin). Nothing is drawn outside content.rect; `stroke` may be null.
void composite_with_effects_prepared(const marblewick_doc::Layer& layer, const Buffer& content,
                                     Buffer& dst, const FxMaps& maps,
                                     const marblewick_geom::Rect& layer_bounds,
                                     pattern::PreparedPatterns& patterns,
                                     const StrokePart* stroke);

// composite_with_effects_prepared with a fresh pattern set over the
// document's patterns shown in `mode` (the document's display mode), for
// callers that hold no prepared set.
void composite_with_effects(const marblewick_doc::Layer& layer, const Buffer& content,
                            Buffer& dst, const FxMaps& maps,
                            const marblewick_geom::Rect& layer_bounds,
                            std::span<const marblewick_doc::pattern::Pattern> patterns,
                            marblewick_color::ColorMode mode, const StrokePart* stroke);

// Whether the layer is blended onto what lies below it before its interior
// effects are painted: not with "blend interior effects as a group"; always
// for modes other than Pass Through, Normal and Dissolve; for Normal as soon
// as an enabled interior effect blends in another mode than Normal.
bool premerges_layer(const marblewick_doc::Layer& layer);

}  // namespace marblewick_compose::effects
