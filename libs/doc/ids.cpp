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

StoredIds admit_stored_ids(std::uint64_t largest_stored) {
  // How far ahead stored ids may lie before raising would waste too much of
  // the id space on one file.
  constexpr std::uint64_t kMaxLead = 10'000'000;
  const std::uint64_t drawn = next_id();
  if (largest_stored < drawn) return StoredIds::Kept;
  if (largest_stored - drawn <= kMaxLead) {
    raise_next_id(largest_stored);
    return StoredIds::Raised;
  }
  return StoredIds::Renumber;
}

}  // namespace marblewick_doc
