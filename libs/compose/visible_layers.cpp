#include "libs/compose/visible_layers.hpp"

#include <variant>

#include "libs/doc/layer.hpp"

namespace marblewick_compose::visible_layers {

std::vector<const marblewick_doc::Layer*> visible_layers(
    std::span<const marblewick_doc::Layer> layers) {
  std::vector<const marblewick_doc::Layer*> out;
  rec(layers, out);
  return out;
}

void rec(std::span<const marblewick_doc::Layer> layers,
         std::vector<const marblewick_doc::Layer*>& out) {
  for (const marblewick_doc::Layer& layer : layers) {
    if (!layer.visible) continue;
    out.push_back(&layer);
    if (const auto* group = std::get_if<marblewick_doc::Group>(&layer.content)) {
      rec(group->children, out);
    }
  }
}

}  // namespace marblewick_compose::visible_layers
