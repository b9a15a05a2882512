// Background configuration: explicit disks, quotas, failing disks,
// reconfiguration while blocks are out, request coalescing and shutdown.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "zelvo/zelvo-scratch/src/ceiling.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/paths/product.hpp"
#include "zelvo/zelvo-scratch/src/usage_queries.hpp"
#include "zelvo/zelvo-scratch/tests/configure_fixture.hpp"

namespace zelvo_scratch {
namespace {

using namespace testing;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(DiskQuotaTest, LimitOrFreeSpaceLessReserve) {
  struct Case {
    std::optional<std::uint64_t> limit;
    std::uint64_t free;
    std::uint64_t quota;
  };
  const Case cases[] = {
      {std::nullopt, 100 * kGiB, 90 * kGiB},   // 10 GiB floor
      {std::nullopt, 400 * kGiB, 380 * kGiB},  // a twentieth
      {std::nullopt, 200 * kGiB, 190 * kGiB},  // both the same
      {std::nullopt, 10 * kGiB, 0},
      {std::nullopt, 10 * kGiB - 1, 0},        // never below 0
      {std::nullopt, 0, 0},
      {std::nullopt, kNoLimit, kNoLimit - kNoLimit / 20},
      {123, 0, 123},                           // a limit is kept whatever is free
      {0, 400 * kGiB, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disk_quota(c.limit, c.free), c.quota) << c.free;
  }
}

TEST(ConfigEqualityTest, PathsCompareComponentByComponent) {
  const Config a{.disks = {{.limit = 5, .path = "/a//b", .enabled = true}}, .memory_bytes = 1, .compressed_bytes = 2};
  Config b{.disks = {{.limit = 5, .path = "/a/b", .enabled = true}}, .memory_bytes = 1, .compressed_bytes = 2};
  EXPECT_EQ(a, b);
  b.disks[0].limit.reset();
  EXPECT_NE(a, b);  // absent and present limits differ
  b.disks[0].limit = 5;
  b.disks[0].enabled = false;
  EXPECT_NE(a, b);
  b.disks[0].enabled = true;
  b.compressed_bytes = 3;
  EXPECT_NE(a, b);
}

TEST(ConfigureErrorTest, MessagesWordForWord) {
  EXPECT_EQ(configuration_start_error(std::make_error_code(std::errc::resource_unavailable_try_again)).message(),
            "Scratch disk is unavailable: could not start scratch configuration: Resource temporarily "
            "unavailable. Reconnect the disk or choose another disk.");
}

// Applies one configuration in a fresh process with ZELVO_TIMING=0 (the
// switch is read once per process) and exits 0 when it was installed.
[[noreturn]] void configure_with_timing_and_exit() {
  ::setenv("ZELVO_TIMING", "0", 1);
  bool installed = false;
  {
    TempFolder tmp;
    const Config config{.disks = {{.limit = kMiB, .path = tmp.path(), .enabled = true}},
                        .memory_bytes = 64 * kMiB,
                        .compressed_bytes = 0};
    installed = configure_background(config).has_value() &&
                background::pending().wait_idle(std::chrono::seconds(20)) &&
                manager().current_disks().size() == 1;
    shutdown();
  }
  std::exit(installed ? 0 : 1);
}

TEST(ConfigureTimingTest, RequestAndWorkerWriteTheirTimingLines) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(configure_with_timing_and_exit(), ::testing::ExitedWithCode(0),
              "ZELVO_TIMING scratch_configuration_request_ms=[0-9]+\\.[0-9][0-9][0-9]\n");
  EXPECT_EXIT(configure_with_timing_and_exit(), ::testing::ExitedWithCode(0),
              "ZELVO_TIMING scratch_configuration_worker_ms=[0-9]+\\.[0-9][0-9][0-9]\n");
}

TEST_F(ConfigureTest, InstallsEnabledDisksInOrder) {
  const auto one = folder("one");
  const auto two = folder("two");
  const auto off = folder("off");
  const Config config{.disks = {{.limit = 1 * kMiB, .path = one, .enabled = true},
                                {.limit = 9 * kMiB, .path = off, .enabled = false},
                                {.limit = 2 * kMiB, .path = two, .enabled = true}},
                      .memory_bytes = 64 * kMiB,
                      .compressed_bytes = 8 * kMiB};
  ASSERT_TRUE(configure_background(config).has_value());
  // The limits are in force before the disks are.
  EXPECT_EQ(usage_stats().memory_limit, 64 * kMiB);
  EXPECT_TRUE(manager().active.load());
  ASSERT_TRUE(background::pending().wait_idle(std::chrono::seconds(20)));

  const auto disks = manager().current_disks();
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0]->path, one);
  EXPECT_EQ(disks[1]->path, two);
  EXPECT_EQ(disks[0]->quota.load(), 1 * kMiB);
  EXPECT_EQ(disks[1]->quota.load(), 2 * kMiB);
  EXPECT_EQ(sessions_in(one).size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(disks[0]->session / ".zelvo-owner"));
  EXPECT_TRUE(sessions_in(off).empty());

  const auto applied = manager().configured();
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(applied->disks, config.disks);  // the whole list, disabled entries too
  EXPECT_EQ(applied->memory_limit, 64 * kMiB);
  EXPECT_EQ(applied->compressed_limit, 8 * kMiB);

  const UsageStats quick = usage_stats();
  EXPECT_EQ(quick.scratch_limit, 3 * kMiB);
  EXPECT_EQ(quick.memory_limit, 64 * kMiB);
  // The cached queries answer false while the paging worker refreshes them.
  EXPECT_TRUE(eventually([&] { return disk_session_active_cached(one) && disk_session_active_cached(two); }));
  EXPECT_FALSE(disk_session_active_cached(off));
  EXPECT_EQ(disk_usage_cached(one), 0u);
  EXPECT_EQ(take_error(), std::nullopt);
}

