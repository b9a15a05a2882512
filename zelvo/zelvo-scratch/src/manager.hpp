#pragma once
// The process-wide scratch manager: the use clock, the registry of live
// blocks, the byte figures and limits of the budget test, the last-error slot
// and maintenance. Until a scratch configuration is applied every limit is
// the largest value, the budget never trips and no block leaves memory.

#include <atomic>
#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zelvo/zelvo-scratch/src/error.hpp"
#include "zelvo/zelvo-scratch/src/usage.hpp"

namespace zelvo_scratch {

class Entry;

inline constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// The budget test, with R resident bytes, C compressed bytes, L the memory
// limit, K the compressed limit and M the memory ceiling: exceeded when
// R + C (saturating) > min(L, M), or when C > min(M / 8, K).
bool budget_exceeded(std::uint64_t resident, std::uint64_t compressed, std::uint64_t memory_limit,
                     std::uint64_t compressed_limit, std::uint64_t memory_ceiling);

class Manager {
 public:
  // The figures; atomic, read without synchronisation. The time counters
  // other than page_in_ns grow only while profiling is on.
  struct Counters {
    std::atomic<std::uint64_t> resident_bytes{0};    // sum of `bytes` of resident blocks
    std::atomic<std::uint64_t> compressed_bytes{0};  // encoded lengths of compressed blocks
    std::atomic<std::uint64_t> disk_bytes{0};        // block file lengths, backing copies included
    std::atomic<std::uint64_t> reads{0};             // read leases requested
    std::atomic<std::uint64_t> resident_hits{0};     // read leases that found the block resident
    std::atomic<std::uint64_t> page_ins{0};
    std::atomic<std::uint64_t> page_in_ns{0};
    std::atomic<std::uint64_t> blocks_to_disk{0};
    std::atomic<std::uint64_t> bytes_encoded{0};
    std::atomic<std::uint64_t> encoded_bytes{0};
    std::atomic<std::uint64_t> encode_ns{0};
    std::atomic<std::uint64_t> maintenance_lock_wait_ns{0};
    std::atomic<std::uint64_t> maintenance_scans{0};
    std::atomic<std::uint64_t> entries_scanned{0};
    std::atomic<std::uint64_t> scan_ns{0};
    std::atomic<std::uint64_t> maintenance_ns{0};
  };

  // GLOBAL: the one manager of the process, created on first use.
  static const std::shared_ptr<Manager>& global();

  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  Counters counters;

  // Byte limits of the budget test, the largest value while unconfigured.
  std::atomic<std::uint64_t> memory_limit{kNoLimit};
  std::atomic<std::uint64_t> compressed_limit{kNoLimit};
  // The lowest active ceiling request; the largest value when none.
  std::atomic<std::uint64_t> memory_ceiling{kNoLimit};
  // Sum of the current disks' quotas; 0 while unconfigured.
  std::atomic<std::uint64_t> scratch_limit{0};

  // A configuration is applied and not shut down.
  std::atomic<bool> active{false};
  // Some block has left plain memory at least once.
  std::atomic<bool> paged{false};

  // The use clock (starts at 1): `count` successive values, the first
  // returned. Block ids and last-use stamps come from it.
  std::uint64_t tick(std::uint64_t count = 1);

  // The budget test over the current figures; reads five atomics, no lock.
  bool over_budget() const;

  // Wakes the paging worker; nothing to do while none runs.
  void notify();

  // Brings the figures back under budget by paging unpinned blocks out. On a
  // NONBLOCKING thread it only wakes the worker. With no configuration
  // applied nothing is paged and it succeeds with the figures.
  std::expected<UsageStats, Error> maintain();

  // The figures as the counters and stored limits hold them (no lock);
  // pinned bytes 0.
  UsageStats quick_stats() const;

  // Stores `error`'s message as the latest one, replacing any earlier.
  void report(const Error& error);
  // Takes the latest message, leaving none.
  std::optional<std::string> take_error();

  // Adds a new block's entry to the registry.
  void register_entry(const std::shared_ptr<Entry>& entry);

 private:
  Manager() = default;

  std::atomic<std::uint64_t> use_clock_{1};

  std::mutex registry_lock_;
  std::vector<std::weak_ptr<Entry>> registry_;

  std::mutex error_lock_;
  std::optional<std::string> last_error_;

  std::mutex maintenance_lock_;
};

}  // namespace zelvo_scratch
