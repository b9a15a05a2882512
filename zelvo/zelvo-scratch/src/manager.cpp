#include "zelvo/zelvo-scratch/src/manager.hpp"

#include <algorithm>
#include <utility>

#include "zelvo/zelvo-scratch/src/entry.hpp"
#include "zelvo/zelvo-scratch/src/nonblocking.hpp"

namespace zelvo_scratch {

bool budget_exceeded(std::uint64_t resident, std::uint64_t compressed, std::uint64_t memory_limit,
                     std::uint64_t compressed_limit, std::uint64_t memory_ceiling) {
  std::uint64_t in_memory;
  if (__builtin_add_overflow(resident, compressed, &in_memory)) in_memory = kNoLimit;
  return in_memory > std::min(memory_limit, memory_ceiling) ||
         compressed > std::min(memory_ceiling / 8, compressed_limit);
}

const std::shared_ptr<Manager>& Manager::global() {
  static const std::shared_ptr<Manager> manager(new Manager());
  return manager;
}

std::uint64_t Manager::tick(std::uint64_t count) {
  return use_clock_.fetch_add(count, std::memory_order_relaxed);
}

bool Manager::over_budget() const {
  return budget_exceeded(counters.resident_bytes.load(std::memory_order_relaxed),
                         counters.compressed_bytes.load(std::memory_order_relaxed),
                         memory_limit.load(std::memory_order_relaxed),
                         compressed_limit.load(std::memory_order_relaxed),
                         memory_ceiling.load(std::memory_order_relaxed));
}

void Manager::notify() {}

std::expected<UsageStats, Error> Manager::maintain() {
  if (nonblocking()) {
    notify();
    return quick_stats();
  }
  std::lock_guard lock(maintenance_lock_);
  // No configuration can be applied yet, and nothing pages before one is.
  return quick_stats();
}

UsageStats Manager::quick_stats() const {
  const auto load = [](const std::atomic<std::uint64_t>& v) {
    return v.load(std::memory_order_relaxed);
  };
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

}  // namespace zelvo_scratch
