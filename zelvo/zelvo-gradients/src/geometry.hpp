#pragma once
// Where a point lies along a gradient of a given shape.

#include <string_view>

namespace zelvo_gradients::geometry {

// The position 0..1 along a gradient of the named shape at (x, y), given in
// the gradient's own frame: origin at its centre, x along its direction with
// the rotation already removed, one unit per radius. "conic" is another name
// for "angle"; unknown names, "linear" and "shapeBurst" are linear. Aspect is
// clamped to 0.1..10 and turns to -10..10 (either one not finite: 1). A
// non-finite point or result gives 0. Pure; allocates nothing.
float coordinate(std::string_view shape, float x, float y, float aspect, float turns);

}  // namespace zelvo_gradients::geometry
