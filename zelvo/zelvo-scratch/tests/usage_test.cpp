// Usage figures: quick and full figures, the cached per-disk queries and
// the process memory readout.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "zelvo/zelvo-scratch/src/ceiling.hpp"
#include "zelvo/zelvo-scratch/src/files/disks.hpp"
#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"
#include "zelvo/zelvo-scratch/src/paths/product.hpp"
#include "zelvo/zelvo-scratch/src/process_memory.hpp"
#include "zelvo/zelvo-scratch/src/usage_queries.hpp"
#include "zelvo/zelvo-scratch/tests/configure_fixture.hpp"

namespace zelvo_scratch {
namespace {

using namespace testing;

// Tests of this file keep their own suite, so they run in file order.
class UsageConfiguredTest : public ConfigureTest {};
using std::chrono::milliseconds;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(StatmTest, ResidentPagesTimesPageSize) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> bytes;
  };
  const Case cases[] = {
      {"12345 678 90 1 0 2 0\n", 678 * 4096},
      {"1 2", 2 * 4096},
      {"1 0 0 0 0 0 0\n", 0},
      {"", std::nullopt},
      {"12345\n", std::nullopt},
      {"12345 x 0\n", std::nullopt},
      {"12345 6x 0\n", std::nullopt},
      {"1 18446744073709551615 0\n", std::nullopt},  // overflows in bytes
  };
  for (const Case& c : cases) EXPECT_EQ(parse_statm_resident(c.text, 4096), c.bytes) << c.text;
}

// A readout on a hand-moved clock that counts its readings.
class ReadoutTest : public ::testing::Test {
 protected:
  std::optional<std::uint64_t> cached_at(milliseconds at) {
    now_ = at;
    return readout_.cached();
  }
  void wait_idle() {
    while (readout_.busy()) std::this_thread::yield();
  }

  std::atomic<milliseconds> now_{milliseconds(0)};
  std::atomic<int> readings_{0};
  std::atomic<std::uint64_t> value_{0};
  MemoryReadout readout_{[this] { return std::chrono::steady_clock::time_point(now_.load()); },
                         [this]() -> std::optional<std::uint64_t> {
                           ++readings_;
                           const std::uint64_t v = value_.load();
                           if (v == 0) return std::nullopt;
                           return v;
                         }};
};

TEST_F(ReadoutTest, AtMostOneReadingStartsPerSecond) {
  value_ = 5000;
  cached_at(milliseconds(0));  // starts the first reading, without waiting for it
  wait_idle();
  EXPECT_EQ(readings_.load(), 1);
  value_ = 6000;
  EXPECT_EQ(cached_at(milliseconds(999)), 5000u);  // within the second: no new reading
  EXPECT_FALSE(readout_.busy());
  EXPECT_EQ(readings_.load(), 1);
  cached_at(milliseconds(1000));
  wait_idle();
  EXPECT_EQ(readings_.load(), 2);
  EXPECT_EQ(cached_at(milliseconds(1500)), 6000u);
  EXPECT_EQ(readings_.load(), 2);
}

TEST_F(ReadoutTest, AFailedReadingKeepsTheLastValue) {
  value_ = 0;  // nothing readable
  cached_at(milliseconds(0));
  wait_idle();
  EXPECT_EQ(cached_at(milliseconds(1)), std::nullopt);
  value_ = 7;
  cached_at(milliseconds(1000));
  wait_idle();
  value_ = 0;
  cached_at(milliseconds(2000));
  wait_idle();
  EXPECT_EQ(readings_.load(), 3);
  EXPECT_EQ(cached_at(milliseconds(2001)), 7u);
}

TEST(ProcessMemoryTest, ReadsThisProcess) {
  const auto direct = read_resident_bytes();
  ASSERT_TRUE(direct.has_value());
  EXPECT_GT(*direct, 0u);
  std::optional<std::uint64_t> cached;
  ASSERT_TRUE(eventually([&] { return (cached = process_memory_bytes_cached()).has_value(); }));
  EXPECT_GT(*cached, 0u);
}

