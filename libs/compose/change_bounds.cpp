// Whether a change to a layer reaches the layers beneath it, and the region
// to redraw when it does not.

#include "libs/compose/change_bounds.hpp"

#include "libs/compose/layer_bounds.hpp"

#include <variant>
#include <vector>

namespace marblewick_compose::change_bounds {
namespace {

using marblewick_doc::Layer;
using marblewick_geom::Rect;

bool is_adjustment(const Layer& layer) {
  return std::holds_alternative<marblewick_doc::adjust::Adjustment>(layer.content);
}

}  // namespace

bool reaches_below(const Layer& layer) {
  if (is_adjustment(layer)) return !layer.clipped;
  const std::vector<Layer>* children = layer.children();
  if (children == nullptr || layer.blend != marblewick_color::blend::BlendMode::PassThrough) {
    return false;
  }
  // A clipped adjustment with only clipped layers (or none) beneath it in
  // the group has no clipping base there: it adjusts what lies below the
  // group.
  bool only_clipped_below = true;
  for (const Layer& child : *children) {
    if (child.clipped && is_adjustment(child) && only_clipped_below) return true;
    if (reaches_below(child)) return true;
    if (!child.clipped) only_clipped_below = false;
  }
  return false;
}

std::optional<Rect> change_bounds(const Layer& layer, const Rect& canvas) {
  if (is_adjustment(layer) || reaches_below(layer)) return std::nullopt;
  return composite_bounds(layer, canvas);
}

std::optional<Rect> change_bounds_in(std::span<const Layer> siblings, std::size_t index,
                                     std::optional<ParentList> parent, const Rect& canvas) {
  if (index >= siblings.size()) return std::nullopt;
  const Layer& layer = siblings[index];
  if (layer.clipped && is_adjustment(layer)) {
    // A clipped adjustment changes what its clipping base shows.
    std::size_t below = index;
    const Layer* base = nullptr;
    while (below > 0) {
      --below;
      if (!siblings[below].clipped) {
        base = &siblings[below];
        break;
      }
    }
    if (base == nullptr || is_adjustment(*base)) return std::nullopt;
    if (parent && parent->index < parent->layers.size()) {
      const Layer& group = parent->layers[parent->index];
      if (group.blend == marblewick_color::blend::BlendMode::PassThrough && !group.clipped &&
          parent->index + 1 < parent->layers.size() && parent->layers[parent->index + 1].clipped)
        return change_bounds(group, canvas);
    }
    if (reaches_below(*base)) return std::nullopt;
    return composite_bounds(*base, canvas);
  }
  if (is_adjustment(layer)) return std::nullopt;
  if (reaches_below(layer)) return std::nullopt;
  return composite_bounds(layer, canvas);
}

}  // namespace marblewick_compose::change_bounds
