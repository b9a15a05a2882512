#pragma once
// Adjustments as operations on stored Lab values (L/100, (a + 128)/255,
// (b + 128)/255), for native Lab compositing.

#include <array>
#include <functional>
#include <optional>

#include "libs/compose/adjust/tones.hpp"

namespace marblewick_compose::adjust {

// Rewrites one stored Lab triple in place. Owns what it needs (the
// adjustment's numbers or its tables); safe to call from many threads.
using LabOp = std::function<void(std::array<float, 3>&)>;

// The operation of Brightness/Contrast (lightness only), Lab-space Levels
// and Curves, Invert, Posterize and Threshold; none for every other kind and
// for Levels and Curves in another tone space.
std::optional<LabOp> lab_stored_op(const Adjustment& adjustment, Depth depth);

}  // namespace marblewick_compose::adjust
