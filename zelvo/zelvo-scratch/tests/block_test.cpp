#include "zelvo/zelvo-scratch/src/block.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "zelvo/zelvo-scratch/src/failure.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"
#include "zelvo/zelvo-scratch/src/nonblocking.hpp"

namespace zelvo_scratch {
namespace {

std::vector<std::byte> pattern(std::size_t length, unsigned seed = 0) {
  std::vector<std::byte> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::byte>((i * 7 + seed) & 0xff);
  return bytes;
}

Block make_block(std::size_t length, std::size_t element_size = 4, unsigned seed = 0) {
  auto block = Block::try_new(pattern(length, seed), element_size);
  EXPECT_TRUE(block.has_value());
  return std::move(*block);
}

Manager::Counters& counters() { return Manager::global()->counters; }

std::uint64_t load(const std::atomic<std::uint64_t>& v) { return v.load(); }

// Lowers the manager's limits for one test and puts them back.
class Limits {
 public:
  Limits(std::uint64_t memory, std::uint64_t compressed, std::uint64_t ceiling) {
    auto& m = *Manager::global();
    saved_[0] = m.memory_limit.exchange(memory);
    saved_[1] = m.compressed_limit.exchange(compressed);
    saved_[2] = m.memory_ceiling.exchange(ceiling);
  }
  ~Limits() {
    auto& m = *Manager::global();
    m.memory_limit = saved_[0];
    m.compressed_limit = saved_[1];
    m.memory_ceiling = saved_[2];
  }

