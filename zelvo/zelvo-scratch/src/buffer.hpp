#pragma once
// Byte buffers for blocks being decoded or read back. A buffer that cannot
// be had is OutOfMemory carrying its length, never an exception.
//
// A thread may lower the longest buffer it allocates for one scope
// (AllocationLimit). Tests reach the out-of-memory path this way: a real
// request the system cannot grant aborts under the address sanitizer
// instead of throwing std::bad_alloc.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch {

// `length` zero bytes.
std::expected<std::vector<std::byte>, Error> allocate_bytes(std::uint64_t length);

// Refuses longer buffers than `bytes` on this thread while it lives; scopes
// nest.
class AllocationLimit {
 public:
  explicit AllocationLimit(std::uint64_t bytes);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

 private:
  std::uint64_t saved_;
};

}  // namespace zelvo_scratch
