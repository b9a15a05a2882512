#pragma once
// Scratch configuration requests, applied in the background. A request's
// memory limits are in force at once; its disks are opened by the worker
// thread "zelvo-scratch-config" (one at a time, started on demand) and
// installed when they are all open, unless a newer request came in
// meanwhile, in which case the worker drops them and starts over with the
// newer one. Shutting down undoes the configuration and removes the empty
// scratch folders this process made.
//
// Lock order: the manager's maintenance lock before the pending-request
// lock (the worker's install step). Maintenance waits for a request that
// enables a disk only before it takes its own lock, so the two never
// deadlock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "zelvo/zelvo-scratch/src/config.hpp"
#include "zelvo/zelvo-scratch/src/error.hpp"

namespace zelvo_scratch {

class Manager;
namespace files {
class Disk;
}

// A disk's byte quota: its `limit` when given, else the volume's free bytes
// minus max(free / 20, 10 GiB), never below 0.
std::uint64_t disk_quota(std::optional<std::uint64_t> limit, std::uint64_t free_bytes);

// Unavailable "could not start scratch configuration: {system error}".
Error configuration_start_error(std::error_code code);

// An explicit configuration: ends automatic disk choice, then requests
// `config`.
std::expected<void, Error> configure_background(Config config);

// Requests `config` without touching automatic disk choice (the automatic
// choice itself calls this). Fails only when the worker cannot start; the
// request's limits are in force even then.
std::expected<void, Error> configure_current_background(Config config);

// Drops any pending request, ends automatic disk choice and undoes the
// configuration: limits back to the largest value, scratch limit 0, disks
// retired (each ends with its last block file), empty named scratch folders
// of this process removed. A later request starts over.
void shutdown();

// The disk probe, built on top of this layer, owns the automatic disk
// choice and installs here how to end it. Until then there is none to end.
void set_clear_automatic_choice(void (*clear)());

namespace background {

// Opens one enabled configuration entry's disk session.
using OpenDisk =
    std::function<std::expected<std::shared_ptr<files::Disk>, Error>(const DiskConfig& entry)>;

// The session opener of the process: files::open_session.
std::expected<std::shared_ptr<files::Disk>, Error> open_disk(const DiskConfig& entry);

// The pending request of one manager and its configuration worker.
class Requests {
 public:
  Requests(std::shared_ptr<Manager> manager, OpenDisk open);
  // Stops the worker (a pass in progress is abandoned) and joins it.
  ~Requests();
  Requests(const Requests&) = delete;
  Requests& operator=(const Requests&) = delete;

  // configure_current_background for this manager. Repeating the request a
  // busy worker is applying changes nothing.
  std::expected<void, Error> request(Config config);

  // Shutdown, first half: drops the pending request (the generation moves
  // on, so a worker mid-pass drops what it opened) and waits for the worker
  // to end.
  void drop();
  // Shutdown, second half: uninstalls the configuration under the
  // maintenance lock and removes the empty named base folders.
  void uninstall();

  // Waits while a request that enables at least one disk is being applied:
  // paging had better wait for its disks than fail for want of them.
  void await_enabled_request();

  // Waits on READY until no worker runs; false when `timeout` passed first.
  bool wait_idle(std::chrono::milliseconds timeout);

  // Requests accepted so far (drops count too).
  std::uint64_t generation() const;
  bool worker_running() const;

 private:
  void run(std::stop_token stop);
  std::vector<std::shared_ptr<files::Disk>> open_disks(const Config& request,
                                                       std::uint64_t generation,
                                                       std::stop_token stop);
  bool superseded(std::uint64_t generation) const;
  void end_locked();

  const std::shared_ptr<Manager> manager_;
  const OpenDisk open_;

  mutable std::mutex mutex_;     // the pending-request lock
  std::condition_variable ready_;  // READY: installed, dropped or abandoned
  std::optional<Config> pending_;
  std::uint64_t generation_ = 0;
  bool running_ = false;
  std::jthread worker_;
};

// PENDING: the requests of the process-wide manager. Created on first use;
// it makes the manager's maintenance wait for enabling requests.
Requests& pending();

}  // namespace background
}  // namespace zelvo_scratch
