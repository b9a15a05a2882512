// Paging under small memory budgets, in temporary scratch sessions.

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>
#include <vector>

#include "libs/testing/files/env_var.hpp"
#include "libs/testing/files/eventually.hpp"
#include "libs/testing/files/temp_folder.hpp"
#include "zelvo/zelvo-scratch/src/block.hpp"
#include "zelvo/zelvo-scratch/src/failure.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace zelvo_scratch {
namespace {

using marblewick_testing::EnvVar;
using marblewick_testing::TempFolder;

constexpr std::size_t kTile = 256 * 256 * 4;  // one RGBA8 tile

Manager& manager() { return *Manager::global(); }
Manager::Counters& counters() { return manager().counters; }

enum class Content { Solid, Smooth, Noise };

// Tile bytes that encode as solid, LZ4 or raw.
std::vector<std::byte> tile_bytes(Content content, unsigned seed) {
  std::vector<std::byte> out(kTile);
  std::mt19937 rng(seed);
  for (std::size_t i = 0; i < kTile; ++i) {
    switch (content) {
      case Content::Solid: out[i] = static_cast<std::byte>(seed + i % 4); break;
      case Content::Smooth: out[i] = static_cast<std::byte>((i / 4 / 256 + seed) * (i % 4 + 1)); break;
      case Content::Noise: out[i] = static_cast<std::byte>(rng()); break;
    }
  }
  return out;
}

Block make_block(const std::vector<std::byte>& bytes) {
  auto block = Block::try_new(bytes, 4);
  EXPECT_TRUE(block.has_value()) << block.error().message();
  return std::move(*block);
}

std::vector<std::byte> bytes_of(const Block& block) {
  const auto lease = block.read_or_fail();
  return {lease.bytes().begin(), lease.bytes().end()};
}

// Sets the manager's memory ceiling for one scope.
class Ceiling {
 public:
  explicit Ceiling(std::uint64_t bytes) : saved_(manager().memory_ceiling.exchange(bytes)) {}
  ~Ceiling() { manager().memory_ceiling = saved_; }
  void set(std::uint64_t bytes) { manager().memory_ceiling = bytes; }

 private:
  std::uint64_t saved_;
};

// A scratch configuration of the process-wide manager with one session per
// disk in a temporary folder; undone at the end of the test.
class PagingTest : public ::testing::Test {
 protected:
  void configure(std::vector<std::uint64_t> quotas, std::uint64_t memory, std::uint64_t compressed) {
    Config config{.disks = {}, .memory_bytes = memory, .compressed_bytes = compressed};
    for (std::size_t i = 0; i < quotas.size(); ++i) {
      const auto folder = tmp_.path() / ("disk" + std::to_string(i));
      std::filesystem::create_directory(folder);
      auto disk = files::open_session(folder, quotas[i], true);
      ASSERT_TRUE(disk.has_value()) << disk.error().message();
      (*disk)->quota = quotas[i];
      disks_.push_back(*disk);
      config.disks.push_back(DiskConfig{.limit = quotas[i], .path = folder, .enabled = true});
    }
    const auto lock = manager().lock_maintenance();
    manager().install_locked(config, disks_);
  }

  void TearDown() override {
    const auto lock = manager().lock_maintenance();
    manager().uninstall_locked();
  }

  std::vector<std::filesystem::path> block_files(std::size_t disk = 0) const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(disks_[disk]->session)) {
      if (e.path().filename() != ".zelvo-owner") out.push_back(e.path());
    }
    return out;
  }

  TempFolder tmp_;
  EnvVar user_{"USERNAME", "tester"};
  std::vector<std::shared_ptr<files::Disk>> disks_;
};

TEST_F(PagingTest, NothingPagesWithoutAConfiguration) {
  EXPECT_FALSE(manager().configured().has_value());
  const bool paged = manager().paged.load();  // process-wide: earlier tests may have set it
  Ceiling ceiling(0);
  std::vector<Block> blocks;
  for (unsigned i = 0; i < 4; ++i) blocks.push_back(make_block(tile_bytes(Content::Smooth, i)));
  const auto figures = manager().maintain();
  ASSERT_TRUE(figures.has_value());
  EXPECT_FALSE(figures->over_budget);
  EXPECT_EQ(figures->memory_limit, kNoLimit);
  EXPECT_EQ(counters().compressed_bytes.load(), 0u);
  EXPECT_EQ(counters().disk_bytes.load(), 0u);
  EXPECT_EQ(manager().paged.load(), paged);
}

