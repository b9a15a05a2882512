#pragma once
// Usage figures of the scratch manager, in the order the interface lists them.

#include <cstdint>

namespace zelvo_scratch {

struct UsageStats {
  std::uint64_t resident_bytes = 0;
  std::uint64_t compressed_bytes = 0;
  std::uint64_t disk_bytes = 0;
  std::uint64_t scratch_limit = 0;
  std::uint64_t memory_limit = 0;
  std::uint64_t reads = 0;
  std::uint64_t resident_hits = 0;
  std::uint64_t page_ins = 0;
  std::uint64_t page_in_ns = 0;
  std::uint64_t blocks_to_disk = 0;
  std::uint64_t bytes_encoded = 0;
  std::uint64_t encoded_bytes = 0;
  std::uint64_t encode_ns = 0;
  std::uint64_t maintenance_lock_wait_ns = 0;
  std::uint64_t maintenance_scans = 0;
  std::uint64_t entries_scanned = 0;
  std::uint64_t scan_ns = 0;
  std::uint64_t maintenance_ns = 0;
  std::uint64_t pinned_bytes = 0;
  bool over_budget = false;

  friend bool operator==(const UsageStats&, const UsageStats&) = default;
};

}  // namespace zelvo_scratch
