#include "zelvo/zelvo-scratch/src/buffer.hpp"

#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace zelvo_scratch {
namespace {

thread_local std::uint64_t LIMIT = std::numeric_limits<std::uint64_t>::max();

}  // namespace

std::expected<std::vector<std::byte>, Error> allocate_bytes(std::uint64_t length) {
  if (length > LIMIT) return std::unexpected(Error::out_of_memory(length));
  std::vector<std::byte> out;
  try {
    out.resize(length);
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::out_of_memory(length));
  } catch (const std::length_error&) {
    return std::unexpected(Error::out_of_memory(length));
  }
  return out;
}

AllocationLimit::AllocationLimit(std::uint64_t bytes) : saved_(std::exchange(LIMIT, bytes)) {}

AllocationLimit::~AllocationLimit() { LIMIT = saved_; }

}  // namespace zelvo_scratch
