#include "zelvo/zelvo-scratch/src/manager.hpp"

#include "libs/base/num_cast.hpp"

#include <algorithm>
#include <utility>

#include "zelvo/zelvo-scratch/src/entry.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"

namespace zelvo_scratch {
namespace {

using marblewick_base::saturating_add;

std::uint64_t load(const std::atomic<std::uint64_t>& v) { return v.load(std::memory_order_relaxed); }

}  // namespace

bool budget_exceeded(std::uint64_t resident, std::uint64_t compressed, std::uint64_t memory_limit,
                     std::uint64_t compressed_limit, std::uint64_t memory_ceiling) {
  return saturating_add(resident, compressed) > std::min(memory_limit, memory_ceiling) ||
         compressed > std::min(memory_ceiling / 8, compressed_limit);
}

const std::shared_ptr<Manager>& Manager::global() {
  static const std::shared_ptr<Manager> manager = [] {
    std::shared_ptr<Manager> created = create_with_worker();
    created->process_wide_.store(true);
    return created;
  }();
  return manager;
}

std::uint64_t Manager::tick(std::uint64_t count) {
  return use_clock_.fetch_add(count, std::memory_order_relaxed);
}

bool Manager::over_budget() const {
  return budget_exceeded(load(counters.resident_bytes), load(counters.compressed_bytes),
                         load(memory_limit), load(compressed_limit), load(memory_ceiling));
}

UsageStats Manager::quick_stats() const {
  UsageStats s;
  s.resident_bytes = load(counters.resident_bytes);
  s.compressed_bytes = load(counters.compressed_bytes);
  s.disk_bytes = load(counters.disk_bytes);
  s.scratch_limit = load(scratch_limit);
  s.memory_limit = load(memory_limit);
  s.reads = load(counters.reads);
  s.resident_hits = load(counters.resident_hits);
  s.page_ins = load(counters.page_ins);
  s.page_in_ns = load(counters.page_in_ns);
  s.blocks_to_disk = load(counters.blocks_to_disk);
  s.bytes_encoded = load(counters.bytes_encoded);
  s.encoded_bytes = load(counters.encoded_bytes);
  s.encode_ns = load(counters.encode_ns);
  s.maintenance_lock_wait_ns = load(counters.maintenance_lock_wait_ns);
  s.maintenance_scans = load(counters.maintenance_scans);
  s.entries_scanned = load(counters.entries_scanned);
  s.scan_ns = load(counters.scan_ns);
  s.maintenance_ns = load(counters.maintenance_ns);
  s.pinned_bytes = 0;
  s.over_budget = budget_exceeded(s.resident_bytes, s.compressed_bytes, s.memory_limit,
                                  load(compressed_limit), load(memory_ceiling));
  return s;
}

UsageStats Manager::stats() const {
  const std::optional<Configured> configured_now = configured();
  UsageStats s = quick_stats();

  s.disk_bytes = 0;
  for (const auto& disk : live_disks()) s.disk_bytes = saturating_add(s.disk_bytes, load(disk->held));
  s.scratch_limit = 0;
  for (const auto& disk : current_disks()) {
    s.scratch_limit = saturating_add(s.scratch_limit, load(disk->quota));
  }
  s.memory_limit = configured_now ? configured_now->memory_limit : kNoLimit;

  s.pinned_bytes = 0;
  {
    std::lock_guard lock(registry_lock_);
    for (const auto& weak : registry_) {
      const auto entry = weak.lock();
      if (entry && entry->pins.load(std::memory_order_acquire) > 0) {
        s.pinned_bytes = saturating_add(s.pinned_bytes, entry->bytes);
      }
    }
  }

  s.over_budget = configured_now &&
                  (saturating_add(s.resident_bytes, s.compressed_bytes) > configured_now->memory_limit ||
                   s.compressed_bytes > configured_now->compressed_limit);
  return s;
}

std::optional<Manager::Configured> Manager::configured() const {
  std::shared_lock lock(config_lock_);
  if (!config_) return std::nullopt;
  Configured out;
  out.disks = config_->disks;
  out.memory_limit = std::min(load(memory_ceiling), config_->memory_bytes);
  out.compressed_limit = std::min(out.memory_limit / 8, config_->compressed_bytes);
  return out;
}

void Manager::report(const Error& error) {
  std::string message = error.message();
  std::lock_guard lock(error_lock_);
  last_error_ = std::move(message);
}

std::optional<std::string> Manager::take_error() {
  std::lock_guard lock(error_lock_);
  return std::exchange(last_error_, std::nullopt);
}

void Manager::register_entry(const std::shared_ptr<Entry>& entry) {
  std::lock_guard lock(registry_lock_);
  // Amortised: dead references go at most once every 256 registrations.
  if (!registry_.empty() && registry_.size() % 256 == 0) {
    std::erase_if(registry_, [](const std::weak_ptr<Entry>& e) { return e.expired(); });
  }
  registry_.push_back(entry);
}

// ---- Disks and the usage cache ----

std::vector<std::shared_ptr<files::Disk>> Manager::current_disks() const {
  std::lock_guard lock(disks_lock_);
  return disks_;
}

std::vector<std::shared_ptr<files::Disk>> Manager::live_disks() const {
  std::vector<std::shared_ptr<files::Disk>> disks = current_disks();
  std::lock_guard lock(retired_lock_);
  for (const auto& weak : retired_) {
    auto disk = weak.lock();
    if (disk && std::find(disks.begin(), disks.end(), disk) == disks.end()) disks.push_back(std::move(disk));
  }
  return disks;
}

void Manager::refresh_usage_cache() {
  const std::vector<std::shared_ptr<files::Disk>> current = current_disks();
  std::map<std::string, DiskUsage> cache;
  for (const auto& disk : live_disks()) {
    DiskUsage& line = cache[paths::lexical_identity(disk->base)];
    line.bytes = saturating_add(line.bytes, load(disk->held));
    line.current = line.current || std::find(current.begin(), current.end(), disk) != current.end();
  }
  std::lock_guard lock(usage_lock_);
  usage_cache_ = std::move(cache);
}

std::optional<Manager::DiskUsage> Manager::cached_usage(const std::string& base_identity) const {
  std::unique_lock lock(usage_lock_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  const auto found = usage_cache_.find(base_identity);
  if (found == usage_cache_.end()) return std::nullopt;
  return found->second;
}

// ---- Configuration hooks ----

void Manager::install_locked(Config config, std::vector<std::shared_ptr<files::Disk>> disks) {
  std::uint64_t quotas = 0;
  for (const auto& disk : disks) quotas = saturating_add(quotas, load(disk->quota));
  scratch_limit.store(quotas, std::memory_order_relaxed);
  std::vector<std::shared_ptr<files::Disk>> previous;  // dropped after the locks
  {
    std::scoped_lock lock(disks_lock_, retired_lock_);
    std::erase_if(retired_, [](const std::weak_ptr<files::Disk>& d) { return d.expired(); });
    for (auto& old : disks_) {
      if (std::find(disks.begin(), disks.end(), old) == disks.end()) retired_.push_back(old);
    }
    previous = std::exchange(disks_, std::move(disks));
  }
  memory_limit.store(config.memory_bytes, std::memory_order_relaxed);
  compressed_limit.store(config.compressed_bytes, std::memory_order_relaxed);
  {
    std::unique_lock lock(config_lock_);
    config_ = std::move(config);
  }
  active.store(true);
  closed.store(false);
  notify();
  refresh_usage_cache();
}

void Manager::set_requested_limits(std::uint64_t memory_bytes, std::uint64_t compressed_bytes) {
  memory_limit.store(memory_bytes, std::memory_order_relaxed);
  compressed_limit.store(compressed_bytes, std::memory_order_relaxed);
  std::unique_lock lock(config_lock_);
  if (!config_) config_.emplace();
  config_->memory_bytes = memory_bytes;
  config_->compressed_bytes = compressed_bytes;
}

void Manager::uninstall_locked() {
  {
    std::unique_lock lock(config_lock_);
    config_.reset();
  }
  active.store(false);
  memory_limit.store(kNoLimit, std::memory_order_relaxed);
  compressed_limit.store(kNoLimit, std::memory_order_relaxed);
  scratch_limit.store(0, std::memory_order_relaxed);
  {
    std::lock_guard lock(usage_lock_);
    for (auto& [identity, line] : usage_cache_) line.current = false;
  }
  std::vector<std::shared_ptr<files::Disk>> previous;  // dropped after the locks
  {
    std::scoped_lock lock(disks_lock_, retired_lock_);
    std::erase_if(retired_, [](const std::weak_ptr<files::Disk>& d) { return d.expired(); });
    for (auto& disk : disks_) retired_.push_back(disk);
    previous = std::exchange(disks_, {});
  }
  notify();
}

void Manager::set_await_configuration(AwaitConfiguration hook) {
  await_configuration_.store(hook, std::memory_order_release);
}

}  // namespace zelvo_scratch
