#pragma once
// One layer rendered by itself, and the compositor's per-layer building
// blocks: the layer's own pixels with its masks applied, its mask values and
// the tone tables its Levels and Curves layers share within a render.

#include <cstddef>
#include <span>
#include <vector>

#include "libs/doc/adjust.hpp"

namespace marblewick_doc {
struct Layer;
}

namespace marblewick_compose {

// The Levels and Curves adjustments of the visible layers, bottom first,
// descending into visible groups while `depth` is below 64; at most
// MAX_PREPARED_TONES (16), later layers are not examined.
std::vector<const marblewick_doc::adjust::Adjustment*> prepare_tones(
    std::span<const marblewick_doc::Layer> layers, std::size_t depth);

}  // namespace marblewick_compose
