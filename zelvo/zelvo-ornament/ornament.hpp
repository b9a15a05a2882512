#pragma once
// The ornament library as other libraries see it: the ornament brush tip
// record, its JSON form and its validation. The rest of src/ is the
// library's own.

#include "zelvo/zelvo-ornament/src/tips.hpp"