TEST_F(ConfigureTest, DiskThatFailsItsCheckIsReportedAndLeftOut) {
  const auto missing = tmp_.path() / "missing";
  const auto good = folder("good");
  apply({.disks = {{.limit = kMiB, .path = missing, .enabled = true},
                   {.limit = kMiB, .path = good, .enabled = true}},
         .memory_bytes = 64 * kMiB,
         .compressed_bytes = 0});
  const auto disks = manager().current_disks();
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0]->path, good);
  EXPECT_EQ(take_error(), "Scratch disk is unavailable: " + missing.string() +
                              " is not a local directory. Reconnect the disk or choose another disk.");
  EXPECT_FALSE(std::filesystem::exists(missing));  // a chosen folder is never created
}

TEST_F(ConfigureTest, SameEntryKeepsItsSession) {
  const auto one = folder("one");
  const DiskConfig entry{.limit = 4 * kMiB, .path = one, .enabled = true};
  apply({.disks = {entry}, .memory_bytes = 64 * kMiB, .compressed_bytes = 0});
  auto first = manager().current_disks();
  apply({.disks = {entry}, .memory_bytes = 32 * kMiB, .compressed_bytes = kMiB});
  EXPECT_EQ(manager().current_disks(), first);  // the same session, not a second one
  EXPECT_EQ(sessions_in(one).size(), 1u);
  EXPECT_EQ(manager().configured()->memory_limit, 32 * kMiB);

  // Another limit is another disk: a new session, the old one ends.
  apply({.disks = {{.limit = 8 * kMiB, .path = one, .enabled = true}}, .memory_bytes = 32 * kMiB, .compressed_bytes = 0});
  const auto second = manager().current_disks();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);
  const std::filesystem::path old_session = first[0]->session;
  std::weak_ptr<files::Disk> old = first[0];
  first.clear();
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(old_session); }));
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(sessions_in(one).size(), 1u);
}

TEST_F(ConfigureTest, ReconfigurationWhileBlocksArePagedOut) {
  const auto a = folder("a");
  const auto b = folder("b");
  apply({.disks = {{.limit = 64 * kMiB, .path = a, .enabled = true}}, .memory_bytes = kGiB, .compressed_bytes = 0});

  std::vector<std::vector<std::byte>> contents;
  std::vector<Block> blocks;
  for (unsigned i = 0; i < 4; ++i) {
    contents.push_back(smooth_tile(i));
    blocks.push_back(make_block(contents.back()));
  }
  {
    const MemoryCeiling nothing = memory_ceiling(0);
    ASSERT_TRUE(manager().maintain().has_value());
  }
  std::shared_ptr<files::Disk> disk_a = manager().current_disks().at(0);
  const std::uint64_t held_a = disk_a->held.load();
  ASSERT_GT(held_a, 0u);
  const std::filesystem::path session_a = disk_a->session;
  std::weak_ptr<files::Disk> weak_a = disk_a;
  disk_a.reset();

  apply({.disks = {{.limit = 16 * kMiB, .path = b, .enabled = true}}, .memory_bytes = kGiB, .compressed_bytes = 0});
  const auto current = manager().current_disks();
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(current[0]->path, b);
  // The retired disk lives on for its block files and still counts.
  ASSERT_FALSE(weak_a.expired());
  EXPECT_TRUE(std::filesystem::exists(session_a));
  const UsageStats full = manager().stats();
  EXPECT_EQ(full.disk_bytes, held_a);
  EXPECT_EQ(full.scratch_limit, 16 * kMiB);
  EXPECT_TRUE(eventually([&] { return disk_usage_cached(a) == held_a && disk_session_active_cached(b); }));
  EXPECT_FALSE(disk_session_active_cached(a));

  // The retired disk's bytes count against the volume both share.
  const auto admission = manager().admission();
  ASSERT_TRUE(admission.has_value());
  ASSERT_EQ(admission->disks.size(), 1u);
  EXPECT_EQ(admission->disks[0].admissible, std::min(admission->disks[0].free, 16 * kMiB - held_a));

  for (std::size_t i = 0; i < blocks.size(); ++i) ASSERT_EQ(bytes_of(blocks[i]), contents[i]) << i;
  blocks.clear();  // the last block file goes, and the old session with it
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(session_a); }));
  EXPECT_TRUE(weak_a.expired());
  EXPECT_EQ(sessions_in(b).size(), 1u);
}

