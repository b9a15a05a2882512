#pragma once
// The generator library as other libraries see it: the parameter record of a
// procedural generator with its range check, and the error of a tile render.
// The rest of src/ is the library's own.

#include "zelvo/zelvo-generators/src/parameters.hpp"
#include "zelvo/zelvo-generators/src/render_error.hpp"