TEST_F(PagingTest, ConfiguredLimits) {
  configure({1000, 500}, 1000, 100);
  Ceiling ceiling(kNoLimit);
  auto limits = manager().configured();
  ASSERT_TRUE(limits.has_value());
  EXPECT_EQ(limits->disks.size(), 2u);
  EXPECT_EQ(limits->memory_limit, 1000u);
  EXPECT_EQ(limits->compressed_limit, 100u);  // min(1000 / 8, 100)
  ceiling.set(400);
  limits = manager().configured();
  EXPECT_EQ(limits->memory_limit, 400u);      // the ceiling caps the limit
  EXPECT_EQ(limits->compressed_limit, 50u);   // and an eighth of that caps compression
  const UsageStats figures = manager().stats();
  EXPECT_EQ(figures.memory_limit, 400u);
  EXPECT_EQ(figures.scratch_limit, 1500u);
  EXPECT_TRUE(manager().active.load());

  {
    const auto lock = manager().lock_maintenance();
    manager().uninstall_locked();
  }
  EXPECT_FALSE(manager().configured().has_value());
  EXPECT_FALSE(manager().active.load());
  const UsageStats after = manager().quick_stats();
  EXPECT_EQ(after.memory_limit, kNoLimit);
  EXPECT_EQ(after.scratch_limit, 0u);
}

TEST_F(PagingTest, TinyCeilingPagesToDiskAndBackByteForByte) {
  configure({256u << 20}, 1u << 30, 0);  // nothing may stay compressed in memory
  Ceiling ceiling(1u << 20);             // four tiles; below 16 MiB there is no margin
  const std::uint64_t written = IO_WRITE_BYTES.load();

  std::vector<std::vector<std::byte>> contents;
  std::vector<Block> blocks;
  for (unsigned i = 0; i < 18; ++i) {
    contents.push_back(tile_bytes(static_cast<Content>(i % 3), i));
    blocks.push_back(make_block(contents.back()));
  }
  EXPECT_LE(counters().resident_bytes.load(), 1u << 20);
  EXPECT_EQ(counters().compressed_bytes.load(), 0u);
  EXPECT_TRUE(manager().paged.load());

  const auto files = block_files();
  EXPECT_GE(files.size(), 14u);
  std::uint64_t on_disk = 0;
  std::size_t solid_files = 0;
  for (const auto& f : files) {
    EXPECT_TRUE(std::regex_match(f.filename().string(), std::regex("tile-[0-9]+-[0-9]+\\.block"))) << f;
    on_disk += std::filesystem::file_size(f);
    if (std::filesystem::file_size(f) == 44) ++solid_files;  // one pixel and the header
  }
  EXPECT_GE(solid_files, 4u);
  EXPECT_EQ(disks_[0]->held.load(), on_disk);
  EXPECT_EQ(counters().disk_bytes.load(), on_disk);
  EXPECT_EQ(IO_WRITE_BYTES.load(), written + on_disk);

  // Every block comes back exactly, while others go out to make room.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      ASSERT_EQ(bytes_of(blocks[i]), contents[i]) << "block " << i << " round " << round;
    }
  }
  EXPECT_LE(counters().resident_bytes.load(), 1u << 20);

  blocks.clear();  // every block file goes with its block
  EXPECT_TRUE(block_files().empty());
  EXPECT_EQ(disks_[0]->held.load(), 0u);
  EXPECT_EQ(counters().disk_bytes.load(), 0u);
}