// A session opener that holds every call until the test opens the gate.
class Gate {
 public:
  background::OpenDisk opener() {
    return [this](const DiskConfig& entry) -> std::expected<std::shared_ptr<files::Disk>, Error> {
      {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        if (panic_) MW_PANIC("session opener failed");
      }
      auto disk = files::open_session(entry.path, entry.limit, entry.enabled);
      std::lock_guard lock(mutex_);
      if (disk) opened_.push_back(*disk);
      return disk;
    };
  }
  void wait_entered(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_ >= count; });
  }
  void open(bool panic = false) {
    std::lock_guard lock(mutex_);
    open_ = true;
    panic_ = panic;
    changed_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  std::vector<std::weak_ptr<files::Disk>> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
  bool panic_ = false;
  std::vector<std::weak_ptr<files::Disk>> opened_;
};

class RequestsTest : public ::testing::Test {
 protected:
  Config config_for(const std::filesystem::path& path, std::uint64_t memory) const {
    return {.disks = {{.limit = kMiB, .path = path, .enabled = true}}, .memory_bytes = memory, .compressed_bytes = 0};
  }
  std::filesystem::path folder(const std::string& name) const {
    const auto path = tmp_.path() / name;
    std::filesystem::create_directories(path);
    return path;
  }

  TempFolder tmp_;
  EnvVar user_{"USERNAME", "tester"};
  std::shared_ptr<Manager> manager_ = Manager::create_with_worker();
  Gate gate_;
};

TEST_F(RequestsTest, OnlyTheLatestOfQuickRequestsIsInstalled) {
  background::Requests requests(manager_, gate_.opener());
  const auto first = folder("first");
  const auto second = folder("second");

  ASSERT_TRUE(requests.request(config_for(first, 10 * kMiB)).has_value());
  gate_.wait_entered(1);  // the worker is opening the first request's disk
  ASSERT_TRUE(requests.request(config_for(second, 20 * kMiB)).has_value());
  EXPECT_EQ(requests.generation(), 2u);
  EXPECT_EQ(manager_->memory_limit.load(), 20 * kMiB);  // in force at once
  // The same request again while the worker is busy changes nothing.
  ASSERT_TRUE(requests.request(config_for(second, 20 * kMiB)).has_value());
  EXPECT_EQ(requests.generation(), 2u);

  gate_.open();
  ASSERT_TRUE(requests.wait_idle(std::chrono::seconds(20)));
  const auto disks = manager_->current_disks();
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0]->path, second);
  EXPECT_EQ(manager_->configured()->disks, config_for(second, 0).disks);
  EXPECT_EQ(manager_->configured()->memory_limit, 20 * kMiB);
  const auto opened = gate_.opened();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(opened[0].expired());  // the first request's disk was dropped
  EXPECT_TRUE(sessions_in(first).empty());
  EXPECT_EQ(sessions_in(second).size(), 1u);
  EXPECT_FALSE(requests.worker_running());

  // After installing, the same configuration is a new request again.
  ASSERT_TRUE(requests.request(config_for(second, 20 * kMiB)).has_value());
  EXPECT_EQ(requests.generation(), 3u);
  ASSERT_TRUE(requests.wait_idle(std::chrono::seconds(20)));
  EXPECT_EQ(manager_->current_disks(), disks);
}

