#pragma once
// Makes new scratch blocks fail for one scope: the memory limit drops to
// what is resident now and the thread becomes NONBLOCKING, so any block
// creation exceeds the budget and Block::try_new returns OutOfMemory. The
// previous limit and flag come back at the end of the scope.
//
// This is the scratch library's own test kit: it reaches into
// zelvo/zelvo-scratch/src/, which other libraries' code never includes.

#include <cstdint>

#include "zelvo/zelvo-scratch/src/manager.hpp"
#include "zelvo/zelvo-scratch/src/nonblocking.hpp"

namespace marblewick_testing {

class ScratchPressure {
 public:
  ScratchPressure() {
    auto& m = *zelvo_scratch::Manager::global();
    saved_limit_ = m.memory_limit.exchange(m.counters.resident_bytes.load());
    saved_nonblocking_ = zelvo_scratch::nonblocking();
    zelvo_scratch::set_nonblocking(true);
  }
  ~ScratchPressure() {
    zelvo_scratch::set_nonblocking(saved_nonblocking_);
    zelvo_scratch::Manager::global()->memory_limit = saved_limit_;
  }
  ScratchPressure(const ScratchPressure&) = delete;
  ScratchPressure& operator=(const ScratchPressure&) = delete;

 private:
  std::uint64_t saved_limit_ = 0;
  bool saved_nonblocking_ = false;
};

}  // namespace marblewick_testing