// The probe's published list, for one test.
std::vector<files::DiskInfo>* g_published = nullptr;

class Published {
 public:
  explicit Published(std::vector<files::DiskInfo> disks) : disks_(std::move(disks)) {
    g_published = &disks_;
    files::install_published_disks({.snapshot = [] { return *g_published; }, .published = [] { return true; }});
  }
  ~Published() {
    files::install_published_disks({});
    g_published = nullptr;
  }

 private:
  std::vector<files::DiskInfo> disks_;
};

TEST(CachedDiskFolderTest, ResolvesWithoutTouchingTheDisk) {
  EnvVar cache("XDG_CACHE_HOME", "/nowhere/cache");
  const std::string named = paths::named_folder_name();
  files::DiskInfo data;
  data.mount = "/mnt/data";
  const Published published({data});
  struct Case {
    std::filesystem::path value;
    std::filesystem::path folder;
  };
  const Case cases[] = {
      {"", std::filesystem::path("/nowhere/cache") / named},
      {"(system temp)", std::filesystem::path("/nowhere/cache") / named},
      {"/", std::filesystem::path("/") / named},
      {"/mnt/data", std::filesystem::path("/mnt/data") / named},  // a published mount point
      {"/mnt/data/", std::filesystem::path("/mnt/data/") / named},
      {"/mnt/data/work", "/mnt/data/work"},
      {"/mnt/database", "/mnt/database"},
      {"relative/dir", std::filesystem::current_path() / "relative/dir"},
  };
  for (const Case& c : cases) EXPECT_EQ(cached_disk_folder(c.value), c.folder) << c.value;
  EXPECT_FALSE(std::filesystem::exists("/nowhere"));
}

TEST_F(UsageConfiguredTest, QuickAndFullFigures) {
  // Unconfigured: the full figures never report a budget exceeded.
  Block early = make_block(smooth_tile(0));
  {
    const MemoryCeiling nothing = memory_ceiling(0);
    const UsageStats full = manager().stats();
    EXPECT_EQ(full.memory_limit, kNoLimit);
    EXPECT_FALSE(full.over_budget);
    EXPECT_TRUE(usage_stats().over_budget);  // the quick figures apply the plain budget test
  }

  const auto disk = folder("disk");
  apply({.disks = {{.limit = 32 * kMiB, .path = disk, .enabled = true}},
         .memory_bytes = 64 * kMiB,
         .compressed_bytes = 0});
  Block second = make_block(smooth_tile(1));
  Block third = make_block(smooth_tile(2));
  const auto lease = third.read_or_fail();

  const MemoryCeiling ceiling = memory_ceiling(kTile);
  const UsageStats quick = usage_stats();
  const UsageStats full = manager().stats();
  EXPECT_EQ(quick.pinned_bytes, 0u);
  EXPECT_EQ(full.pinned_bytes, kTile);
  EXPECT_EQ(quick.memory_limit, 64 * kMiB);  // as stored
  EXPECT_EQ(full.memory_limit, kTile);       // effective: capped by the ceiling
  EXPECT_EQ(full.scratch_limit, 32 * kMiB);

  const auto figures = manager().maintain();
  ASSERT_TRUE(figures.has_value()) << figures.error().message();
  EXPECT_EQ(figures->resident_bytes, kTile);  // only the pinned block stays
  EXPECT_FALSE(figures->over_budget);
  const auto held = manager().current_disks().at(0)->held.load();
  EXPECT_GT(held, 0u);
  EXPECT_EQ(figures->disk_bytes, held);
  EXPECT_EQ(usage_stats().disk_bytes, held);
  manager().refresh_usage_cache();
  // The cached queries answer 0 and false while the paging worker refreshes them.
  EXPECT_TRUE(eventually([&] { return disk_usage_cached(disk) == held && disk_session_active_cached(disk); }));
  EXPECT_EQ(disk_usage_cached(folder("elsewhere")), 0u);
  EXPECT_FALSE(disk_session_active_cached(folder("elsewhere")));
}

}  // namespace
}  // namespace zelvo_scratch
