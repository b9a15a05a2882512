#include "zelvo/zelvo-tiled/src/admission.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace zelvo_tiled {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

Sample free_memory(std::uint64_t free, std::uint64_t storage = 0) {
  return Sample{.limit = kMax, .in_use = 0, .free = free, .storage = storage};
}

PoolUsage used(const AdmissionPool& pool) { return pool.used().value(); }

TEST(TiledAdmission, NewPoolIsEmptyAndReservationsMoveTheSumsExactly) {
  AdmissionPool pool;
  EXPECT_EQ(used(pool), (PoolUsage{0, 0}));
  {
    auto first = pool.reserve_sampled(300, 50, free_memory(1'000, 100), std::nullopt, "Crop");
    ASSERT_TRUE(first);
    EXPECT_EQ(used(pool), (PoolUsage{300, 50}));
    EXPECT_EQ(first->remaining(), 300u);
    EXPECT_EQ(first->charge()->work(), 300u);
    EXPECT_EQ(first->charge()->persistent(), 50u);
    {
      auto second = pool.reserve_sampled(200, 0, free_memory(1'000), std::nullopt, "Trim");
      ASSERT_TRUE(second);
      EXPECT_EQ(used(pool), (PoolUsage{500, 50}));
    }
    EXPECT_EQ(used(pool), (PoolUsage{300, 50}));
  }
  EXPECT_EQ(used(pool), (PoolUsage{0, 0}));
}

TEST(TiledAdmission, WorkingMemoryIsTheSmallerOfFreeAndLimitLessInUse) {
  struct Case {
    const char* name;
    Sample sample;
    std::uint64_t work;
    std::uint64_t available;  // expected in the refusal
  };
  const Case cases[] = {
      {"free", {.limit = 10'000, .in_use = 0, .free = 1'000}, 1'001, 1'000},
      {"limit less in use", {.limit = 5'000, .in_use = 4'500, .free = 10'000}, 501, 500},
      {"in use above limit", {.limit = 100, .in_use = 200, .free = 10'000}, 0, 0},
  };
  for (const Case& c : cases) {
    AdmissionPool pool;
    auto held = pool.reserve_sampled(0, 0, free_memory(kMax), std::nullopt, "held");
    auto refused = pool.reserve_sampled(c.work, 0, c.sample, std::nullopt, "Canvas Size");
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(),
              Error::resource(Resource::WorkingRam, c.work, c.available, "Canvas Size"))
        << c.name;
    EXPECT_EQ(used(pool), (PoolUsage{0, 0})) << c.name;
    // One byte less fits (except when the limit is already exceeded).
    if (c.work > 0) {
      EXPECT_TRUE(pool.reserve_sampled(c.work - 1, 0, c.sample, std::nullopt, "x")) << c.name;
    }
  }
}

TEST(TiledAdmission, LiveChargesCountAgainstEveryNewAdmission) {
  AdmissionPool pool;
  auto first = pool.reserve_sampled(600, 0, free_memory(1'000), std::nullopt, "Rotate");
  ASSERT_TRUE(first);
  auto second = pool.reserve_sampled(500, 0, free_memory(1'000), std::nullopt, "Rotate");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), Error::resource(Resource::WorkingRam, 1'100, 1'000, "Rotate"));
  EXPECT_EQ(used(pool), (PoolUsage{600, 0}));
}

TEST(TiledAdmission, PersistentCapacityIsCappedFreeWorkPlusStorage) {
  // A = 1,000, W = 400: min(cap 300, 600) + storage 100 = 400.
  AdmissionPool pool;
  auto refused = pool.reserve_sampled(400, 401, free_memory(1'000, 100), 300, "Upscale");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Error::resource(Resource::PersistentStorage, 401, 400, "Upscale"));
  EXPECT_EQ(refused.error().message(),
            "Upscale needs 401 bytes/units of Result and History storage; 400 available. Release "
            "competing work, increase this resource limit, or select a supported bounded "
            "adapter.");
  EXPECT_EQ(used(pool), (PoolUsage{0, 0}));
  auto fits = pool.reserve_sampled(400, 400, free_memory(1'000, 100), 300, "Upscale");
  ASSERT_TRUE(fits);
  EXPECT_EQ(used(pool), (PoolUsage{400, 400}));
}

TEST(TiledAdmission, CapIsKeptOnlyByASuccessfulAdmission) {
  AdmissionPool pool;
  ASSERT_TRUE(pool.reserve_sampled(0, 0, free_memory(1'000), 300, "set cap"));
  // Refused: the new cap 0 must not be stored.
  ASSERT_FALSE(pool.reserve_sampled(2'000, 0, free_memory(1'000), 0, "refused"));
  // Without a new cap the stored 300 applies: 301 > min(300, 1,000).
  auto over = pool.reserve_sampled(0, 301, free_memory(1'000), std::nullopt, "uses cap");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().resource_error()->available, 300u);
  EXPECT_TRUE(pool.reserve_sampled(0, 300, free_memory(1'000), std::nullopt, "uses cap"));
}

TEST(TiledAdmission, OverflowsNameTheirQuantity) {
  AdmissionPool pool;
  auto big = pool.reserve_sampled(kMax, kMax, free_memory(kMax, kMax), kMax, "big");
  ASSERT_TRUE(big);
  EXPECT_EQ(pool.reserve_sampled(1, 0, free_memory(kMax), std::nullopt, "x").error(),
            Error::overflow("aggregate work"));
  EXPECT_EQ(pool.reserve_sampled(0, 1, free_memory(kMax), std::nullopt, "x").error(),
            Error::overflow("aggregate persistent"));

  AdmissionPool other;
  EXPECT_EQ(other.reserve_sampled(0, 0, free_memory(10, kMax), std::nullopt, "x").error(),
            Error::overflow("persistent capacity"));
  EXPECT_EQ(used(other), (PoolUsage{0, 0}));
}

TEST(TiledAdmission, ChargeOutlivesItsReservation) {
  AdmissionPool pool;
  std::shared_ptr<const Charge> kept;
  {
    auto reservation = pool.reserve_sampled(10, 20, free_memory(100, 100), std::nullopt, "x");
    ASSERT_TRUE(reservation);
    kept = reservation->charge();
  }
  EXPECT_EQ(used(pool), (PoolUsage{10, 20}));
  kept.reset();
  EXPECT_EQ(used(pool), (PoolUsage{0, 0}));
}

TEST(TiledAdmission, ProcessPoolIsOneSharedPool) {
  auto reservation =
      AdmissionPool::process().reserve_sampled(7, 3, free_memory(100, 100), std::nullopt, "x");
  ASSERT_TRUE(reservation);
  EXPECT_EQ(used(AdmissionPool::process()), (PoolUsage{7, 3}));
}

TEST(TiledAdmission, ConcurrentAdmissionsBalanceToZero) {
  AdmissionPool pool;
  std::vector<std::jthread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([pool] {
      for (int i = 0; i < 2'000; ++i) {
        auto r = pool.reserve_sampled(3, 5, free_memory(64, 64), std::nullopt, "x");
        if (r) {
          auto ticket = Ticket::acquire(*r, 2);
          EXPECT_TRUE(ticket);
        }
      }
    });
  }
  threads.clear();
  EXPECT_EQ(used(pool), (PoolUsage{0, 0}));
}

TEST(TiledTicket, DrawsFromTheReservationAndGivesBackOnDrop) {
  AdmissionPool pool;
  auto reservation = pool.reserve_sampled(1'000, 0, free_memory(kMax), std::nullopt, "Crop");
  ASSERT_TRUE(reservation);
  {
    auto first = Ticket::acquire(*reservation, 600);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->amount(), 600u);
    EXPECT_EQ(reservation->remaining(), 400u);

    auto second = Ticket::acquire(*reservation, 500);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), Error::resource(Resource::WorkingRam, 500, 400, "ticket"));
    EXPECT_EQ(second.error().message(),
              "ticket needs 500 bytes/units of Working RAM; 400 available. Release competing "
              "work, increase this resource limit, or select a supported bounded adapter.");
    EXPECT_EQ(reservation->remaining(), 400u);

    // A moved ticket gives its amount back once.
    Ticket moved = std::move(*first);
    EXPECT_EQ(reservation->remaining(), 400u);
  }
  EXPECT_EQ(reservation->remaining(), 1'000u);
  auto whole = Ticket::acquire(*reservation, 1'000);
  ASSERT_TRUE(whole);
  EXPECT_EQ(reservation->remaining(), 0u);
  // Tickets do not touch the pool's sums.
  EXPECT_EQ(used(pool), (PoolUsage{1'000, 0}));
}

TEST(TiledTicket, MoveAssignmentReleasesTheOverwrittenTicket) {
  AdmissionPool pool;
  auto reservation = pool.reserve_sampled(10, 0, free_memory(kMax), std::nullopt, "x");
  auto a = Ticket::acquire(*reservation, 3);
  auto b = Ticket::acquire(*reservation, 4);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(reservation->remaining(), 3u);
  *a = std::move(*b);
  EXPECT_EQ(a->amount(), 4u);
  EXPECT_EQ(reservation->remaining(), 6u);
}

}  // namespace
}  // namespace zelvo_tiled
