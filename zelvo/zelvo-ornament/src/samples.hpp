#pragma once
// The three sample ornaments, drawn anew on every call.

#include "zelvo/zelvo-ornament/src/tips.hpp"

#include <vector>

namespace zelvo_ornament::tips {

// "Geometric dots", "Geometric leaves", "Eight-point stars": three 32 × 32
// frames each, in sequence, spacing 0.8, one shared seed.
std::vector<Ornament> sample_brushes();

}  // namespace zelvo_ornament::tips
