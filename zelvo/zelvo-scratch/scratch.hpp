#pragma once
// The scratch store as other libraries see it: blocks of bytes that the
// process-wide manager may move out of plain memory while no lease holds
// them, the leases that bring them back (block.hpp), the store's error with
// its kinds and messages (error.hpp), and the failure that unwinds to a job
// boundary with take_error() for its message (failure.hpp). The rest of
// src/ is the library's own; other libraries include only this header.

#include "zelvo/zelvo-scratch/src/block.hpp"
#include "zelvo/zelvo-scratch/src/error.hpp"
#include "zelvo/zelvo-scratch/src/failure.hpp"
