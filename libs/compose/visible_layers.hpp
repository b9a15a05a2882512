#pragma once
// The visible layers of a layer list, flattened.

#include <span>
#include <vector>

namespace marblewick_doc {
struct Layer;
}

namespace marblewick_compose::visible_layers {

// The visible layers in pre-order, bottom first: a visible group comes right
// before its visible children; nothing inside a hidden group is listed.
std::vector<const marblewick_doc::Layer*> visible_layers(
    std::span<const marblewick_doc::Layer> layers);

// The recursive step: appends the listing of `layers` to `out`.
void rec(std::span<const marblewick_doc::Layer> layers,
         std::vector<const marblewick_doc::Layer*>& out);

}  // namespace marblewick_compose::visible_layers
