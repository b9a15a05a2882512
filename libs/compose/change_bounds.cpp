// Whether a change to a layer reaches the layers beneath it.

#include "libs/compose/change_bounds.hpp"

#include <variant>
#include <vector>

namespace marblewick_compose::change_bounds {
namespace {

using marblewick_doc::Layer;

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

}  // namespace marblewick_compose::change_bounds
