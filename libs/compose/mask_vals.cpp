// Mask values of a layer: the feathered road through the combined-mask
// cache (asked for the whole canvas), and the plain road through the
// render's compiled vector masks and the pixel mask. A disabled mask gives
// 1s, not nothing.

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "libs/compose/ctx.hpp"
#include "libs/compose/masks.hpp"
#include "libs/compose/single_layer.hpp"

namespace marblewick_compose {
namespace {

bool feathered(float feather) { return std::isfinite(feather) && feather > 0.0f; }

}  // namespace

std::optional<std::vector<float>> mask_vals(const marblewick_doc::Layer& layer,
                                            const marblewick_geom::Rect& rect, const Ctx& ctx) {
  const bool pixel_feathered = layer.mask && layer.mask->enabled && feathered(layer.mask->feather);
  const bool vector_feathered =
      layer.vector_mask && layer.vector_mask->enabled && feathered(layer.vector_mask->feather);
  if (pixel_feathered || vector_feathered) {
    if (const auto combined = masks::combined_mask(layer, ctx.canvas)) {
      // read_samples_into leaves cells without a tile unwritten when the
      // default is zero: the values start at 0.
      std::vector<float> values(static_cast<std::size_t>(rect.area()), 0.0f);
      combined->read_samples_into(rect, values);
      return values;
    }
  }

  std::optional<std::vector<float>> vector_values;
  if (layer.vector_mask) vector_values = ctx.vector_masks.values(layer, rect);
  if (!layer.mask) return vector_values;

  std::vector<float> values;
  layer.mask->values_into(rect, values);
  if (vector_values) {
    for (std::size_t i = 0; i < values.size(); ++i) values[i] *= (*vector_values)[i];
  }
  return values;
}

}  // namespace marblewick_compose
