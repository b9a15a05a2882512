#include "zelvo/zelvo-scratch/src/probe/probe.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

#include "libs/base/panic.hpp"
#include "libs/base/thread_name.hpp"
#include "zelvo/zelvo-scratch/src/configure.hpp"
#include "zelvo/zelvo-scratch/src/files/disks.hpp"
#include "zelvo/zelvo-scratch/src/files/owner.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/paths/identity.hpp"
#include "zelvo/zelvo-scratch/src/probe/measure.hpp"
#include "zelvo/zelvo-scratch/src/utf8.hpp"
#include "zelvo/zelvo-startup/startup.hpp"

namespace zelvo_scratch::probe {
namespace {

using zelvo_startup::Task;

// Runs `action` when the scope ends, however it ends.
template <class Action>
class AtExit {
 public:
  explicit AtExit(Action action) : action_(std::move(action)) {}
  ~AtExit() { action_(); }
  AtExit(const AtExit&) = delete;
  AtExit& operator=(const AtExit&) = delete;

 private:
  Action action_;
};

std::string shown(const std::filesystem::path& mount) {
  return utf8::lossy(paths::display_path(mount).native());
}

}  // namespace

Environment Environment::system() {
  Environment env;
  env.discover = [] { return files::discover_disks(true); };
  env.cleanup_stale = [] { (void)files::cleanup_stale(std::filesystem::path(paths::kSystemTemp)); };
  env.sample = [](const std::filesystem::path& root) { return probe::sample(root); };
  env.load_cache = [](std::string_view key) { return load_speed_cache(key); };
  env.store_cache = [](std::string_view key, const SpeedResults& results) {
    store_speed_cache(key, results);
  };
  env.configure = [](Config config) { return configure_current_background(std::move(config)); };
  env.root_context = [] { return system_root_context(); };
  return env;
}

Probe::Probe(Environment environment) : env_(std::move(environment)) {}

Probe::~Probe() { stop_threads(); }

Probe& Probe::process() {
  static Probe* const probe = [] {
    // Created first, so it outlives a probe thread still running at exit.
    (void)zelvo_startup::Runtime::process();
    auto* made = new Probe(Environment::system());
    files::install_published_disks(files::PublishedDisks{
        .snapshot =
            [] {
              std::vector<files::DiskInfo> infos;
              for (MeasuredDisk& disk : Probe::process().disk_snapshot()) {
                infos.push_back(std::move(disk.info));
              }
              return infos;
            },
        .published = [] { return Probe::process().published(); },
    });
    set_clear_automatic_choice([] { Probe::process().clear_automatic(); });
    return made;
  }();
  return *probe;
}

zelvo_startup::Runtime& Probe::runtime() const {
  return env_.runtime ? *env_.runtime : zelvo_startup::Runtime::process();
}

void Probe::run_probe(bool force) {
  bool idle = false;
  if (!BUSY.compare_exchange_strong(idle, true)) return;
  AtExit done([this] {
    READY.store(true);
    BUSY.store(false);
  });
  probe_steps(force);
}

void Probe::probe_steps(bool force) {
  const TimingStart started = timing_start();
  zelvo_startup::Runtime& rt = runtime();
  rt.begin(Task::ScratchDisks, false, 0);
  rt.set_name(Task::ScratchDisks, kReadingDrives);
  rt.checkpoint();

  if (env_.cleanup_stale) env_.cleanup_stale();
  const RootContext context = env_.root_context ? env_.root_context() : RootContext{};
  std::vector<MeasuredDisk> disks = candidates(env_.discover(), context);

  rt.begin(Task::ScratchDisks, true, disks.size());
  const std::string key = set_key(disks);

  std::optional<SpeedResults> remembered;
  if (!force) {
    std::lock_guard lock(session_mutex_);
    if (session_cache_ && session_cache_->first == key) {
      remembered = session_cache_->second;
    } else if (env_.load_cache) {
      remembered = env_.load_cache(key);
    }
  }

  if (!remembered) publish(disks);
  SpeedResults results = remembered ? *remembered : SpeedResults{};
  bool measured = false;

  for (MeasuredDisk& disk : disks) {
    if (stopping_.stop_requested()) return;
    rt.checkpoint();
    const std::string mount = shown(disk.info.mount);
    rt.set_name(Task::ScratchDisks, mount);
    const auto known = remembered ? remembered->find(disk.info.identity) : results.end();
    if (remembered && known != remembered->end()) {
      disk.speed = known->second;
      if (!disk.speed && usable(disk)) disk.reason = kReasonSpeedFailed;
    } else if (usable(disk)) {
      IO_PROBES.fetch_add(1, std::memory_order_relaxed);
      if (auto speed = env_.sample(disk.root)) {
        disk.speed = *speed;
      } else {
        disk.reason = kReasonSpeedFailed;
      }
      results[disk.info.identity] = disk.speed;
      measured = true;
    }
    if (!remembered) {
      publish(disks);
      apply_automatic();
    }
    rt.advance(Task::ScratchDisks, mount);
  }

  {
    std::lock_guard lock(session_mutex_);
    session_cache_.emplace(key, results);
  }
  if ((!remembered || measured) && env_.store_cache) env_.store_cache(key, results);

  publish(disks);
  apply_automatic();

  const bool any_qualifies = std::any_of(disks.begin(), disks.end(), qualifies);
  const bool any_failed = std::any_of(disks.begin(), disks.end(), [](const MeasuredDisk& d) {
    return d.reason == kReasonSpeedFailed;
  });
  if (any_qualifies) {
    rt.finish(Task::ScratchDisks);
  } else if (any_failed) {
    rt.fail(Task::ScratchDisks, kReasonSpeedFailed);
  } else {
    rt.skip(Task::ScratchDisks, kNoSuitableDisk);
  }

  timing_line("disk_probe_selection", started);

  if (!WATCHING.exchange(true)) start_watcher();
}

std::vector<MeasuredDisk> Probe::disk_snapshot() const {
  std::shared_lock lock(snapshot_mutex_);
  return snapshot_;
}

std::optional<std::filesystem::path> Probe::automatic_disk() const {
  std::shared_lock lock(snapshot_mutex_);
  for (const MeasuredDisk& disk : snapshot_) {
    if (disk.automatic) return disk.root;
  }
  return std::nullopt;
}

bool Probe::published() const {
  std::shared_lock lock(snapshot_mutex_);
  return published_;
}

void Probe::publish(std::vector<MeasuredDisk>& disks) {
  choose_automatic(disks);
  std::vector<MeasuredDisk> copy = disks;
  std::unique_lock lock(snapshot_mutex_);
  snapshot_.swap(copy);
  published_ = true;
}

Config Probe::automatic_config(std::pair<std::uint64_t, std::uint64_t> sizes) const {
  Config config;
  if (auto root = automatic_disk()) {
    config.disks.push_back(DiskConfig{.limit = std::nullopt, .path = std::move(*root), .enabled = true});
  }
  config.memory_bytes = sizes.first;
  config.compressed_bytes = sizes.second;
  return config;
}

void Probe::apply_automatic() {
  std::lock_guard lock(auto_mutex_);
  if (!auto_config_ || !env_.configure) return;
  (void)env_.configure(automatic_config(*auto_config_));
}

std::expected<void, Error> Probe::configure_automatic_background(std::uint64_t memory_bytes,
                                                                 std::uint64_t compressed_bytes) {
  if (!READY.load() && !BUSY.load() && !WARM_QUEUED.exchange(true)) warm_disks_background();
  std::lock_guard lock(auto_mutex_);
  auto_config_.emplace(memory_bytes, compressed_bytes);
  if (!env_.configure) return {};
  return env_.configure(automatic_config(*auto_config_));
}

void Probe::clear_automatic() {
  std::lock_guard lock(auto_mutex_);
  auto_config_.reset();
}

bool Probe::automatic_mode() const {
  std::lock_guard lock(auto_mutex_);
  return auto_config_.has_value();
}

bool Probe::start_thread(std::string_view name, std::function<void(std::stop_token)> body) {
  std::lock_guard lock(threads_mutex_);
  if (stopping_.stop_requested()) return false;
  // Threads that have ended are joined here, so the list stays short.
  threads_.remove_if([](const Worker& w) { return w.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::jthread thread([body = std::move(body), done](std::stop_token stop) {
      AtExit mark([&] { done->store(true); });
      // A failed probe has already set READY and cleared BUSY; the thread
      // reports a panic and ends.
      try {
        body(stop);
      } catch (const marblewick_base::Panic& panic) {
        marblewick_base::report_panic(panic);
      } catch (...) {
      }
    });
    marblewick_base::set_thread_name(thread, name);
    threads_.push_back(Worker{std::move(thread), std::move(done)});
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Probe::warm_disks_background() {
  const bool started = start_thread(kWarmThread, [this](std::stop_token) {
    AtExit done([this] { WARM_QUEUED.store(false); });
    run_probe(false);
  });
  if (!started) WARM_QUEUED.store(false);
}

void Probe::refresh_disks_background() {
  (void)start_thread(kRefreshThread, [this](std::stop_token) { run_probe(true); });
}

void Probe::start_watcher() {
  const bool started = start_thread(kWatcherThread, [this](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    while (!stop.stop_requested()) {
      // Only a stop request ends the wait early; spurious wake-ups sleep on.
      const auto until = std::chrono::steady_clock::now() + env_.watch_interval;
      std::unique_lock lock(mutex);
      wake.wait_until(lock, stop, until, [] { return false; });
      if (stop.stop_requested()) return;
      lock.unlock();
      // The next round tries again.
      try {
        run_probe(false);
      } catch (const marblewick_base::Panic& panic) {
        marblewick_base::report_panic(panic);
      } catch (...) {
      }
    }
  });
  if (!started) WATCHING.store(false);
}

void Probe::stop_threads() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(threads_mutex_);
    stopping_.request_stop();
    workers.swap(threads_);
  }
  for (Worker& w : workers) w.thread.request_stop();
  workers.clear();  // joins
}

void run_probe(bool force) { Probe::process().run_probe(force); }
std::vector<MeasuredDisk> disk_snapshot() { return Probe::process().disk_snapshot(); }
std::optional<std::filesystem::path> automatic_disk() { return Probe::process().automatic_disk(); }
void apply_automatic() { Probe::process().apply_automatic(); }
std::expected<void, Error> configure_automatic_background(std::uint64_t memory_bytes,
                                                          std::uint64_t compressed_bytes) {
  return Probe::process().configure_automatic_background(memory_bytes, compressed_bytes);
}
void refresh_disks_background() { Probe::process().refresh_disks_background(); }
void publish(std::vector<MeasuredDisk>& disks) { Probe::process().publish(disks); }
bool ready() { return Probe::process().READY.load(); }
bool busy() { return Probe::process().BUSY.load(); }
void stop_threads() { Probe::process().stop_threads(); }

}  // namespace zelvo_scratch::probe
