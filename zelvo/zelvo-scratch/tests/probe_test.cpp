#include "zelvo/zelvo-scratch/src/probe/probe.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "libs/testing/files/eventually.hpp"
#include "libs/testing/files/temp_folder.hpp"
#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/paths/product.hpp"
#include "zelvo/zelvo-startup/startup.hpp"

namespace zelvo_scratch::probe {
namespace {

namespace fs = std::filesystem;
using files::DiskInfo;
using marblewick_testing::TempFolder;
using zelvo_startup::Task;
using zelvo_startup::TaskState;

constexpr std::uint64_t kTB = 2'000'000'000'000;
constexpr double kInf = std::numeric_limits<double>::infinity();

fs::path named(const fs::path& folder) { return folder / paths::named_folder_name(); }

RootContext all_writable() {
  return RootContext{.home = {}, .writable = [](const fs::path&) { return true; }};
}

DiskInfo disk(const fs::path& mount, std::string identity, std::uint8_t kind = files::kKindSsd,
              std::uint64_t available = kTB / 2) {
  return DiskInfo{.mount = mount, .file_system = "ext4", .identity = std::move(identity),
                  .available = available, .total = kTB, .removable = false, .kind = kind};
}

using marblewick_testing::eventually;

// A probe over injected disks, measurements, speed cache and start-up
// record. Speeds are looked up by scratch root; a missing root fails.
class ScratchProbe : public ::testing::Test {
 protected:
  std::vector<DiskInfo> disks;
  std::map<fs::path, double> speeds;
  std::vector<fs::path> sampled;
  std::map<std::string, SpeedResults> file_cache;
  int cache_loads = 0;
  std::vector<Config> configured;
  std::mutex mutex;
  zelvo_startup::Runtime runtime;
  TempFolder tmp;

  std::unique_ptr<Probe> make() {
    Environment env;
    env.discover = [this] {
      std::lock_guard lock(mutex);
      return disks;
    };
    env.cleanup_stale = [] {};
    env.sample = [this](const fs::path& root) -> std::expected<double, Error> {
      std::lock_guard lock(mutex);
      sampled.push_back(root);
      const auto it = speeds.find(root);
      if (it == speeds.end()) return std::unexpected(Error::unavailable("invalid speed measurement"));
      return it->second;
    };
    env.load_cache = [this](std::string_view key) -> std::optional<SpeedResults> {
      std::lock_guard lock(mutex);
      ++cache_loads;
      const auto it = file_cache.find(std::string(key));
      if (it == file_cache.end()) return std::nullopt;
      return it->second;
    };
    env.store_cache = [this](std::string_view key, const SpeedResults& results) {
      std::lock_guard lock(mutex);
      file_cache[std::string(key)] = results;
    };
    env.configure = [this](Config config) -> std::expected<void, Error> {
      std::lock_guard lock(mutex);
      configured.push_back(std::move(config));
      return {};
    };
    env.root_context = all_writable;
    env.runtime = &runtime;
    env.watch_interval = std::chrono::hours(1);
    return std::make_unique<Probe>(std::move(env));
  }

  fs::path mount(const std::string& name) {
    const fs::path path = tmp.path() / name;
    fs::create_directories(path);
    return path;
  }

