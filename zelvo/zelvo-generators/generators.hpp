#pragma once
// The generator library as other libraries see it: the parameter record of a
// procedural generator. The rest of src/ is the library's own.

#include "zelvo/zelvo-generators/src/parameters.hpp"
