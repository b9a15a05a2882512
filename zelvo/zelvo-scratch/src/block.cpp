#include "zelvo/zelvo-scratch/src/block.hpp"

#include <new>
#include <utility>

#include "libs/base/panic.hpp"
#include "zelvo/zelvo-scratch/src/entry.hpp"
#include "zelvo/zelvo-scratch/src/failure.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"
#include "zelvo/zelvo-scratch/src/nonblocking.hpp"

namespace zelvo_scratch {

// ---- Pin ----

Pin::Pin(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {
  entry_->pins.fetch_add(1, std::memory_order_acq_rel);
}

Pin& Pin::operator=(Pin&& other) noexcept {
  if (this != &other) {
    release();
    entry_ = std::move(other.entry_);
  }
  return *this;
}

Pin::~Pin() { release(); }

void Pin::release() {
  if (!entry_) return;
  entry_->pins.fetch_sub(1, std::memory_order_acq_rel);
  // Releasing never runs maintenance, it only wakes the worker.
  if (entry_->manager->over_budget()) entry_->manager->notify();
  entry_.reset();
}

// ---- Leases ----

ReadLease& ReadLease::operator=(ReadLease&& other) noexcept {
  if (this != &other) {
    if (lock_.owns_lock()) lock_.unlock();
    pin_.release();
    pin_ = std::move(other.pin_);
    lock_ = std::move(other.lock_);
    bytes_ = other.bytes_;
  }
  return *this;
}

WriteLease& WriteLease::operator=(WriteLease&& other) noexcept {
  if (this != &other) {
    if (lock_.owns_lock()) lock_.unlock();
    pin_.release();
    pin_ = std::move(other.pin_);
    lock_ = std::move(other.lock_);
    bytes_ = other.bytes_;
  }
  return *this;
}

// ---- Block ----

namespace {

// Under a lease the state is resident by construction; anything else is a
// broken invariant of the lease code itself.
Resident& resident_under_lease(Entry& entry) {
  auto* resident = std::get_if<Resident>(&entry.state);
  if (resident == nullptr) MW_PANIC("scratch block is not resident under a lease");
  return *resident;
}

void maintain_inline_if_over_budget(Manager& manager) {
  if (manager.over_budget() && !nonblocking()) (void)manager.maintain();
}

}  // namespace

Block::Block(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}

Block::~Block() = default;

std::expected<Block, Error> Block::try_new(std::vector<std::byte> bytes,
                                           std::size_t element_size) {
  const std::shared_ptr<Manager>& manager = Manager::global();
  const std::uint64_t length = bytes.size();
  const std::uint64_t id = manager->tick(2);

  std::shared_ptr<Entry> entry;
  try {
    entry = std::make_shared<Entry>(manager, id, id + 1, std::move(bytes), element_size);
    manager->register_entry(entry);
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::out_of_memory(length));
  }

  if (manager->over_budget() && !nonblocking()) (void)manager->maintain();
  if (manager->over_budget()) manager->notify();
  if (manager->over_budget()) {
    if (nonblocking()) {
      manager->notify();
      return std::unexpected(Error::out_of_memory(length));
    }
    // Success here returns the block even when the budget stays exceeded.
    if (auto result = manager->maintain(); !result) return std::unexpected(result.error());
  }
  return Block(std::move(entry));
}

std::expected<ReadLease, Error> Block::read() const {
  Entry& entry = *entry_;
  Manager& manager = *entry.manager;
  Pin pin(entry_);
  manager.counters.reads.fetch_add(1, std::memory_order_relaxed);

  {
    std::shared_lock lock(entry.state_lock);
    if (auto* resident = std::get_if<Resident>(&entry.state)) {
      manager.counters.resident_hits.fetch_add(1, std::memory_order_relaxed);
      entry.touched.store(true, std::memory_order_relaxed);
      return ReadLease(std::move(pin), std::move(lock), resident->bytes);
    }
  }
  if (auto paged_in = entry.page_in(); !paged_in) {
    manager.report(paged_in.error());
    return std::unexpected(std::move(paged_in.error()));  // the pin is released
  }
  maintain_inline_if_over_budget(manager);  // the pinned block is never chosen

  entry.touched.store(true, std::memory_order_relaxed);
  std::shared_lock lock(entry.state_lock);
  return ReadLease(std::move(pin), std::move(lock), resident_under_lease(entry).bytes);
}

ReadLease Block::read_or_fail() const {
  auto lease = read();
  if (!lease) fail(std::move(lease.error()));
  return std::move(*lease);
}

std::expected<WriteLease, Error> Block::write() const {
  Entry& entry = *entry_;
  Manager& manager = *entry.manager;
  Pin pin(entry_);

  // Paged in as a reader pages in: only page_in() makes a block resident,
  // which keeps a concurrent page-in from waiting on this lease's readers.
  if (auto paged_in = entry.page_in(); !paged_in) {
    manager.report(paged_in.error());
    return std::unexpected(std::move(paged_in.error()));
  }
  std::unique_lock lock(entry.state_lock);  // resident while pinned
  Resident& resident = resident_under_lease(entry);
  if (resident.backing) {
    manager.counters.disk_bytes.fetch_sub(resident.backing->length, std::memory_order_relaxed);
    resident.backing->remove();
    resident.backing.reset();
  }
  // Safe with our own exclusive lock held: maintenance only tries block locks.
  maintain_inline_if_over_budget(manager);

  entry.writes.fetch_add(1, std::memory_order_relaxed);
  entry.touched.store(true, std::memory_order_relaxed);
  return WriteLease(std::move(pin), std::move(lock), resident.bytes);
}

std::expected<void, Error> Block::verify() const {
  Entry& entry = *entry_;
  Pin pin(entry_);
  std::expected<void, Error> result;
  {
    std::shared_lock lock(entry.state_lock);
    result = entry.check_locked();
    if (!result) entry.manager->report(result.error());
  }
  pin.release();  // wakes the worker when over budget
  return result;
}

std::uint64_t Block::id() const { return entry_->id; }

std::size_t Block::bytes() const { return entry_->bytes; }

std::size_t Block::element_size() const { return entry_->element_size; }

std::uint32_t Block::pins() const { return entry_->pins.load(std::memory_order_acquire); }

std::uint64_t Block::writes() const { return entry_->writes.load(std::memory_order_relaxed); }

bool Block::touched() const { return entry_->touched.load(std::memory_order_relaxed); }

std::uint8_t Block::paging_class() const {
  return entry_->paging_class.load(std::memory_order_relaxed);
}

void Block::set_paging_class(std::uint8_t paging_class) const {
  entry_->paging_class.store(paging_class, std::memory_order_relaxed);
}

}  // namespace zelvo_scratch
