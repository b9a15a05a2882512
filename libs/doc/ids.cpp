#include "libs/doc/ids.hpp"

#include <atomic>
#include <limits>

namespace marblewick_doc {
namespace {

std::atomic<std::uint64_t>& counter() {
  static std::atomic<std::uint64_t> next{1};
  return next;
}

}  // namespace

std::string LayerId::debug() const { return "LayerId(" + std::to_string(value) + ")"; }

std::string DocId::debug() const { return "DocId(" + std::to_string(value) + ")"; }

std::uint64_t next_id() { return counter().fetch_add(1, std::memory_order_seq_cst); }

void raise_next_id(std::uint64_t largest_stored) {
  const std::uint64_t wanted = largest_stored == std::numeric_limits<std::uint64_t>::max()
                                   ? largest_stored
                                   : largest_stored + 1;
  auto& next = counter();
  std::uint64_t current = next.load(std::memory_order_seq_cst);
  while (current < wanted && !next.compare_exchange_weak(current, wanted)) {
  }
}

}  // namespace marblewick_doc
