#pragma once
// The per-thread NONBLOCKING flag. A thread that must never page blocks
// itself (the interface thread sets it at start-up) only wakes the manager's
// worker where other threads would run maintenance inline. False by default.

namespace zelvo_scratch {

void set_nonblocking(bool on);
bool nonblocking();

}  // namespace zelvo_scratch
