#include "zelvo/zelvo-scratch/src/nonblocking.hpp"

namespace zelvo_scratch {
namespace {
thread_local bool NONBLOCKING = false;
}  // namespace

void set_nonblocking(bool on) { NONBLOCKING = on; }

bool nonblocking() { return NONBLOCKING; }

}  // namespace zelvo_scratch
