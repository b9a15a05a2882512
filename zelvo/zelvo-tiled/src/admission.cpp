#include "zelvo/zelvo-tiled/src/admission.hpp"

#include <algorithm>
#include <string>

#include "libs/base/num_cast.hpp"
#include "libs/base/panic.hpp"
#include "libs/base/poison_mutex.hpp"

namespace zelvo_tiled {

using marblewick_base::PoisonMutex;

namespace admission_detail {

struct PoolState {
  PoisonMutex mutex;
  Sample sample;  // the last admitted sample
  std::uint64_t cap = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t work = 0;
  std::uint64_t persistent = 0;
};

struct Remaining {
  explicit Remaining(std::uint64_t bytes) : bytes(bytes) {}
  PoisonMutex mutex;
  std::uint64_t bytes;
};

}  // namespace admission_detail

// Releases run even on a poisoned lock, whose figures may be half updated:
// they saturate rather than wrap.
using marblewick_base::saturating_add;
using marblewick_base::saturating_sub;

Charge::Charge(std::shared_ptr<admission_detail::PoolState> pool, std::uint64_t work,
               std::uint64_t persistent)
    : pool_(std::move(pool)), work_(work), persistent_(persistent) {}

Charge::~Charge() {
  PoisonMutex::Guard guard(pool_->mutex);
  pool_->work = saturating_sub(pool_->work, work_);
  pool_->persistent = saturating_sub(pool_->persistent, persistent_);
}

std::expected<std::uint64_t, Error> Reservation::remaining() const {
  PoisonMutex::Guard guard(remaining_->mutex);
  if (guard.poisoned()) return std::unexpected(Error{Poisoned{}});
  return remaining_->bytes;
}

std::expected<Ticket, Error> Ticket::acquire(const Reservation& reservation,
                                             std::uint64_t amount) {
  admission_detail::Remaining& remaining = *reservation.remaining_;
  std::uint64_t short_of = 0;  // what was left when refused
  {
    PoisonMutex::Guard guard(remaining.mutex);
    if (guard.poisoned()) return std::unexpected(Error{Poisoned{}});
    if (remaining.bytes >= amount) {
      remaining.bytes -= amount;
      return Ticket(reservation.remaining_, amount);
    }
    short_of = remaining.bytes;
  }
  return std::unexpected(Error::resource(Resource::WorkingRam, amount, short_of, "ticket"));
}

Ticket::Ticket(Ticket&& other) noexcept
    : remaining_(std::move(other.remaining_)), amount_(other.amount_) {}

Ticket& Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    release();
    remaining_ = std::move(other.remaining_);
    amount_ = other.amount_;
  }
  return *this;
}

Ticket::~Ticket() { release(); }

void Ticket::release() noexcept {
  if (!remaining_) return;
  {
    PoisonMutex::Guard guard(remaining_->mutex);
    remaining_->bytes = saturating_add(remaining_->bytes, amount_);
  }
  remaining_.reset();
}

AdmissionPool::AdmissionPool() : state_(std::make_shared<admission_detail::PoolState>()) {}

AdmissionPool AdmissionPool::process() {
  static const AdmissionPool pool;
  return pool;
}

std::expected<Reservation, Error> AdmissionPool::reserve_sampled(
    std::uint64_t work, std::uint64_t persistent, const Sample& sample,
    std::optional<std::uint64_t> new_cap, std::string_view operation) const {
  // Everything that allocates happens outside the lock, so nothing can throw
  // while it is held. The charge starts empty and takes its amounts only on
  // success: a refused admission drops it without touching the sums.
  auto remaining = std::make_shared<admission_detail::Remaining>(work);
  std::shared_ptr<Charge> charge(new Charge(state_, 0, 0));

  const Refusal refusal = admit(work, persistent, sample, new_cap);
  switch (refusal.kind) {
    case Refusal::None:
      charge->work_ = work;
      charge->persistent_ = persistent;
      return Reservation(std::move(charge), std::move(remaining));
    case Refusal::Poisoned:
      return std::unexpected(Error{Poisoned{}});
    case Refusal::Overflow:
      return std::unexpected(Error::overflow(refusal.quantity));
    case Refusal::WorkingRam:
      return std::unexpected(Error::resource(Resource::WorkingRam, refusal.needed,
                                             refusal.available, std::string(operation)));
    case Refusal::PersistentStorage:
      return std::unexpected(Error::resource(Resource::PersistentStorage, refusal.needed,
                                             refusal.available, std::string(operation)));
  }
  MW_PANIC("admission outcome out of range");
}

AdmissionPool::Refusal AdmissionPool::admit(std::uint64_t work, std::uint64_t persistent,
                                            const Sample& sample,
                                            std::optional<std::uint64_t> new_cap) const {
  using Kind = Refusal::Kind;
  PoisonMutex::Guard guard(state_->mutex);
  if (guard.poisoned()) return {Kind::Poisoned};
  const std::uint64_t cap = new_cap.value_or(state_->cap);

  std::uint64_t aggregate_work = 0;
  if (__builtin_add_overflow(work, state_->work, &aggregate_work)) {
    return {Kind::Overflow, 0, 0, "aggregate work"};
  }
  std::uint64_t aggregate_persistent = 0;
  if (__builtin_add_overflow(persistent, state_->persistent, &aggregate_persistent)) {
    return {Kind::Overflow, 0, 0, "aggregate persistent"};
  }

  const bool over_limit = sample.limit < sample.in_use;
  const std::uint64_t available =
      over_limit ? 0 : std::min(sample.free, sample.limit - sample.in_use);
  if (over_limit || available < aggregate_work) {
    return {Kind::WorkingRam, aggregate_work, available};
  }

  std::uint64_t capacity = 0;
  if (__builtin_add_overflow(std::min(cap, available - aggregate_work), sample.storage,
                             &capacity)) {
    return {Kind::Overflow, 0, 0, "persistent capacity"};
  }
  if (capacity < aggregate_persistent) {
    return {Kind::PersistentStorage, aggregate_persistent, capacity};
  }

  state_->sample = sample;
  state_->cap = cap;
  state_->work = aggregate_work;
  state_->persistent = aggregate_persistent;
  return {Kind::None};
}

std::expected<PoolUsage, Error> AdmissionPool::used() const {
  PoisonMutex::Guard guard(state_->mutex);
  if (guard.poisoned()) return std::unexpected(Error{Poisoned{}});
  return PoolUsage{state_->work, state_->persistent};
}

}  // namespace zelvo_tiled