 private:
  std::uint64_t saved_[3];
};

class NonblockingThread {
 public:
  NonblockingThread() { set_nonblocking(true); }
  ~NonblockingThread() { set_nonblocking(false); }
};

TEST(BlockTest, NewBlockIsResidentAndCountsItsBytes) {
  const std::uint64_t resident = load(counters().resident_bytes);
  {
    Block a = make_block(1000, 4);
    Block b = make_block(24, 3);
    EXPECT_EQ(load(counters().resident_bytes), resident + 1024);
    EXPECT_EQ(a.bytes(), 1000u);
    EXPECT_EQ(a.element_size(), 4u);
    EXPECT_EQ(b.element_size(), 3u);
    // Each creation takes two clock values: the id, then the first use stamp.
    EXPECT_EQ(b.id(), a.id() + 2);
    EXPECT_EQ(a.pins(), 0u);
    EXPECT_EQ(a.writes(), 0u);
    EXPECT_FALSE(a.touched());
    EXPECT_EQ(a.paging_class(), 2);
  }
  EXPECT_EQ(load(counters().resident_bytes), resident);
}

TEST(BlockTest, ReadLeasesShareAndPinUntilDropped) {
  Block block = make_block(256);
  const std::uint64_t reads = load(counters().reads);
  const std::uint64_t hits = load(counters().resident_hits);
  {
    auto first = block.read();
    ASSERT_TRUE(first.has_value());
    auto second = block.read();  // shared: does not wait for the first
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(block.pins(), 2u);
    EXPECT_TRUE(block.touched());
    const auto expected = pattern(256);
    ASSERT_EQ(first->bytes().size(), 256u);
    EXPECT_EQ(std::memcmp(first->bytes().data(), expected.data(), 256), 0);
    EXPECT_EQ(first->bytes().data(), second->bytes().data());
  }
  EXPECT_EQ(block.pins(), 0u);
  EXPECT_EQ(load(counters().reads), reads + 2);
  EXPECT_EQ(load(counters().resident_hits), hits + 2);
  EXPECT_EQ(block.writes(), 0u);
}

TEST(BlockTest, WriteLeaseChangesBytesAndCountsWrites) {
  Block block = make_block(64);
  const std::uint64_t reads = load(counters().reads);
  {
    auto lease = block.write();
    ASSERT_TRUE(lease.has_value());
    EXPECT_EQ(block.pins(), 1u);
    EXPECT_TRUE(block.touched());
    std::memset(lease->bytes().data(), 0xAB, lease->bytes().size());
  }
  EXPECT_EQ(block.pins(), 0u);
  EXPECT_EQ(block.writes(), 1u);
  EXPECT_EQ(load(counters().reads), reads);  // write leases are not reads
  (void)block.write();
  EXPECT_EQ(block.writes(), 2u);

  auto lease = block.read_or_fail();
  for (std::byte b : lease.bytes()) ASSERT_EQ(b, std::byte{0xAB});
}

TEST(BlockTest, MovingALeaseOverAnotherReleasesTheOldOne) {
  Block a = make_block(16);
  Block b = make_block(16);
  auto lease = a.read_or_fail();
  EXPECT_EQ(a.pins(), 1u);
  lease = b.read_or_fail();
  EXPECT_EQ(a.pins(), 0u);
  EXPECT_EQ(b.pins(), 1u);
  (void)a.write();  // a's lock was released too: this would hang otherwise

  auto w = a.write();
  ASSERT_TRUE(w.has_value());
  auto moved = std::move(*w);
  EXPECT_EQ(a.pins(), 1u);
}

TEST(BlockTest, WriteLeasesExcludeEachOtherAndReaders) {
  // Writers increment a counter held in the block; readers check that the
  // bytes never show a half-done update (all four bytes equal).
  Block block = Block::try_new(std::vector<std::byte>(4), 4).value();
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  std::atomic<int> torn{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if (t % 2 == 0) {
          auto lease = block.write().value();
          std::uint8_t v = static_cast<std::uint8_t>(lease.bytes()[0]);
          for (auto& b : lease.bytes()) b = static_cast<std::byte>(v + 1);
        } else {
          auto lease = block.read().value();
          auto bytes = lease.bytes();
          if (bytes[0] != bytes[1] || bytes[1] != bytes[2] || bytes[2] != bytes[3]) ++torn;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(block.writes(), std::uint64_t{kThreads / 2 * kRounds});
  EXPECT_EQ(static_cast<std::uint8_t>(block.read_or_fail().bytes()[0]),
            static_cast<std::uint8_t>(kThreads / 2 * kRounds));
  EXPECT_EQ(block.pins(), 0u);
}

TEST(BlockTest, ResidentOnlyModeNeverPages) {
  auto& m = *Manager::global();
  EXPECT_EQ(m.memory_limit.load(), kNoLimit);
  EXPECT_EQ(m.compressed_limit.load(), kNoLimit);
  EXPECT_EQ(m.memory_ceiling.load(), kNoLimit);
  EXPECT_FALSE(m.active.load());
  // `paged` never clears by itself, and other tests of this process page
  // blocks out. None is out now, so the flag starts clear here and is given
  // back at the end.
  ASSERT_EQ(load(counters().compressed_bytes), 0u);
  ASSERT_EQ(load(counters().disk_bytes), 0u);
  struct RestorePaged {
    bool was;
    ~RestorePaged() { if (was) Manager::global()->paged = true; }
  } const restore{m.paged.exchange(false)};

  const std::uint64_t page_ins = load(counters().page_ins);
  const std::uint64_t reads = load(counters().reads);
  const std::uint64_t hits = load(counters().resident_hits);
  std::vector<Block> blocks;
  for (int i = 0; i < 1000; ++i) blocks.push_back(make_block(4096, 4, i));
  EXPECT_FALSE(m.over_budget());
  for (const Block& b : blocks) (void)b.read_or_fail();
  for (const Block& b : blocks) ASSERT_TRUE(b.verify().has_value());

  EXPECT_EQ(load(counters().reads), reads + 1000);
  EXPECT_EQ(load(counters().resident_hits), hits + 1000);
  EXPECT_EQ(load(counters().page_ins), page_ins);
  EXPECT_EQ(load(counters().compressed_bytes), 0u);
  EXPECT_EQ(load(counters().disk_bytes), 0u);
  EXPECT_FALSE(m.paged.load());

  const auto stats = m.maintain();
  ASSERT_TRUE(stats.has_value());
  EXPECT_FALSE(stats->over_budget);
  EXPECT_EQ(stats->memory_limit, kNoLimit);
  EXPECT_EQ(stats->scratch_limit, 0u);
  EXPECT_GE(stats->resident_bytes, 1000u * 4096u);
}

TEST(BlockTest, BudgetTest) {
  constexpr std::uint64_t N = kNoLimit;
  struct Case {
    std::uint64_t resident, compressed, limit, compressed_limit, ceiling;
    bool exceeded;
  };
  const Case cases[] = {
      {0, 0, N, N, N, false},
      {N, 0, N, N, N, false},            // nothing exceeds the largest value
      {N, 1, N, N, N, false},            // R + C saturates rather than wrapping to 0
      {100, 0, 100, N, N, false},        // equal to the limit is within it
      {101, 0, 100, N, N, true},
      {60, 41, 100, N, N, true},         // resident and compressed count together
      {100, 0, N, N, 99, true},          // the ceiling caps the memory limit
      {100, 0, 99, N, 200, true},        // and the limit caps the ceiling
      {0, 10, N, 10, N, false},          // compressed equal to its limit
      {0, 11, N, 10, N, true},
      {0, 13, N, N, 100, true},          // compressed above ceiling / 8 (12)
      {0, 12, N, N, 100, false},
      {0, 12, N, 11, 100, true},         // the lower of the two compressed caps
  };
  for (const Case& c : cases) {
    EXPECT_EQ(budget_exceeded(c.resident, c.compressed, c.limit, c.compressed_limit, c.ceiling),
              c.exceeded)
        << c.resident << " " << c.compressed << " " << c.limit << " " << c.compressed_limit
        << " " << c.ceiling;
  }
}

TEST(BlockTest, NonblockingCreationOverBudgetFailsWithTheBlockLength) {
  const std::uint64_t resident = load(counters().resident_bytes);
  Limits limits(resident, kNoLimit, kNoLimit);  // any new byte exceeds the budget
  {
    NonblockingThread nb;
    auto block = Block::try_new(pattern(5000), 4);
    ASSERT_FALSE(block.has_value());
    EXPECT_EQ(block.error(), Error::out_of_memory(5000));
    EXPECT_EQ(load(counters().resident_bytes), resident);  // the dropped block left the figures
  }
  // A thread that may page runs maintenance, which succeeds with nothing to
  // page, so the block is returned although the budget stays exceeded.
  auto block = Block::try_new(pattern(5000), 4);
  ASSERT_TRUE(block.has_value());
  EXPECT_TRUE(Manager::global()->over_budget());
  EXPECT_TRUE(block->read().has_value());
}

// Pool work started from a NONBLOCKING thread (the interface thread) must
// not page inline either: the flag follows it onto the pool's threads.
TEST(BlockTest, PoolTasksOfANonblockingThreadAreNonblocking) {
  constexpr std::int64_t kTasks = 64;
  const std::uint64_t resident = load(counters().resident_bytes);
  std::vector<char> seen(kTasks, 0);
  std::atomic<int> refused{0};
  {
    Limits limits(resident, kNoLimit, kNoLimit);  // any new byte exceeds the budget
    NonblockingThread nb;
    marblewick_base::parallel_for_each(kTasks, [&](std::int64_t i) {
      seen[static_cast<std::size_t>(i)] = nonblocking();
      auto block = Block::try_new(pattern(5000), 4);
      if (!block && block.error() == Error::out_of_memory(5000)) ++refused;
    });
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kTasks);
  EXPECT_EQ(refused.load(), kTasks);
  EXPECT_EQ(load(counters().resident_bytes), resident);

  marblewick_base::parallel_for_each(kTasks, [&](std::int64_t i) {
    seen[static_cast<std::size_t>(i)] = nonblocking();
  });
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), kTasks);  // no pool thread keeps it
}

TEST(BlockTest, NonblockingMaintainReturnsTheQuickFigures) {
  Limits limits(0, kNoLimit, kNoLimit);
  NonblockingThread nb;
  auto stats = Manager::global()->maintain();
  ASSERT_TRUE(stats.has_value());
  EXPECT_EQ(stats->memory_limit, 0u);
  EXPECT_EQ(stats->pinned_bytes, 0u);
}

TEST(BlockTest, LeasesWorkOverBudgetOnEveryThread) {
  Block block = make_block(128);
  Limits limits(0, 0, 0);
  EXPECT_TRUE(Manager::global()->over_budget());
  ASSERT_TRUE(block.read().has_value());
  ASSERT_TRUE(block.write().has_value());
  ASSERT_TRUE(block.verify().has_value());
  NonblockingThread nb;
  ASSERT_TRUE(block.read().has_value());
  ASSERT_TRUE(block.write().has_value());
  EXPECT_EQ(block.pins(), 0u);
}

TEST(BlockTest, VerifyOfAResidentBlockPassesAndReleasesItsPin) {
  Block block = make_block(32);
  auto lease = block.read_or_fail();  // verify shares the lock with readers
  EXPECT_TRUE(block.verify().has_value());
  EXPECT_EQ(block.pins(), 1u);
}

TEST(BlockTest, PagingClass) {
  Block block = make_block(8);
  block.set_paging_class(0);
  EXPECT_EQ(block.paging_class(), 0);
}

TEST(ErrorTest, MessagesWordForWord) {
  struct Case {
    Error error;
    const char* message;
  };
  const Case cases[] = {
      {Error::io("No space left on device"), "Scratch disk I/O failed: No space left on device"},
      {Error::full(),
       "Scratch space is full. Free scratch space, choose another disk, or reduce history "
       "steps."},
      {Error::damaged("pixel checksum"),
       "Scratch block is damaged: pixel checksum. The operation was stopped to protect the "
       "document."},
      {Error::out_of_memory(262144),
       "Cannot page in 262144 bytes. Free memory or choose another scratch disk."},
      {Error::out_of_memory(18446744073709551615u),
       "Cannot page in 18446744073709551615 bytes. Free memory or choose another scratch disk."},
      {Error::unavailable("/mnt/fast: No such file or directory"),
       "Scratch disk is unavailable: /mnt/fast: No such file or directory. Reconnect the disk or "
       "choose another disk."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

TEST(ErrorTest, SystemErrorsBecomeIoWithTheirOwnText) {
  const Error e = Error::from_errno(ENOENT);
  EXPECT_EQ(e.kind(), Error::Kind::Io);
  EXPECT_EQ(e.text(), "No such file or directory");
  EXPECT_EQ(e.message(), "Scratch disk I/O failed: No such file or directory");
}

TEST(FailureTest, FailRecordsAndRaisesAPanicCarryingTheError) {
  (void)take_error();
  const Error error = Error::damaged("truncated header");
  try {
    fail(error);
    ADD_FAILURE() << "fail returned";
  } catch (const marblewick_base::Panic& panic) {  // what job boundaries catch
    EXPECT_EQ(panic.message(), error.message());
    auto* failure = dynamic_cast<const ScratchFailure*>(&panic);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->error(), error);
  }
  EXPECT_EQ(take_error(), error.message());
  EXPECT_EQ(take_error(), std::nullopt);  // shown once
}

TEST(FailureTest, TakeErrorKeepsOnlyTheLatestReport) {
  (void)take_error();
  EXPECT_EQ(take_error(), std::nullopt);
  Manager::global()->report(Error::full());
  Manager::global()->report(Error::out_of_memory(7));
  EXPECT_EQ(take_error(), "Cannot page in 7 bytes. Free memory or choose another scratch disk.");
  EXPECT_EQ(take_error(), std::nullopt);
}

TEST(FailureTest, NonblockingFlagIsPerThread) {
  set_nonblocking(true);
  bool other = true;
  std::thread([&] { other = nonblocking(); }).join();
  EXPECT_TRUE(nonblocking());
  EXPECT_FALSE(other);
  set_nonblocking(false);
  EXPECT_FALSE(nonblocking());
}

}  // namespace
}  // namespace zelvo_scratch
