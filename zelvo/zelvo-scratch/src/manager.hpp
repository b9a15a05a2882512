#pragma once
// The process-wide scratch manager. It keeps the bytes of all blocks within
// a memory budget: when resident and compressed bytes exceed it, the least
// recently used unpinned blocks move out of plain memory, first into
// compressed copies in memory, then into block files on the configured
// scratch disks. A worker thread ("zelvo-scratch") does this in the
// background; threads that may block also do it inline (maintain).
//
// Until a scratch configuration is applied every limit is the largest value,
// the budget never trips and no block leaves memory.

#include <atomic>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <stop_token>
#include <thread>
#include <vector>

#include "zelvo/zelvo-scratch/src/admission.hpp"
#include "zelvo/zelvo-scratch/src/config.hpp"
#include "zelvo/zelvo-scratch/src/error.hpp"
#include "zelvo/zelvo-scratch/src/usage.hpp"

namespace zelvo_scratch {

class Entry;
namespace files {
class Disk;
}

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
    std::atomic<std::uint64_t> bytes_encoded{0};     // resident bytes that were encoded
    std::atomic<std::uint64_t> encoded_bytes{0};     // what encoding them produced
    std::atomic<std::uint64_t> encode_ns{0};
    std::atomic<std::uint64_t> maintenance_lock_wait_ns{0};
    std::atomic<std::uint64_t> maintenance_scans{0};
    std::atomic<std::uint64_t> entries_scanned{0};
    std::atomic<std::uint64_t> scan_ns{0};
    std::atomic<std::uint64_t> maintenance_ns{0};
  };

  // The applied configuration's effective limits.
  struct Configured {
    std::vector<DiskConfig> disks;
    std::uint64_t memory_limit = 0;      // E = min(memory ceiling, configured memory bytes)
    std::uint64_t compressed_limit = 0;  // min(E / 8, configured compressed bytes)
  };

  // One line of the usage cache: scratch bytes held on a base folder, and
  // whether a disk of the current configuration uses that folder.
  struct DiskUsage {
    std::uint64_t bytes = 0;
    bool current = false;

    friend bool operator==(const DiskUsage&, const DiskUsage&) = default;
  };

  // Waits while a configuration request that enables a disk is being
  // applied (set by the configuration layer; none until then).
  using AwaitConfiguration = void (*)();

  // GLOBAL: the one manager of the process, created on first use with its
  // worker.
  static const std::shared_ptr<Manager>& global();

  // A manager with its worker thread started. The worker holds only a weak
  // reference; if the thread cannot start, maintenance runs only inline.
  static std::shared_ptr<Manager> create_with_worker();

  // Stops the worker and joins it (or lets it end by itself when the last
  // reference is dropped on the worker thread).
  ~Manager();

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
  // The manager is being destroyed; the worker stops when it sees it.
  std::atomic<bool> closed{false};

  // The use clock (starts at 1): `count` successive values, the first
  // returned. Block ids, last-use stamps and ceiling tokens come from it.
  std::uint64_t tick(std::uint64_t count = 1);

  // The budget test over the current figures; reads five atomics, no lock.
  bool over_budget() const;

  // Wakes the worker without blocking; a wake already pending absorbs it.
  void notify();

  // Brings the figures back under budget: candidates in order of paging
  // class, then oldest use, then oldest block, each unpinned one encoded
  // (solid, LZ4 or raw) and kept compressed, or written to the first disk
  // with room when the compressed tier or the memory limit would overflow.
  // Stops at a margin below the limit (an eighth of it, at most 16 MiB).
  // A block that cannot move is reported and skipped. Fails only when the
  // budget stays exceeded though bytes could still have moved and some page
  // out failed. On a NONBLOCKING thread it only wakes the worker and returns
  // the quick figures; with no configuration it pages nothing.
  std::expected<UsageStats, Error> maintain();

  // The figures as the counters and stored limits hold them (no lock);
  // pinned bytes 0.
  UsageStats quick_stats() const;
  // The full figures: disk bytes held by every live disk, the current
  // disks' quotas, the effective memory limit and the pinned bytes.
  UsageStats stats() const;

  // None while no configuration is applied.
  std::optional<Configured> configured() const;

  // Stores `error`'s message as the latest one, replacing any earlier.
  void report(const Error& error);
  // Takes the latest message, leaving none.
  std::optional<std::string> take_error();

  // Adds a new block's entry to the registry.
  void register_entry(const std::shared_ptr<Entry>& entry);

  // Rebuilds the usage cache from the current and live retired disks, keyed
  // by the lexical identity of each disk's base folder.
  void refresh_usage_cache();
  // A usage cache line, without waiting: none when absent or when the cache
  // is being refreshed.
  std::optional<DiskUsage> cached_usage(const std::string& base_identity) const;

  // The current disks, in configuration order.
  std::vector<std::shared_ptr<files::Disk>> current_disks() const;

  // What can still be admitted: per volume of the current disks the bytes
  // that may still go there, and the memory left under the effective limit.
  // None while unconfigured.
  std::optional<Admission> admission() const;

  // Memory ceiling requests (MemoryCeiling guards), keyed by a token from
  // the use clock. The ceiling is the smallest recorded value, the largest
  // value when none is left; each change wakes the worker.
  void add_ceiling_request(std::uint64_t token, std::uint64_t bytes);
  void remove_ceiling_request(std::uint64_t token);

  // ---- Hooks of the configuration layer ----

  // Serialises maintenance; the configuration layer installs under it.
  // With profiling on, the wait counts as maintenance lock wait.
  std::unique_lock<std::mutex> lock_maintenance();

  // Installs `config` with its opened disks (maintenance lock held): the
  // scratch limit becomes the sum of their quotas, current disks not among
  // them are retired, the limits take the configuration's values, the
  // manager becomes active, the worker is woken and the usage cache
  // refreshed.
  void install_locked(Config config, std::vector<std::shared_ptr<files::Disk>> disks);

  // A request's limits, in force at once: the memory and compressed limits,
  // and the applied configuration's (an empty one when none is applied),
  // which keeps its disks.
  void set_requested_limits(std::uint64_t memory_bytes, std::uint64_t compressed_bytes);

  // Undoes the configuration (maintenance lock held): none applied, not
  // active, limits at the largest value and scratch limit 0, the usage cache
  // marked not current, every current disk retired. Blocks already out stay
  // readable while their files exist.
  void uninstall_locked();

  void set_await_configuration(AwaitConfiguration hook);

 private:
  struct Wake;
  struct Candidate;

  Manager();

  static void run_worker(std::stop_token stop, const std::weak_ptr<Manager>& weak,
                         const std::shared_ptr<Wake>& wake);
  std::expected<UsageStats, Error> maintain_locked();
  std::vector<Candidate> collect_candidates();
  std::expected<void, Error> page_out(Entry& entry, std::uint64_t compressed_cap);
  std::vector<std::shared_ptr<files::Disk>> live_disks() const;

  std::shared_ptr<Wake> wake_;

  std::atomic<std::uint64_t> use_clock_{1};

  mutable std::mutex registry_lock_;
  std::vector<std::weak_ptr<Entry>> registry_;

  mutable std::shared_mutex config_lock_;
  std::optional<Config> config_;

  mutable std::mutex disks_lock_;
  std::vector<std::shared_ptr<files::Disk>> disks_;

  mutable std::mutex retired_lock_;
  std::vector<std::weak_ptr<files::Disk>> retired_;

  mutable std::mutex usage_lock_;
  std::map<std::string, DiskUsage> usage_cache_;

  std::mutex error_lock_;
  std::optional<std::string> last_error_;

  std::mutex ceiling_lock_;
  std::map<std::uint64_t, std::uint64_t> ceiling_requests_;

  std::mutex maintenance_lock_;

  std::atomic<AwaitConfiguration> await_configuration_{nullptr};
  // This is GLOBAL (set once by global()); only it waits for configuration
  // requests.
  std::atomic<bool> process_wide_{false};

  std::jthread worker_;  // declared last; stopped and joined in ~Manager
};

}  // namespace zelvo_scratch
