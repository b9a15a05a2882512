#pragma once
// Admission of a tiled operation's working memory and persistent storage
// against one process-wide pool, and tickets that draw one run's working
// bytes from an admission.
//
// Calling order: plan(); AdmissionPool::reserve_sampled() with the plan's
// figures and a fresh availability sample; Ticket::acquire() on the
// reservation for the plan's total; run tile by tile; drop the ticket, then
// the reservation. Dropping the last handle of a reservation's Charge gives
// its amounts back to the pool.

#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "zelvo/zelvo-tiled/src/error.hpp"

namespace zelvo_tiled {

namespace admission_detail {
struct PoolState;
struct Remaining;
}  // namespace admission_detail

// The caller's reading of the machine at admission time.
struct Sample {
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();  // working memory limit
  std::uint64_t in_use = 0;  // bytes in use outside the pool
  std::uint64_t free = std::numeric_limits<std::uint64_t>::max();  // free memory the system reports
  std::uint64_t storage = 0;  // persistent capacity outside memory (scratch disk space)

  friend bool operator==(const Sample&, const Sample&) = default;
};

// The pool's sums over all live charges.
struct PoolUsage {
  std::uint64_t work = 0;
  std::uint64_t persistent = 0;

  friend bool operator==(const PoolUsage&, const PoolUsage&) = default;
};

// One admitted reservation's share of the pool, given back when the last
// handle to it goes.
class Charge {
 public:
  ~Charge();
  Charge(const Charge&) = delete;
  Charge& operator=(const Charge&) = delete;

  std::uint64_t work() const { return work_; }
  std::uint64_t persistent() const { return persistent_; }

 private:
  friend class AdmissionPool;
  Charge(std::shared_ptr<admission_detail::PoolState> pool, std::uint64_t work,
         std::uint64_t persistent);

  std::shared_ptr<admission_detail::PoolState> pool_;
  std::uint64_t work_;
  std::uint64_t persistent_;
};

// A successful admission. Copies share the charge and the remaining count.
class Reservation {
 public:
  const std::shared_ptr<const Charge>& charge() const { return charge_; }
  // Working bytes still free for tickets (starts at the admitted work).
  std::expected<std::uint64_t, Error> remaining() const;

 private:
  friend class AdmissionPool;
  friend class Ticket;
  Reservation(std::shared_ptr<const Charge> charge,
              std::shared_ptr<admission_detail::Remaining> remaining)
      : charge_(std::move(charge)), remaining_(std::move(remaining)) {}

  std::shared_ptr<const Charge> charge_;
  std::shared_ptr<admission_detail::Remaining> remaining_;
};

// Working bytes drawn from a reservation for one run; dropping the ticket
// gives them back to the reservation.
class Ticket {
 public:
  // Refused with WorkingRam (operation "ticket") when the reservation has
  // fewer than `amount` bytes left.
  static std::expected<Ticket, Error> acquire(const Reservation& reservation,
                                              std::uint64_t amount);

  Ticket(Ticket&& other) noexcept;
  Ticket& operator=(Ticket&& other) noexcept;
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  ~Ticket();

  std::uint64_t amount() const { return amount_; }

 private:
  Ticket(std::shared_ptr<admission_detail::Remaining> remaining, std::uint64_t amount)
      : remaining_(std::move(remaining)), amount_(amount) {}
  void release() noexcept;

  std::shared_ptr<admission_detail::Remaining> remaining_;
  std::uint64_t amount_;
};

// A shared handle to one lock-guarded pool; copies share it.
class AdmissionPool {
 public:
  // A new pool: no limits sampled yet, no cap, nothing admitted.
  AdmissionPool();

  // The pool the whole process shares, created on first use.
  static AdmissionPool process();

  // Admits `work` working bytes and `persistent` bytes of storage against
  // the sums already admitted. `new_cap` replaces the pool's cap on the
  // share of free working memory persistent data may take; without it the
  // stored cap applies. A refusal leaves the pool as it was.
  std::expected<Reservation, Error> reserve_sampled(std::uint64_t work, std::uint64_t persistent,
                                                    const Sample& sample,
                                                    std::optional<std::uint64_t> new_cap,
                                                    std::string_view operation) const;

  std::expected<PoolUsage, Error> used() const;

 private:
  // The outcome of the locked part of an admission; errors are built after
  // the lock is released, since building them allocates.
  struct Refusal {
    enum Kind { None, Poisoned, Overflow, WorkingRam, PersistentStorage };
    Kind kind;
    std::uint64_t needed = 0;
    std::uint64_t available = 0;
    const char* quantity = "";
  };
  Refusal admit(std::uint64_t work, std::uint64_t persistent, const Sample& sample,
                std::optional<std::uint64_t> new_cap) const;

  std::shared_ptr<admission_detail::PoolState> state_;
};

}  // namespace zelvo_tiled
