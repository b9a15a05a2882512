#pragma once
// The photo-history library as other libraries see it: the index of an
// editable-history archive, its limits and its check. The rest of src/ is
// the library's own.

#include "zelvo/zelvo-photo-history/src/archive.hpp"
