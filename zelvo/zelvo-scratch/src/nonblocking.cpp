#include "zelvo/zelvo-scratch/src/nonblocking.hpp"

#include "libs/base/parallel.hpp"

namespace zelvo_scratch {
namespace {

const marblewick_base::ContextSlot<bool>& nonblocking_slot() {
  static const marblewick_base::ContextSlot<bool> slot{false};
  return slot;
}

}  // namespace

void set_nonblocking(bool on) { nonblocking_slot().set(on); }

bool nonblocking() { return nonblocking_slot().get(); }

}  // namespace zelvo_scratch
