#pragma once
// The gradient library as other libraries see it: where a point lies along a
// gradient of a given shape. The rest of src/ is the library's own.

#include "zelvo/zelvo-gradients/src/geometry.hpp"
