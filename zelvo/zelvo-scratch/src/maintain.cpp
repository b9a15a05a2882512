// Maintenance: choosing blocks to move out of plain memory and moving them.
// Block locks are only ever tried here, never waited for, so maintenance
// cannot deadlock with a lease holder (a write lease runs maintenance while
// holding its own block's exclusive lock). Encoding and file writing run
// with no block lock held; the commit re-checks pins and `writes`, so a
// block written or pinned meanwhile is never replaced by a stale copy.
//
// Lock order: maintenance, registry (released before paging), disks
// (released before writing), then one block lock at a time.

#include <algorithm>

#include "libs/base/num_cast.hpp"
#include <chrono>
#include <new>
#include <tuple>

#include "zelvo/zelvo-scratch/src/codec.hpp"
#include "zelvo/zelvo-scratch/src/entry.hpp"
#include "zelvo/zelvo-scratch/src/files/block_file.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"
#include "zelvo/zelvo-scratch/src/nonblocking.hpp"

namespace zelvo_scratch {
namespace {

constexpr std::uint64_t kMaxMargin = 16 * 1024 * 1024;

using marblewick_base::saturating_add;

using marblewick_base::saturating_sub;

std::uint64_t load(const std::atomic<std::uint64_t>& v) { return v.load(std::memory_order_relaxed); }

// Times a span into a counter, only while profiling is on.
class ProfileSpan {
 public:
  explicit ProfileSpan(std::atomic<std::uint64_t>& counter) : counter_(counter) {
    if (profiling()) start_ = std::chrono::steady_clock::now();
  }
  ~ProfileSpan() {
    if (!start_) return;
    const auto spent = std::chrono::steady_clock::now() - *start_;
    counter_.fetch_add(static_cast<std::uint64_t>(
                           std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()),
                       std::memory_order_relaxed);
  }
  ProfileSpan(const ProfileSpan&) = delete;
  ProfileSpan& operator=(const ProfileSpan&) = delete;

 private:
  std::atomic<std::uint64_t>& counter_;
  std::optional<std::chrono::steady_clock::time_point> start_;
};

}  // namespace

struct Manager::Candidate {
  std::uint8_t paging_class;
  std::uint64_t last_use;
  std::uint64_t id;
  std::shared_ptr<Entry> entry;
};

std::unique_lock<std::mutex> Manager::lock_maintenance() {
  ProfileSpan wait(counters.maintenance_lock_wait_ns);
  return std::unique_lock(maintenance_lock_);
}

std::expected<UsageStats, Error> Manager::maintain() {
  if (nonblocking()) {
    notify();
    return quick_stats();
  }
  ProfileSpan whole(counters.maintenance_ns);
  if (over_budget() && process_wide_.load()) {
    if (const AwaitConfiguration await = await_configuration_.load(std::memory_order_acquire)) await();
  }
  const auto lock = lock_maintenance();
  return maintain_locked();
}

std::expected<UsageStats, Error> Manager::maintain_locked() {
  const std::optional<Configured> limits = configured();
  if (!limits) return stats();  // nothing pages before a configuration exists
  if (!over_budget()) return stats();

  const std::uint64_t effective = limits->memory_limit;
  const std::uint64_t compressed_cap = limits->compressed_limit;
  const std::uint64_t margin =
      effective >= kMaxMargin ? std::min(effective / 8, kMaxMargin) : 0;
  const std::uint64_t target = effective - margin;

  std::optional<Error> latest;
  for (const Candidate& candidate : collect_candidates()) {
    const std::uint64_t compressed = load(counters.compressed_bytes);
    if (saturating_add(load(counters.resident_bytes), compressed) <= target &&
        compressed <= compressed_cap) {
      break;
    }
    if (auto moved = page_out(*candidate.entry, compressed_cap); !moved) {
      report(moved.error());
      latest = std::move(moved.error());
    }
  }

  const UsageStats figures = stats();
  const bool could_move = figures.resident_bytes > figures.pinned_bytes || figures.compressed_bytes > 0;
  if (figures.over_budget && could_move && latest) {
    report(*latest);
    return std::unexpected(std::move(*latest));
  }
  return figures;
}

std::vector<Manager::Candidate> Manager::collect_candidates() {
  ProfileSpan scan(counters.scan_ns);
  counters.maintenance_scans.fetch_add(1, std::memory_order_relaxed);
  std::vector<Candidate> candidates;
  {
    std::lock_guard lock(registry_lock_);
    counters.entries_scanned.fetch_add(registry_.size(), std::memory_order_relaxed);
    candidates.reserve(registry_.size());
    // Compacts the registry in place while taking the live entries. A lease
    // only sets `touched`; the fresh use stamp is given here.
    std::erase_if(registry_, [&](const std::weak_ptr<Entry>& weak) {
      std::shared_ptr<Entry> entry = weak.lock();
      if (!entry) return true;
      if (entry->touched.exchange(false, std::memory_order_relaxed)) {
        entry->last_use.store(tick(), std::memory_order_relaxed);
      }
      // The key is read once: a class may change under us, and sorting on
      // moving keys would break the sort.
      candidates.push_back(Candidate{entry->paging_class.load(std::memory_order_relaxed),
                                     entry->last_use.load(std::memory_order_relaxed), entry->id,
                                     std::move(entry)});
      return false;
    });
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.paging_class, a.last_use, a.id) < std::tie(b.paging_class, b.last_use, b.id);
  });
  return candidates;
}

