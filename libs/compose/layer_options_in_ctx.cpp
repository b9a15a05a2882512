// Blend-if and advanced blending bound to a render context: the context's
// single-layer steps passed as the per-layer steps those operations take.
// Kept apart from their modules so they can be built and tested without the
// compositing step.

#include "libs/compose/advanced.hpp"
#include "libs/compose/blend_if.hpp"
#include "libs/compose/ctx.hpp"
#include "libs/compose/layer_step.hpp"
#include "libs/compose/single_layer.hpp"

namespace marblewick_compose {

namespace {

auto content_in(const Ctx& ctx) {
  return [&ctx](const marblewick_doc::Layer& layer, const marblewick_geom::Rect& rect) {
    return render_content(layer, rect, ctx);
  };
}

auto masks_in(const Ctx& ctx) {
  return [&ctx](const marblewick_doc::Layer& layer, const marblewick_geom::Rect& rect) {
    return mask_vals(layer, rect, ctx);
  };
}

}  // namespace

void apply_blend_if(const marblewick_doc::Layer& layer, const Buffer& backdrop, Buffer& dst,
                    const Ctx& ctx) {
  apply_blend_if(layer, ctx.mode, backdrop, dst, content_in(ctx));
}

namespace advanced {

std::optional<std::vector<float>> hiding_mask(const marblewick_doc::Layer& layer,
                                              const marblewick_geom::Rect& rect, const Ctx& ctx) {
  return hiding_mask(layer, rect, masks_in(ctx));
}

std::vector<float> knockout_shape(const marblewick_doc::Layer& layer,
                                  const marblewick_geom::Rect& rect, const Ctx& ctx) {
  return knockout_shape(layer, rect, content_in(ctx), masks_in(ctx));
}

void composite_clipped(std::span<const marblewick_doc::Layer> clipped, Buffer& buffer,
                       const Ctx& ctx) {
  auto atop = [&ctx](const marblewick_doc::Layer& layer, Buffer& base) {
    composite_atop(layer, base, ctx);
  };
  composite_clipped(clipped, buffer, atop, content_in(ctx), masks_in(ctx));
}

}  // namespace advanced

}  // namespace marblewick_compose
