#pragma once
// The ornament library as other libraries see it: the ornament brush tip
// record with its JSON form, checks and sample ornaments, and the radial and
// dihedral symmetry transforms. The rest of src/ is the library's own.

#include "zelvo/zelvo-ornament/src/radial.hpp"
#include "zelvo/zelvo-ornament/src/samples.hpp"
#include "zelvo/zelvo-ornament/src/tips.hpp"
