#pragma once
// The fonts library as other libraries see it: the writing script of a
// character and the runs of one script in a text. The rest of src/ is the
// library's own.

#include "zelvo/zelvo-fonts/src/script.hpp"
