// The layer walk shared by the native CMYK and Lab collects.
#include "libs/compose/native_walk.hpp"

#include <variant>

#include "libs/doc/layer.hpp"

namespace marblewick_compose::native_walk {

namespace {

namespace doc = marblewick_doc;
using marblewick_color::blend::BlendMode;

// A group that composites exactly like its children laid out in its place:
// fully opaque, unmasked, no artboard and no blending option of its own.
bool flattens(const doc::Layer& layer, const doc::Group& group) {
  if (layer.mask && layer.mask->enabled) return false;
  if (!(item_opacity(layer) >= 1.0f)) return false;
  if (group.artboard) return false;
  if (layer.clipped) return false;
  if (layer.vector_mask && layer.vector_mask->enabled) return false;
  if (layer.effects.draws()) return false;
  if (layer.excluded_channels != 0) return false;
  if (!layer.blend_if.is_default()) return false;
  if (layer.advanced != doc::advanced::AdvancedBlending{}) return false;
  return layer.blend == BlendMode::PassThrough || layer.blend == BlendMode::Normal;
}

}  // namespace

bool walk(std::span<const doc::Layer> layers, bool adjustments_allowed, std::int32_t level,
          TakeLayer take) {
  if (level > MAX_LEVEL) return false;
  for (const doc::Layer& layer : layers) {
    if (!layer.visible) continue;
    if (const auto* group = std::get_if<doc::Group>(&layer.content)) {
      if (!flattens(layer, *group)) return false;
      // Adjustments inside a Normal group would apply to the group's own
      // pixels only, which a flat stack cannot express.
      const bool allowed = adjustments_allowed && layer.blend == BlendMode::PassThrough;
      if (!walk(group->children, allowed, level + 1, take)) return false;
    } else if (std::holds_alternative<doc::Raster>(layer.content) ||
               std::holds_alternative<doc::adjust::Adjustment>(layer.content)) {
      if (!take(layer, adjustments_allowed)) return false;
    } else {
      return false;  // fill, text, shape and smart-object layers
    }
  }
  return true;
}

float item_opacity(const doc::Layer& layer) { return unit(layer.opacity * layer.fill_opacity); }

const doc::LayerMask* enabled_mask(const doc::Layer& layer) {
  return layer.mask && layer.mask->enabled ? &*layer.mask : nullptr;
}

void mask_values(const doc::LayerMask* mask, const marblewick_geom::Rect& rect,
                 std::vector<float>& out) {
  if (mask == nullptr) {
    out.clear();
    return;
  }
  mask->values_into(rect, out);
}

}  // namespace marblewick_compose::native_walk