TEST_F(RequestsTest, PagingWaitsForARequestThatEnablesADisk) {
  background::Requests requests(manager_, gate_.opener());
  const auto disk = folder("disk");
  ASSERT_TRUE(requests.request(config_for(disk, 10 * kMiB)).has_value());
  gate_.wait_entered(1);

  std::atomic<bool> returned{false};
  std::size_t disks_seen = 0;
  std::thread waiter([&] {
    requests.await_enabled_request();
    disks_seen = manager_->current_disks().size();
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());
  gate_.open();
  waiter.join();
  EXPECT_EQ(disks_seen, 1u);  // it woke to the installed disk

  // A request without an enabled disk is nothing to wait for.
  gate_.close();
  ASSERT_TRUE(requests.request({.disks = {{.limit = kMiB, .path = disk, .enabled = false}}, .memory_bytes = 1, .compressed_bytes = 0}).has_value());
  requests.await_enabled_request();
  ASSERT_TRUE(requests.wait_idle(std::chrono::seconds(20)));
  EXPECT_TRUE(manager_->current_disks().empty());
}

TEST_F(RequestsTest, AStoppedWorkerLeavesThePreviousDisks) {
  background::Requests requests(manager_, gate_.opener());
  const auto first = folder("first");
  gate_.open();
  ASSERT_TRUE(requests.request(config_for(first, 10 * kMiB)).has_value());
  ASSERT_TRUE(requests.wait_idle(std::chrono::seconds(20)));
  const auto installed = manager_->current_disks();
  ASSERT_EQ(installed.size(), 1u);

  gate_.open(/*panic=*/true);
  ASSERT_TRUE(requests.request(config_for(folder("second"), 20 * kMiB)).has_value());
  ASSERT_TRUE(requests.wait_idle(std::chrono::seconds(20)));
  EXPECT_EQ(manager_->take_error(),
            "Scratch disk is unavailable: scratch configuration worker stopped. Reconnect the disk or "
            "choose another disk.");
  EXPECT_EQ(manager_->current_disks(), installed);
  EXPECT_EQ(manager_->memory_limit.load(), 20 * kMiB);  // the request's limits stay in force

  gate_.open();  // a later request starts a new worker
  const auto third = folder("third");
  ASSERT_TRUE(requests.request(config_for(third, 30 * kMiB)).has_value());
  ASSERT_TRUE(requests.wait_idle(std::chrono::seconds(20)));
  ASSERT_EQ(manager_->current_disks().size(), 1u);
  EXPECT_EQ(manager_->current_disks()[0]->path, third);
}

TEST_F(ConfigureTest, ShutdownLeavesNoSessionFolders) {
  const auto chosen = folder("chosen");
  const auto named = tmp_.path() / "cache" / paths::named_folder_name();
  const Config config{.disks = {{.limit = 16 * kMiB, .path = "(system temp)", .enabled = true},
                                {.limit = 16 * kMiB, .path = chosen, .enabled = true}},
                      .memory_bytes = 64 * kMiB,
                      .compressed_bytes = 0};
  apply(config);
  ASSERT_EQ(manager().current_disks().size(), 2u);
  EXPECT_EQ(sessions_in(named).size(), 1u);
  EXPECT_TRUE(eventually([] { return disk_session_active_cached("(system temp)") && disk_session_active_cached(""); }));

  shutdown();
  // The named base goes entirely; a chosen folder keeps only the user root.
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(named) && sessions_in(chosen).empty(); }));
  EXPECT_TRUE(std::filesystem::exists(chosen));
  EXPECT_FALSE(manager().configured().has_value());
  EXPECT_FALSE(manager().active.load());
  EXPECT_FALSE(disk_session_active_cached("(system temp)"));
  const UsageStats quick = usage_stats();
  EXPECT_EQ(quick.memory_limit, kNoLimit);
  EXPECT_EQ(quick.scratch_limit, 0u);

  // Nothing pages after a shutdown, however low the ceiling.
  const std::uint64_t compressed = manager().counters.compressed_bytes.load();
  const std::uint64_t to_disk = manager().counters.blocks_to_disk.load();
  Block block = make_block(smooth_tile(1));
  {
    const MemoryCeiling nothing = memory_ceiling(0);
    const auto figures = manager().maintain();
    ASSERT_TRUE(figures.has_value());
    EXPECT_FALSE(figures->over_budget);
  }
  EXPECT_EQ(manager().counters.compressed_bytes.load(), compressed);
  EXPECT_EQ(manager().counters.blocks_to_disk.load(), to_disk);

  // A request after a shutdown starts the cycle again.
  apply(config);
  EXPECT_EQ(manager().current_disks().size(), 2u);
  EXPECT_EQ(sessions_in(named).size(), 1u);
}

TEST_F(ConfigureTest, ShutdownWithBlocksOutKeepsThemReadable) {
  const Config config{.disks = {{.limit = 16 * kMiB, .path = "(system temp)", .enabled = true}},
                      .memory_bytes = kGiB,
                      .compressed_bytes = 0};
  const auto named = tmp_.path() / "cache" / paths::named_folder_name();
  apply(config);
  const auto contents = smooth_tile(7);
  Block block = make_block(contents);
  {
    const MemoryCeiling nothing = memory_ceiling(0);
    ASSERT_TRUE(manager().maintain().has_value());
  }
  ASSERT_GT(manager().stats().disk_bytes, 0u);

  shutdown();
  EXPECT_EQ(sessions_in(named).size(), 1u);  // the block file keeps its session
  EXPECT_EQ(bytes_of(block), contents);
  { Block gone = std::move(block); }
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(named); }));  // the last file took the folders with it
}

}  // namespace
}  // namespace zelvo_scratch
