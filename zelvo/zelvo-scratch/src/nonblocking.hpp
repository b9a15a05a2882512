#pragma once
// The NONBLOCKING flag of the current thread. A thread that must never page
// blocks itself (the interface thread sets it at start-up) only wakes the
// manager's worker where other threads would run maintenance inline. False
// by default.
//
// The flag is a registered context slot (libs/base/parallel.hpp), so pool
// work started from a NONBLOCKING thread runs NONBLOCKING too, on whichever
// thread picks it up.

namespace zelvo_scratch {

void set_nonblocking(bool on);
bool nonblocking();

}  // namespace zelvo_scratch