std::expected<void, Error> Manager::page_out(Entry& x, std::uint64_t compressed_cap) {
  const auto pinned = [&] { return x.pins.load(std::memory_order_acquire) > 0; };
  if (pinned()) return {};
  std::shared_lock shared(x.state_lock, std::try_to_lock);
  if (!shared.owns_lock() || pinned()) return {};

  // Take a copy of what is to be encoded or written, then let go of the lock.
  Encoded work;
  std::uint64_t writes = 0;
  bool from_resident = false;
  try {
    if (auto* resident = std::get_if<Resident>(&x.state)) {
      if (resident->backing) {
        // An identical copy is already on disk: drop the bytes, write nothing.
        shared.unlock();
        std::unique_lock exclusive(x.state_lock, std::try_to_lock);
        if (!exclusive.owns_lock() || pinned()) return {};
        resident = std::get_if<Resident>(&x.state);
        if (resident == nullptr || !resident->backing) return {};
        files::DiskBlock file = std::move(*resident->backing);
        x.state = OnDisk{std::move(file)};
        counters.resident_bytes.fetch_sub(x.bytes, std::memory_order_relaxed);
        counters.blocks_to_disk.fetch_add(1, std::memory_order_relaxed);
        paged.store(true);
        return {};
      }
      const std::vector<std::byte> copy = resident->bytes;
      writes = x.writes.load(std::memory_order_acquire);
      shared.unlock();
      ProfileSpan encoding(counters.encode_ns);
      work = encode(copy, x.element_size);
      from_resident = true;
    } else if (auto* compressed = std::get_if<Compressed>(&x.state)) {
      work = Encoded{compressed->encoded, compressed->crc32, compressed->codec};
      writes = x.writes.load(std::memory_order_acquire);
      shared.unlock();
    } else {
      return {};  // already on disk
    }
  } catch (const std::bad_alloc&) {
    // No room for the working copy: the block stays where it is.
    return std::unexpected(Error::out_of_memory(x.bytes));
  }

  const std::uint64_t resident_now = load(counters.resident_bytes);
  const std::uint64_t compressed_now = load(counters.compressed_bytes);
  const std::uint64_t projected_resident =
      from_resident ? saturating_sub(resident_now, x.bytes) : resident_now;
  const std::uint64_t projected_compressed =
      from_resident ? saturating_add(compressed_now, work.payload.size()) : compressed_now;

  std::optional<files::DiskBlock> file;
  if (projected_compressed > compressed_cap ||
      saturating_add(projected_resident, projected_compressed) > load(memory_limit)) {
    auto written = files::write_block_file(current_disks(), x.id, work, x.element_size, x.bytes);
    if (!written) return std::unexpected(std::move(written.error()));
    file = std::move(*written);
  } else if (!from_resident) {
    return {};  // stays compressed in memory, as it is
  }

  std::unique_lock exclusive(x.state_lock, std::try_to_lock);
  const bool unchanged =
      exclusive.owns_lock() && !pinned() && x.writes.load(std::memory_order_acquire) == writes &&
      (from_resident ? std::holds_alternative<Resident>(x.state) && !std::get<Resident>(x.state).backing
                     : std::holds_alternative<Compressed>(x.state));
  if (!unchanged) {
    if (file) file->remove();  // also gives the reservation back
    return {};
  }

  if (from_resident) {
    counters.resident_bytes.fetch_sub(x.bytes, std::memory_order_relaxed);
    counters.bytes_encoded.fetch_add(x.bytes, std::memory_order_relaxed);
    counters.encoded_bytes.fetch_add(work.payload.size(), std::memory_order_relaxed);
  } else {
    counters.compressed_bytes.fetch_sub(std::get<Compressed>(x.state).encoded.size(),
                                        std::memory_order_relaxed);
  }
  paged.store(true);
  if (file) {
    counters.disk_bytes.fetch_add(file->length, std::memory_order_relaxed);
    counters.blocks_to_disk.fetch_add(1, std::memory_order_relaxed);
    x.state = OnDisk{std::move(*file)};
  } else {
    counters.compressed_bytes.fetch_add(work.payload.size(), std::memory_order_relaxed);
    x.state = Compressed{std::move(work.payload), work.crc32, work.codec};
  }
  return {};
}

}  // namespace zelvo_scratch
