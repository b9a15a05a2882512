#pragma once
// Advanced blending: knockout, transparency shapes, masks that hide effects
// and the two group switches, as the compositor applies them. The compositing
// step owns groups, clipping, effects and the blend itself and calls these
// operations, passing its own per-layer steps (layer_steps.hpp).

#include <optional>
#include <span>
#include <vector>

#include "libs/base/function_ref.hpp"
#include "libs/compose/buffer.hpp"
#include "libs/compose/layer_steps.hpp"
#include "libs/doc/layer.hpp"

namespace marblewick_doc {
struct Document;
}

namespace marblewick_compose {
struct Ctx;
}

namespace marblewick_compose::advanced {

// Whether the layer's advanced options change its result at all. `clipped`
// holds the layers directly clipped to it, bottom first. All six options at
// their defaults give false; otherwise true for a knockout, for blendClipped
// off on a non-adjustment layer with a visible clipped layer, and, when an
// enabled effect exists, for blendInterior on, transparencyShapes off, or a
// hiding flag with its mask present and enabled.
bool advanced_active(const marblewick_doc::Layer& layer,
                     std::span<const marblewick_doc::Layer> clipped);

// The layer as its effects see it: the layer itself, or (when an enabled
// effect exists and a mask set to hide effects is present and enabled) an
// owned copy without the hiding masks.
class EffectsSource {
 public:
  explicit EffectsSource(const marblewick_doc::Layer& layer);
  const marblewick_doc::Layer& layer() const { return copy_ ? *copy_ : *original_; }
  bool is_copy() const { return copy_.has_value(); }

 private:
  const marblewick_doc::Layer* original_;
  std::optional<marblewick_doc::Layer> copy_;
};

inline EffectsSource effects_source(const marblewick_doc::Layer& layer) {
  return EffectsSource(layer);
}

// Under the same condition as effects_source: the values of the hiding masks
// alone over `rect` (mask_vals of a temporary raster layer with the layer's
// id, no pixels and only those masks); otherwise none.
std::optional<std::vector<float>> hiding_mask(const marblewick_doc::Layer& layer,
                                              const marblewick_geom::Rect& rect,
                                              MaskValues mask_vals);

// The knockout coverage over `rect`, one value per pixel: with
// transparencyShapes the alpha of the layer's content with its masks (its mask
// values when the content renders nothing), otherwise its mask values; 1
// everywhere when neither gives values.
std::vector<float> knockout_shape(const marblewick_doc::Layer& layer,
                                  const marblewick_geom::Rect& rect,
                                  ContentRenderer render_content, MaskValues mask_vals);

// What a deep knockout reveals over `rect`: transparency (a Multichannel
// document: its ink image from `inks`), with the document's bottom layer
// composited alone by `composite_layer` when it is a background layer
// (visible, transparency and position locked, not clipped, raster).
// Transparent without a document.
using InkImage = marblewick_base::FunctionRef<Buffer(const marblewick_doc::Document& doc,
                                                     const marblewick_geom::Rect& rect)>;
Buffer deep_target(const marblewick_doc::Document* doc, const marblewick_geom::Rect& rect,
                   InkImage inks, LayerStep composite_layer);

// The knockout step around a layer's blend: the buffer is first taken toward
// `target` by the layer's shape (one value per buffer pixel; any other count
// blends without knockout), then `blend` composites the layer; below full
// opacity the knockout is given back in proportion. `within_clip` (inside a
// clipping group) never lets a pixel's alpha grow.
void knockout(Buffer& buffer, const Buffer& target, std::span<const float> shape, float opacity,
              marblewick_base::FunctionRef<void(Buffer&)> blend, bool within_clip = false);

// Draws the clipped layers of a clipping group (bottom first) onto `buffer`,
// which holds the rendered clipping base, each with `composite_atop`; when a
// visible clipped layer knocks out, every knockout of the group reveals the
// clipping base as it was on entry.
void composite_clipped(std::span<const marblewick_doc::Layer> clipped, Buffer& buffer,
                       LayerStep composite_atop, ContentRenderer render_content,
                       MaskValues mask_vals);

// The operations above bound to a render context: its single-layer steps
// (render_content, mask_vals, composite_atop) serve as their arguments.
std::optional<std::vector<float>> hiding_mask(const marblewick_doc::Layer& layer,
                                              const marblewick_geom::Rect& rect, const Ctx& ctx);
std::vector<float> knockout_shape(const marblewick_doc::Layer& layer,
                                  const marblewick_geom::Rect& rect, const Ctx& ctx);
void composite_clipped(std::span<const marblewick_doc::Layer> clipped, Buffer& buffer,
                       const Ctx& ctx);

}  // namespace marblewick_compose::advanced