  std::size_t sample_count() {
    std::lock_guard lock(mutex);
    return sampled.size();
  }
};

TEST_F(ScratchProbe, FreeSpaceThresholdAndKindRank) {
  // 5 % of the disk, never less than 10 GiB, plus 64 MiB.
  EXPECT_EQ(free_space_threshold(kTB), 100'000'000'000u + 67'108'864u);
  EXPECT_EQ(free_space_threshold(100'000'000'000), 10'737'418'240u + 67'108'864u);
  EXPECT_EQ(free_space_threshold(0), 10'737'418'240u + 67'108'864u);

  MeasuredDisk d{.speed = 100.0, .info = disk("/", "x"), .root = {}, .reason = {}, .automatic = false};
  d.info.available = free_space_threshold(kTB);
  EXPECT_FALSE(usable(d)) << "exactly the threshold is not above it";
  d.info.available += 1;
  EXPECT_TRUE(usable(d));
  EXPECT_TRUE(qualifies(d));
  for (double bad : {0.0, -1.0, kInf, std::nan(""), 1'000'000.5}) {
    d.speed = bad;
    EXPECT_FALSE(qualifies(d)) << bad;
  }
  d.speed = 1'000'000.0;
  EXPECT_TRUE(qualifies(d));

  EXPECT_EQ(kind_rank(files::kKindNvme), 3);
  EXPECT_EQ(kind_rank(files::kKindSsd), 2);
  EXPECT_EQ(kind_rank(files::kKindHdd), 1);
  EXPECT_EQ(kind_rank(files::kKindUnknown), 0);
}

TEST_F(ScratchProbe, DiskAndSetKeys) {
  DiskInfo a = disk("/", "dev::1", files::kKindNvme);
  a.total = 500'107'862'016;
  EXPECT_EQ(disk_key(a), "6465763a3a31:500107862016:3:false");
  DiskInfo b = disk("/b", "a", files::kKindUnknown);
  b.removable = true;
  EXPECT_EQ(disk_key(b), "61:2000000000000:0:true");

  std::vector<MeasuredDisk> list(2);
  list[0].info = a;
  list[1].info = b;
  EXPECT_EQ(set_key(list), "61:2000000000000:0:true;6465763a3a31:500107862016:3:false");
  EXPECT_EQ(set_key({}), "");
}

TEST_F(ScratchProbe, CandidatesListAndSkipReasons) {
  const fs::path fast = mount("fast");
  const fs::path removable = mount("usb");
  const fs::path synced = mount("Dropbox");
  const fs::path full = mount("full");
  std::ofstream(tmp.path() / "file") << "x";

  std::vector<DiskInfo> found = {
      disk(fast, "id-fast"),
      disk(removable, "id-usb", files::kKindSsd, 1),  // little space too
      disk(synced, "id-sync"),
      disk(full, "id-full", files::kKindSsd, free_space_threshold(kTB)),
      disk(tmp.path() / "missing", "id-missing"),
      disk(tmp.path() / "file", "id-file"),
  };
  found[1].removable = true;

  const std::vector<MeasuredDisk> list = candidates(found, all_writable());
  ASSERT_EQ(list.size(), 4u) << "mounts that are not folders are left out";
  std::map<std::string, std::optional<std::string_view>> reasons;
  for (const MeasuredDisk& d : list) {
    reasons[d.info.identity] = d.reason;
    EXPECT_EQ(d.root, named(d.info.mount));
    EXPECT_FALSE(d.speed);
    EXPECT_FALSE(d.automatic);
  }
  EXPECT_EQ(reasons["id-fast"], std::nullopt);
  EXPECT_EQ(reasons["id-usb"], "Removable drive");
  EXPECT_EQ(reasons["id-sync"], "Synchronized folder");
  EXPECT_EQ(reasons["id-full"], "Insufficient free space");
}

TEST_F(ScratchProbe, CandidatesKeepShallowestMountAndSortByRankThenIdentity) {
  const fs::path deep = mount("a/b/c");
  const fs::path shallow = mount("z");
  const fs::path other1 = mount("o1");
  const fs::path other2 = mount("o2");
  const std::vector<DiskInfo> found = {
      disk(deep, "same", files::kKindNvme),
      disk(shallow, "same", files::kKindNvme),
      disk(other1, "twin", files::kKindHdd),
      disk(other2, "twin", files::kKindHdd),  // equally deep: the first listed wins
      disk(mount("u"), "b-unknown", files::kKindUnknown),
      disk(mount("v"), "a-unknown", files::kKindUnknown),
      disk(mount("s"), "ssd", files::kKindSsd),
  };
  const std::vector<MeasuredDisk> list = candidates(found, all_writable());
  std::vector<std::pair<std::string, fs::path>> got;
  for (const MeasuredDisk& d : list) got.emplace_back(d.info.identity, d.info.mount);
  const std::vector<std::pair<std::string, fs::path>> want = {
      {"same", shallow},
      {"ssd", tmp.path() / "s"},
      {"twin", other1},
      {"a-unknown", tmp.path() / "v"},
      {"b-unknown", tmp.path() / "u"},
  };
  EXPECT_EQ(got, want);
}

TEST_F(ScratchProbe, ChoosesFastestQualifyingDisk) {
  struct Row {
    const char* name;
    std::vector<std::tuple<std::string, std::uint8_t, std::optional<double>>> disks;
    int chosen;  // index, -1: none
  };
  const Row rows[] = {
      {"higher speed", {{"a", files::kKindNvme, 100.0}, {"b", files::kKindHdd, 200.0}}, 1},
      {"equal speed, higher rank", {{"a", files::kKindHdd, 100.0}, {"b", files::kKindNvme, 100.0}}, 1},
      {"equal rank, smaller identity", {{"b", files::kKindSsd, 100.0}, {"a", files::kKindSsd, 100.0}}, 1},
      {"proper prefix is smaller", {{"ab", files::kKindSsd, 100.0}, {"a", files::kKindSsd, 100.0}}, 1},
      {"full tie, later wins", {{"a", files::kKindSsd, 100.0}, {"a", files::kKindSsd, 100.0}}, 1},
      {"invalid speeds never qualify", {{"a", files::kKindSsd, kInf}, {"b", files::kKindSsd, 0.0}, {"c", files::kKindSsd, std::nullopt}}, -1},
      {"unmeasured loses to measured", {{"a", files::kKindNvme, std::nullopt}, {"b", files::kKindHdd, 1.0}}, 1},
  };
  for (const Row& row : rows) {
    std::vector<MeasuredDisk> list;
    for (const auto& [id, kind, speed] : row.disks) {
      list.push_back(MeasuredDisk{.speed = speed, .info = disk("/", id, kind), .root = {}, .reason = {}, .automatic = true});
    }
    choose_automatic(list);
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
      EXPECT_EQ(list[i].automatic, i == row.chosen) << row.name << " disk " << i;
    }
  }
  // A disk with a reason never qualifies, however fast.
  std::vector<MeasuredDisk> list = {
      MeasuredDisk{.speed = 900.0, .info = disk("/", "a"), .root = {}, .reason = kReasonSynced, .automatic = false},
      MeasuredDisk{.speed = 10.0, .info = disk("/", "b"), .root = {}, .reason = {}, .automatic = false}};
  choose_automatic(list);
  EXPECT_FALSE(list[0].automatic);
  EXPECT_TRUE(list[1].automatic);
}

// A user cannot create a folder in "/" or "/home": the root must be a
// folder the user can write on that same disk.
TEST_F(ScratchProbe, ScratchRootIsWritableOnItsDisk) {
  const fs::path mnt = mount("mnt");
  const fs::path home = mount("mnt/home/alice");
  const fs::path elsewhere = mount("elsewhere/bob");
  const auto context = [](fs::path home_dir, bool mount_writable, fs::path writable_too = {}) {
    return RootContext{.home = std::move(home_dir), .writable = [=](const fs::path& p) {
                         return (mount_writable && p.filename() == "mnt") || p == writable_too;
                       }};
  };
  EXPECT_EQ(scratch_root(mnt, context(home, true)), named(mnt));
  EXPECT_EQ(scratch_root(mnt, context(home, false)), named(home)) << "the user's own folder on the disk";
  EXPECT_EQ(scratch_root(mnt, context(elsewhere, false)), named(mnt)) << "no folder of the user on it";
  EXPECT_EQ(scratch_root(mnt, context({}, false)), named(mnt));
  // A named folder already made writable for the user (by an administrator) is used.
  fs::create_directories(named(mnt));
  EXPECT_EQ(scratch_root(mnt, context(home, false, named(mnt))), named(mnt));
  // The temp location keeps its per-user folder.
  EXPECT_EQ(scratch_root(fs::path("(system temp)"), context(home, false)), named(files::temp_folder()));

  // The probe's candidates use the rule.
  disks = {disk(mnt, "m")};
  const std::vector<MeasuredDisk> list = candidates(disks, context(home, false));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].root, named(home));
}

TEST_F(ScratchProbe, ProbeMeasuresUsableDisksAndChoosesFastest) {
  const fs::path slow = mount("slow"), fast = mount("fast"), usb = mount("usb"), broken = mount("broken");
  disks = {disk(slow, "slow"), disk(fast, "fast"), disk(usb, "usb"), disk(broken, "broken")};
  disks[2].removable = true;
  speeds = {{named(slow), 100.0}, {named(fast), 500.0}, {named(usb), 900.0}};
  const std::uint64_t probes_before = IO_PROBES.load();
  auto probe = make();
  EXPECT_FALSE(probe->published());

  probe->run_probe(false);

  EXPECT_TRUE(probe->READY.load());
  EXPECT_FALSE(probe->BUSY.load());
  EXPECT_TRUE(probe->WATCHING.load());
  EXPECT_EQ(sampled.size(), 3u) << "the removable disk is never measured";
  EXPECT_EQ(IO_PROBES.load() - probes_before, 3u);
  const std::vector<MeasuredDisk> snap = probe->disk_snapshot();
  ASSERT_EQ(snap.size(), 4u);
  std::map<std::string, MeasuredDisk> by_id;
  for (const MeasuredDisk& d : snap) by_id[d.info.identity] = d;
  EXPECT_TRUE(by_id["fast"].automatic);
  EXPECT_EQ(by_id["fast"].speed, 500.0);
  EXPECT_EQ(by_id["broken"].reason, "Speed check failed; refresh to retry");
  EXPECT_FALSE(by_id["broken"].speed);
  EXPECT_EQ(by_id["usb"].reason, "Removable drive");
  EXPECT_EQ(probe->automatic_disk(), named(fast));

  // The results go to the cache file under the set key, failures as none.
  const std::string key = set_key(snap);
  ASSERT_EQ(file_cache.count(key), 1u);
  const SpeedResults want = {{"broken", std::nullopt}, {"fast", 500.0}, {"slow", 100.0}};
  EXPECT_EQ(file_cache[key], want);

  const zelvo_startup::Snapshot task = runtime.snapshot(Task::ScratchDisks);
  EXPECT_EQ(task.state, TaskState::Done);
  EXPECT_TRUE(task.determinate);
  EXPECT_EQ(task.total, 4u);
  EXPECT_EQ(task.done, 4u);
  EXPECT_TRUE(configured.empty()) << "not in automatic mode";
}

TEST_F(ScratchProbe, RememberedResultsAvoidMeasuring) {
  const fs::path a = mount("a"), b = mount("b");
  disks = {disk(a, "a"), disk(b, "b")};
  speeds = {{named(a), 100.0}, {named(b), 300.0}};
  auto probe = make();
  {
    std::vector<MeasuredDisk> list = candidates(disks, all_writable());
    // The cache file knows "a" as failed and "b" as fast.
    file_cache[set_key(list)] = {{"a", std::nullopt}, {"b", 50.0}};
  }
  probe->run_probe(false);
  EXPECT_TRUE(sampled.empty());
  std::vector<MeasuredDisk> snap = probe->disk_snapshot();
  ASSERT_EQ(snap.size(), 2u);
  EXPECT_EQ(snap[0].reason, "Speed check failed; refresh to retry");
  EXPECT_EQ(snap[1].speed, 50.0);
  EXPECT_TRUE(snap[1].automatic);
  EXPECT_EQ(cache_loads, 1);

  // The watcher's next probe uses the session's results, not the file.
  probe->run_probe(false);
  EXPECT_TRUE(sampled.empty());
  EXPECT_EQ(cache_loads, 1);

  // A refresh measures every usable disk again.
  probe->refresh_disks_background();
  ASSERT_TRUE(eventually([&] { return sample_count() == 2 && !probe->BUSY.load(); }));
  ASSERT_TRUE(eventually([&] { return probe->automatic_disk() == named(b); }));
  snap = probe->disk_snapshot();
  EXPECT_EQ(snap[0].speed, 100.0);
  EXPECT_EQ(snap[0].reason, std::nullopt);
  EXPECT_EQ(snap[1].speed, 300.0);

  // A changed set of disks is measured afresh.
  disks.push_back(disk(mount("c"), "c"));
  probe->run_probe(false);
  EXPECT_EQ(sample_count(), 5u);
}

TEST_F(ScratchProbe, OnlyFailedMeasurementsFailTheTask) {
  const fs::path a = mount("a");
  disks = {disk(a, "a")};
  auto probe = make();
  probe->run_probe(false);
  const zelvo_startup::Snapshot task = runtime.snapshot(Task::ScratchDisks);
  EXPECT_EQ(task.state, TaskState::Failed);
  EXPECT_EQ(task.message, "Speed check failed; refresh to retry");
  EXPECT_EQ(probe->automatic_disk(), std::nullopt);
}

TEST_F(ScratchProbe, NoCandidateSkipsTheTask) {
  auto probe = make();
  probe->run_probe(false);
  EXPECT_TRUE(probe->published());
  EXPECT_TRUE(probe->disk_snapshot().empty());
  EXPECT_EQ(probe->automatic_disk(), std::nullopt);
  EXPECT_EQ(file_cache.count(""), 1u);
  const zelvo_startup::Snapshot task = runtime.snapshot(Task::ScratchDisks);
  EXPECT_EQ(task.state, TaskState::Skipped);
  EXPECT_EQ(task.message,
            "No suitable automatic scratch disk is available. Free space or choose a drive manually.");
}

TEST_F(ScratchProbe, BusyProbeDoesNothing) {
  disks = {disk(mount("a"), "a")};
  auto probe = make();
  probe->BUSY.store(true);
  probe->run_probe(true);
  EXPECT_FALSE(probe->READY.load());
  EXPECT_FALSE(probe->published());
  EXPECT_TRUE(sampled.empty());
  EXPECT_EQ(runtime.snapshot(Task::ScratchDisks).state, TaskState::NotStarted);
  probe->BUSY.store(false);
}

TEST_F(ScratchProbe, FailedProbeStillEndsReadyAndIdle) {
  Environment env;
  env.discover = []() -> std::vector<DiskInfo> { throw std::runtime_error("no mounts"); };
  env.runtime = &runtime;
  Probe failing(std::move(env));
  EXPECT_THROW(failing.run_probe(false), std::runtime_error);
  EXPECT_TRUE(failing.READY.load());
  EXPECT_FALSE(failing.BUSY.load());
}

TEST_F(ScratchProbe, AutomaticModeFollowsTheProbe) {
  const fs::path a = mount("a");
  disks = {disk(a, "a")};
  speeds = {{named(a), 100.0}};
  auto probe = make();

  // Before any probe: a warm-up probe starts, and the request applies at
  // once with no disk.
  ASSERT_TRUE(probe->configure_automatic_background(800, 100).has_value());
  ASSERT_TRUE(eventually([&] { return probe->READY.load() && !probe->WARM_QUEUED.load(); }));
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(configured.empty());
    EXPECT_EQ(configured.front().memory_bytes, 800u);
    EXPECT_EQ(configured.front().compressed_bytes, 100u);
    const Config last = configured.back();
    ASSERT_EQ(last.disks.size(), 1u);
    EXPECT_EQ(last.disks[0], (DiskConfig{.limit = std::nullopt, .path = named(a), .enabled = true}));
    configured.clear();
  }

  // After the first probe: no warm-up, the automatic disk applies at once.
  ASSERT_TRUE(probe->configure_automatic_background(1600, 200).has_value());
  EXPECT_EQ(sample_count(), 1u);
  ASSERT_EQ(configured.size(), 1u);
  EXPECT_EQ(configured[0].disks.size(), 1u);
  EXPECT_EQ(configured[0].memory_bytes, 1600u);

  // An explicit configuration ends automatic mode.
  probe->clear_automatic();
  EXPECT_FALSE(probe->automatic_mode());
  probe->apply_automatic();
  probe->run_probe(true);
  EXPECT_EQ(configured.size(), 1u);
}

TEST_F(ScratchProbe, ThreadsStopAndJoin) {
  disks = {disk(mount("a"), "a")};
  auto probe = make();
  probe->run_probe(false);  // starts the watcher, which sleeps an hour
  ASSERT_TRUE(probe->WATCHING.load());
  const std::size_t measured = sample_count();
  const auto start = std::chrono::steady_clock::now();
  probe->stop_threads();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  probe->refresh_disks_background();  // refused once stopping
  EXPECT_EQ(sample_count(), measured);
}

}  // namespace
}  // namespace zelvo_scratch::probe
