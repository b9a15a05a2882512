#pragma once
// The one error of a cancelled history save.

#include "libs/format/lib.hpp"

namespace marblewick_format::history {

// Io (interrupted) "history save cancelled; destination unchanged".
FormatError cancelled_save();

}  // namespace marblewick_format::history