TEST_F(PagingTest, PinnedBlocksNeverMove) {
  configure({256u << 20}, 1u << 30, 0);
  Ceiling ceiling(kNoLimit);
  const auto a_bytes = tile_bytes(Content::Noise, 1);
  const auto b_bytes = tile_bytes(Content::Smooth, 2);
  Block a = make_block(a_bytes);
  Block b = make_block(b_bytes);
  std::vector<Block> others;
  for (unsigned i = 0; i < 4; ++i) others.push_back(make_block(tile_bytes(Content::Smooth, 10 + i)));

  const ReadLease read = a.read_or_fail();
  auto write = b.write();
  ASSERT_TRUE(write.has_value());
  const std::byte* a_at = read.bytes().data();
  const std::byte* b_at = write->bytes().data();

  ceiling.set(0);
  const auto figures = manager().maintain();
  // Only pinned bytes are left: over budget, yet nothing failed.
  ASSERT_TRUE(figures.has_value()) << figures.error().message();
  EXPECT_TRUE(figures->over_budget);
  EXPECT_EQ(figures->resident_bytes, 2 * kTile);
  EXPECT_EQ(figures->pinned_bytes, 2 * kTile);
  EXPECT_EQ(block_files().size(), 4u);

  EXPECT_EQ(read.bytes().data(), a_at);
  EXPECT_EQ(write->bytes().data(), b_at);
  EXPECT_TRUE(std::equal(read.bytes().begin(), read.bytes().end(), a_bytes.begin()));
  EXPECT_TRUE(std::equal(write->bytes().begin(), write->bytes().end(), b_bytes.begin()));
  const std::uint64_t hits = counters().resident_hits.load();
  { const ReadLease again = a.read_or_fail(); }
  EXPECT_EQ(counters().resident_hits.load(), hits + 1);  // still in plain memory
}

TEST_F(PagingTest, CompressedTierStaysInMemory) {
  configure({256u << 20}, 1u << 30, 1u << 30);
  Ceiling ceiling(1u << 20);  // compressed tier: an eighth, 128 KiB
  std::vector<std::vector<std::byte>> contents;
  std::vector<Block> blocks;
  for (unsigned i = 0; i < 12; ++i) {
    contents.push_back(tile_bytes(i % 2 ? Content::Smooth : Content::Solid, i));
    blocks.push_back(make_block(contents.back()));
  }
  EXPECT_LE(counters().resident_bytes.load() + counters().compressed_bytes.load(), 1u << 20);
  EXPECT_GT(counters().compressed_bytes.load(), 0u);
  EXPECT_LE(counters().compressed_bytes.load(), 128u << 10);
  EXPECT_TRUE(block_files().empty());
  EXPECT_GT(counters().bytes_encoded.load(), counters().encoded_bytes.load());

  const std::uint64_t page_ins = counters().page_ins.load();
  for (std::size_t i = 0; i < blocks.size(); ++i) ASSERT_EQ(bytes_of(blocks[i]), contents[i]) << i;
  EXPECT_GE(counters().page_ins.load(), page_ins + 8);
}

// Readers race to page the same block in and hold their leases until every
// reader has one: a reader that found the block out must not wait for the
// others' leases to end. The race is lost only now and then, so it is run
// many times.
TEST_F(PagingTest, RacingPageInsDecodeOnce) {
  configure({256u << 20}, 1u << 30, 1u << 30);
  Ceiling ceiling(kNoLimit);
  const auto contents = tile_bytes(Content::Smooth, 3);
  Block block = make_block(contents);

  constexpr int kThreads = 16;
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    ceiling.set(64u << 10);
    ASSERT_TRUE(manager().maintain().has_value());
    ASSERT_GT(counters().compressed_bytes.load(), 0u) << "round " << round;
    ceiling.set(kNoLimit);  // the page-in runs no maintenance

    const std::uint64_t page_ins = counters().page_ins.load();
    const std::uint64_t reads = counters().reads.load();
    std::barrier start(kThreads);
    std::barrier all_hold(kThreads);
    std::atomic<int> equal{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        const ReadLease lease = block.read_or_fail();
        if (std::equal(lease.bytes().begin(), lease.bytes().end(), contents.begin())) ++equal;
        all_hold.arrive_and_wait();  // no lease ends before all are held
      });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(equal.load(), kThreads) << "round " << round;
    ASSERT_EQ(counters().page_ins.load(), page_ins + 1) << "round " << round;
    ASSERT_EQ(counters().reads.load(), reads + kThreads) << "round " << round;
  }
}

