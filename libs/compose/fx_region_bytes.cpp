#include "libs/compose/fx_region_bytes.hpp"

#include "libs/base/num_cast.hpp"
#include "libs/compose/effects/reach.hpp"

namespace marblewick_compose::fx_region_bytes {

using marblewick_base::saturating_add;
using marblewick_base::saturating_mul;

std::uint64_t bytes(std::span<const Layer> layers, const Rect& canvas, std::uint32_t depth,
                    SourceBounds source_bounds) {
  std::uint64_t total = 0;
  for (const Layer& layer : layers) {
    if (!layer.visible) continue;
    if (effects::has_effects(layer)) {
      const std::int32_t m = effects::margin(layer);
      const Rect region = source_bounds(layer, canvas).grow(m).intersect(canvas.grow(m));
      const std::uint64_t maps = effects::map_count(layer);
      total = saturating_add(total, saturating_mul(saturating_mul(region.area(), maps), 4));
    }
    const auto* children = layer.children();
    if (children != nullptr && depth < MAX_DEPTH) {
      total = saturating_add(total, bytes(*children, canvas, depth + 1, source_bounds));
    }
  }
  return total;
}

}  // namespace marblewick_compose::fx_region_bytes
