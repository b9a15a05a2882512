#pragma once
// The start-up library as other libraries see it: the process-wide start-up
// record, its tasks and the gates background work waits at. The rest of src/
// is the library's own.

#include "zelvo/zelvo-startup/src/runtime.hpp"