TEST_F(PagingTest, BackingCopyIsReusedUntilAWriteLease) {
  configure({256u << 20}, 1u << 30, 0);
  Ceiling ceiling(kNoLimit);
  const auto contents = tile_bytes(Content::Smooth, 4);
  Block block = make_block(contents);
  ceiling.set(0);
  ASSERT_TRUE(manager().maintain().has_value());
  ASSERT_EQ(block_files().size(), 1u);
  const auto file = block_files()[0];
  const std::uint64_t length = std::filesystem::file_size(file);
  EXPECT_EQ(counters().disk_bytes.load(), length);

  // A page-in from disk keeps the file as a backing copy.
  ceiling.set(kNoLimit);
  EXPECT_EQ(bytes_of(block), contents);
  EXPECT_EQ(block_files(), std::vector{file});
  EXPECT_EQ(counters().disk_bytes.load(), length);
  EXPECT_EQ(disks_[0]->held.load(), length);

  // Paging it out again only drops the bytes: nothing is written.
  const std::uint64_t written = IO_WRITE_BYTES.load();
  const std::uint64_t moved = counters().blocks_to_disk.load();
  const std::uint64_t resident = counters().resident_bytes.load();
  ceiling.set(0);
  ASSERT_TRUE(manager().maintain().has_value());
  EXPECT_EQ(IO_WRITE_BYTES.load(), written);
  EXPECT_EQ(counters().blocks_to_disk.load(), moved + 1);
  EXPECT_EQ(counters().resident_bytes.load(), resident - kTile);
  EXPECT_EQ(block_files(), std::vector{file});

  // A write lease makes the copy stale: the file goes, and its bytes.
  ceiling.set(kNoLimit);
  {
    auto lease = block.write();
    ASSERT_TRUE(lease.has_value());
    lease->bytes()[0] = std::byte{0x5a};
  }
  EXPECT_TRUE(block_files().empty());
  EXPECT_EQ(counters().disk_bytes.load(), 0u);
  EXPECT_EQ(disks_[0]->held.load(), 0u);
  EXPECT_EQ(bytes_of(block)[0], std::byte{0x5a});
}

TEST_F(PagingTest, VerifyReadsPagedBlocksBackWithoutChangingThem) {
  configure({256u << 20}, 1u << 30, 0);
  Ceiling ceiling(kNoLimit);
  const auto contents = tile_bytes(Content::Noise, 5);  // stored raw
  Block block = make_block(contents);
  ceiling.set(0);
  ASSERT_TRUE(manager().maintain().has_value());
  ASSERT_EQ(block_files().size(), 1u);
  const auto file = block_files()[0];

  const std::uint64_t page_ins = counters().page_ins.load();
  const std::uint64_t resident = counters().resident_bytes.load();
  EXPECT_TRUE(block.verify().has_value());
  EXPECT_EQ(counters().page_ins.load(), page_ins);
  EXPECT_EQ(counters().resident_bytes.load(), resident);

  // Damage one payload byte: verify and leases refuse, and nothing is
  // repaired or deleted.
  std::vector<char> raw(std::filesystem::file_size(file));
  std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
  io.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  raw[45] ^= 1;
  io.seekp(0);
  io.write(raw.data(), static_cast<std::streamsize>(raw.size()));
  io.close();
  (void)take_error();

  const auto verified = block.verify();
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error(), Error::damaged("pixel checksum"));
  EXPECT_EQ(take_error(), verified.error().message());
  const auto read = block.read();
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), Error::damaged("pixel checksum"));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(block.pins(), 0u);
  EXPECT_THROW((void)block.read_or_fail(), ScratchFailure);

  raw[45] ^= 1;  // mended: the block reads again
  std::ofstream(file, std::ios::binary).write(raw.data(), static_cast<std::streamsize>(raw.size()));
  EXPECT_EQ(bytes_of(block), contents);
}

