#pragma once
// The disk probe and the automatic scratch disk. A probe lists the local
// disks, measures each usable one once per set of disks (remembered in this
// process and in the speed cache file), publishes the list with the fastest
// qualifying disk marked automatic, and, while scratch is in automatic mode,
// points scratch storage at that disk. It reports on start-up task 2
// (scratch disks).
//
// Threads, each a stoppable std::jthread that stop_threads() joins:
//   "zelvo-scratch-warm"     one probe for configure_automatic_background
//   "zelvo-scratch-probe"    one forced probe per refresh_disks_background
//   "zelvo-scratch-volumes"  probes again every 30 s once a probe has ended
//
// Lock order: the automatic-mode lock before the published list's lock and
// before the configuration's locks; publishing never holds the former.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "zelvo/zelvo-scratch/src/config.hpp"
#include "zelvo/zelvo-scratch/src/error.hpp"
#include "zelvo/zelvo-scratch/src/probe/candidates.hpp"
#include "zelvo/zelvo-scratch/src/probe/speed_cache.hpp"

namespace zelvo_startup {
class Runtime;
}

namespace zelvo_scratch::probe {

inline constexpr std::string_view kWarmThread = "zelvo-scratch-warm";
inline constexpr std::string_view kRefreshThread = "zelvo-scratch-probe";
inline constexpr std::string_view kWatcherThread = "zelvo-scratch-volumes";
inline constexpr std::chrono::seconds kWatchInterval{30};

inline constexpr std::string_view kReadingDrives = "Reading local drives";
inline constexpr std::string_view kNoSuitableDisk =
    "No suitable automatic scratch disk is available. Free space or choose a drive manually.";

// What a probe asks of the system. The process probe uses the real ones;
// tests give their own disks, measurements, cache and start-up record.
struct Environment {
  std::function<std::vector<files::DiskInfo>()> discover;  // discover_disks with device identity
  std::function<void()> cleanup_stale;                     // of the temp location
  std::function<std::expected<double, Error>(const std::filesystem::path& root)> sample;
  std::function<std::optional<SpeedResults>(std::string_view set_key)> load_cache;
  std::function<void(std::string_view set_key, const SpeedResults&)> store_cache;
  std::function<std::expected<void, Error>(Config)> configure;  // configure_current_background
  std::function<RootContext()> root_context;
  zelvo_startup::Runtime* runtime = nullptr;  // nullptr: the process runtime
  std::chrono::milliseconds watch_interval = kWatchInterval;

  static Environment system();
};

class Probe {
 public:
  explicit Probe(Environment environment);
  // Stops and joins the threads.
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // The probe of the process, created on first use (never destroyed; its
  // threads end with stop_threads()). Creating it hooks the published list
  // into the disk lookups and the end of automatic mode into explicit
  // configuration.
  static Probe& process();

  // One full probe; does nothing while another runs. `force` ignores every
  // remembered result.
  void run_probe(bool force);

  std::vector<MeasuredDisk> disk_snapshot() const;
  std::optional<std::filesystem::path> automatic_disk() const;
  bool published() const;

  // Chooses the automatic disk in `disks` and publishes a copy.
  void publish(std::vector<MeasuredDisk>& disks);

  // While automatic mode is on, configures scratch to the automatic disk.
  void apply_automatic();
  // Turns automatic mode on with these limits (starting one warm-up probe
  // when none has ended or runs) and applies the automatic configuration.
  std::expected<void, Error> configure_automatic_background(std::uint64_t memory_bytes,
                                                            std::uint64_t compressed_bytes);
  // Ends automatic mode (explicit configuration, shutdown).
  void clear_automatic();
  bool automatic_mode() const;

  // Starts a thread that runs one forced probe.
  void refresh_disks_background();

  // Asks every thread to stop (a running probe ends before its next disk)
  // and joins them.
  void stop_threads();

  std::atomic<bool> BUSY{false};
  std::atomic<bool> READY{false};
  std::atomic<bool> WARM_QUEUED{false};
  std::atomic<bool> WATCHING{false};

 private:
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void probe_steps(bool force);
  void start_watcher();
  void warm_disks_background();
  bool start_thread(std::string_view name, std::function<void(std::stop_token)> body);
  Config automatic_config(std::pair<std::uint64_t, std::uint64_t> sizes) const;
  zelvo_startup::Runtime& runtime() const;

  const Environment env_;

  mutable std::shared_mutex snapshot_mutex_;  // SNAPSHOT
  std::vector<MeasuredDisk> snapshot_;
  bool published_ = false;

  mutable std::mutex auto_mutex_;  // AUTO_CONFIG
  std::optional<std::pair<std::uint64_t, std::uint64_t>> auto_config_;

  std::mutex session_mutex_;  // SESSION_CACHE
  std::optional<std::pair<std::string, SpeedResults>> session_cache_;

  std::mutex threads_mutex_;
  std::list<Worker> threads_;
  std::stop_source stopping_;  // stop_threads(): also ends a probe run by a caller
};

// The operations on Probe::process().
void run_probe(bool force);
std::vector<MeasuredDisk> disk_snapshot();
std::optional<std::filesystem::path> automatic_disk();
void apply_automatic();
std::expected<void, Error> configure_automatic_background(std::uint64_t memory_bytes,
                                                          std::uint64_t compressed_bytes);
void refresh_disks_background();
void publish(std::vector<MeasuredDisk>& disks);
bool ready();
bool busy();
void stop_threads();

}  // namespace zelvo_scratch::probe