TEST_F(PagingTest, ConcurrentLeasesUnderATinyCeiling) {
  // Two compressed copies fit in memory; the rest goes to disk.
  configure({256u << 20}, 1u << 20, 4u << 10);
  Ceiling ceiling(512u << 10);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 4;
  constexpr int kRounds = 12;
  const auto fill = [](std::span<std::byte> bytes, unsigned value) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(value + i / 1024);
  };
  std::vector<Block> blocks;
  for (int i = 0; i < kThreads * kPerThread; ++i) {
    std::vector<std::byte> bytes(kTile);
    fill(bytes, 0);
    blocks.push_back(make_block(bytes));
  }

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 1; round <= kRounds; ++round) {
        for (int k = 0; k < kPerThread; ++k) {
          const Block& block = blocks[static_cast<std::size_t>(t * kPerThread + k)];
          const unsigned value = static_cast<unsigned>(round * 16 + t * kPerThread + k);
          {
            auto lease = block.write();
            if (!lease) { ++wrong; continue; }
            fill(lease->bytes(), value);
          }
          std::vector<std::byte> expected(kTile);
          fill(expected, value);
          const auto lease = block.read();
          if (!lease || !std::equal(lease->bytes().begin(), lease->bytes().end(), expected.begin())) ++wrong;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  ASSERT_TRUE(manager().maintain().has_value());
  EXPECT_LE(counters().resident_bytes.load() + counters().compressed_bytes.load(), 512u << 10);
  EXPECT_GT(counters().blocks_to_disk.load(), 0u);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::vector<std::byte> expected(kTile);
    fill(expected, static_cast<unsigned>(kRounds * 16 + i));
    EXPECT_EQ(bytes_of(blocks[i]), expected) << i;
    EXPECT_EQ(blocks[i].pins(), 0u);
  }
}

TEST_F(PagingTest, OrderIsClassThenOldestUse) {
  configure({256u << 20}, 1u << 30, 0);
  Ceiling ceiling(kNoLimit);
  Block a = make_block(tile_bytes(Content::Smooth, 1));
  Block b = make_block(tile_bytes(Content::Smooth, 2));
  Block c = make_block(tile_bytes(Content::Smooth, 3));
  Block d = make_block(tile_bytes(Content::Smooth, 4));
  d.set_paging_class(0);     // held only by history: first to go
  (void)a.read_or_fail();    // touched: newest at the next scan

  ceiling.set(2 * kTile);
  ASSERT_TRUE(manager().maintain().has_value());
  EXPECT_EQ(block_files().size(), 2u);

  ceiling.set(kNoLimit);
  const auto resident = [&](const Block& block) {
    const std::uint64_t hits = counters().resident_hits.load();
    (void)block.read_or_fail();
    return counters().resident_hits.load() == hits + 1;
  };
  EXPECT_TRUE(resident(a));
  EXPECT_FALSE(resident(b));
  EXPECT_TRUE(resident(c));
  EXPECT_FALSE(resident(d));
}

TEST_F(PagingTest, MarginBelowLargeLimits) {
  configure({256u << 20}, 1u << 30, 0);
  Ceiling ceiling(kNoLimit);
  std::vector<Block> blocks;
  for (unsigned i = 0; i < 132; ++i) blocks.push_back(make_block(tile_bytes(Content::Solid, i)));
  ceiling.set(32u << 20);  // margin: an eighth, 4 MiB
  ASSERT_TRUE(manager().maintain().has_value());
  const std::uint64_t resident = counters().resident_bytes.load();
  EXPECT_LE(resident, 28u << 20);
  EXPECT_GT(resident, (28u << 20) - kTile);  // and not one block further
}

TEST_F(PagingTest, FullDisksFailAndLeaveBlocksInPlace) {
  configure({0}, 1u << 30, 0);
  Ceiling ceiling(kNoLimit);
  const auto contents = tile_bytes(Content::Noise, 6);
  Block block = make_block(contents);
  (void)take_error();
  ceiling.set(0);
  const auto figures = manager().maintain();
  ASSERT_FALSE(figures.has_value());
  EXPECT_EQ(figures.error(), Error::full());
  EXPECT_EQ(take_error(), Error::full().message());
  EXPECT_EQ(counters().resident_bytes.load(), kTile);
  ceiling.set(kNoLimit);
  EXPECT_EQ(bytes_of(block), contents);
}

TEST_F(PagingTest, WorkerPagesInTheBackground) {
  bool named = false;
  (void)Manager::global();
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::ifstream(task.path() / "comm") >> name;
    named = named || name == "zelvo-scratch";
  }
  EXPECT_TRUE(named);

  configure({256u << 20}, 1u << 30, 0);
  Ceiling ceiling(kNoLimit);
  std::vector<Block> blocks;
  for (unsigned i = 0; i < 4; ++i) blocks.push_back(make_block(tile_bytes(Content::Solid, i)));
  ceiling.set(kTile);
  manager().notify();
  EXPECT_TRUE(marblewick_testing::eventually([] { return !manager().over_budget(); }));
  EXPECT_EQ(block_files().size(), 3u);
}

}  // namespace
}  // namespace zelvo_scratch
