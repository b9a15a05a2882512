#include "zelvo/zelvo-scratch/src/configure.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

#include <sys/statvfs.h>

#include <fmt/format.h>

#include "libs/base/panic.hpp"
#include "libs/base/thread_name.hpp"
#include "zelvo/zelvo-scratch/src/admission.hpp"
#include "zelvo/zelvo-scratch/src/files/disk.hpp"
#include "zelvo/zelvo-scratch/src/files/folders.hpp"
#include "zelvo/zelvo-scratch/src/io.hpp"
#include "zelvo/zelvo-scratch/src/manager.hpp"

namespace zelvo_scratch {
namespace {

std::atomic<void (*)()> CLEAR_AUTOMATIC{nullptr};

void clear_automatic_choice() {
  if (const auto clear = CLEAR_AUTOMATIC.load(std::memory_order_acquire)) clear();
}

bool enables_a_disk(const Config& config) {
  return std::any_of(config.disks.begin(), config.disks.end(),
                     [](const DiskConfig& d) { return d.enabled; });
}

// Free bytes of the volume holding the session, asked now; what the disk
// saw when it opened when the volume cannot be asked.
std::uint64_t volume_free_bytes(const files::Disk& disk) {
  struct statvfs vfs {};
  if (::statvfs(disk.session.c_str(), &vfs) != 0) return disk.free_at_open;
  std::uint64_t bytes;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(vfs.f_bavail),
                             static_cast<std::uint64_t>(vfs.f_frsize), &bytes)) {
    return kNoLimit;
  }
  return bytes;
}

}  // namespace

std::uint64_t disk_quota(std::optional<std::uint64_t> limit, std::uint64_t free_bytes) {
  return limit ? *limit : free_after_reserve(free_bytes);
}

Error configuration_start_error(std::error_code code) {
  return Error::unavailable(fmt::format("could not start scratch configuration: {}", code.message()));
}

std::expected<void, Error> configure_background(Config config) {
  clear_automatic_choice();
  return configure_current_background(std::move(config));
}

std::expected<void, Error> configure_current_background(Config config) {
  return background::pending().request(std::move(config));
}

void shutdown() {
  background::Requests& requests = background::pending();
  requests.drop();
  clear_automatic_choice();
  requests.uninstall();
}

void set_clear_automatic_choice(void (*clear)()) {
  CLEAR_AUTOMATIC.store(clear, std::memory_order_release);
}

namespace background {

std::expected<std::shared_ptr<files::Disk>, Error> open_disk(const DiskConfig& entry) {
  return files::open_session(entry.path, entry.limit, entry.enabled);
}

Requests::Requests(std::shared_ptr<Manager> manager, OpenDisk open)
    : manager_(std::move(manager)), open_(std::move(open)) {}

Requests::~Requests() {
  std::jthread worker;
  {
    std::lock_guard lock(mutex_);
    worker = std::move(worker_);
  }
  if (worker.joinable() && worker.get_id() == std::this_thread::get_id()) worker.detach();
  // Otherwise the jthread stops and joins the worker as it goes.
}

std::expected<void, Error> Requests::request(Config config) {
  const TimingStart start = timing_start();
  std::jthread ended;  // an earlier worker that has finished; joined after the lock
  {
    std::lock_guard lock(mutex_);
    if (running_ && pending_ && *pending_ == config) {
      timing_line("scratch_configuration_request", start);
      return {};
    }
    ++generation_;
    manager_->set_requested_limits(config.memory_bytes, config.compressed_bytes);
    pending_ = std::move(config);
    manager_->active.store(true);
    manager_->closed.store(false);
    manager_->notify();
    if (!running_) {
      running_ = true;
      ended = std::move(worker_);
      try {
        worker_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
        marblewick_base::set_thread_name(worker_, "zelvo-scratch-config");
      } catch (const std::system_error& e) {
        running_ = false;
        ready_.notify_all();
        Error error = configuration_start_error(e.code());
        manager_->report(error);
        return std::unexpected(std::move(error));
      }
    }
  }
  timing_line("scratch_configuration_request", start);
  return {};
}

void Requests::run(std::stop_token stop) {
  try {
    for (;;) {
      Config request;
      std::uint64_t generation = 0;
      {
        std::lock_guard lock(mutex_);
        if (!pending_ || stop.stop_requested()) {
          end_locked();
          return;
        }
        request = *pending_;
        generation = generation_;
      }

      const TimingStart start = timing_start();
      std::vector<std::shared_ptr<files::Disk>> disks = open_disks(request, generation, stop);
      timing_line("scratch_configuration_worker", start);

      {
        const auto maintenance = manager_->lock_maintenance();
        std::lock_guard lock(mutex_);
        if (generation_ == generation && pending_ && *pending_ == request && !stop.stop_requested()) {
          manager_->install_locked(std::move(request), std::move(disks));
          pending_.reset();
          end_locked();
          return;
        }
      }
      // Superseded: the disks opened for it end here, outside the locks.
      disks.clear();
    }
  } catch (const std::exception& failure) {
    // The worker is a job boundary: whatever stopped it, the previous disks
    // stay installed and a later request starts a new worker.
    if (const auto* panic = dynamic_cast<const marblewick_base::Panic*>(&failure)) {
      marblewick_base::report_panic(*panic);
    }
    // Reported before READY is signalled, so whoever wakes to it finds the
    // message.
    manager_->report(Error::unavailable("scratch configuration worker stopped"));
    std::lock_guard lock(mutex_);
    end_locked();
  }
}

std::vector<std::shared_ptr<files::Disk>> Requests::open_disks(const Config& request,
                                                               std::uint64_t generation,
                                                               std::stop_token stop) {
  const std::vector<std::shared_ptr<files::Disk>> current = manager_->current_disks();
  std::vector<std::shared_ptr<files::Disk>> out;
  for (const DiskConfig& entry : request.disks) {
    if (!entry.enabled) continue;
    // A newer request makes this pass moot: it starts over at once.
    if (stop.stop_requested() || superseded(generation)) return out;

    const auto kept = std::find_if(current.begin(), current.end(), [&](const auto& disk) {
      return disk->path == entry.path && disk->limit == entry.limit &&
             std::find(out.begin(), out.end(), disk) == out.end();
    });
    if (kept != current.end()) {
      out.push_back(*kept);
      continue;
    }
    auto opened = open_(entry);
    if (!opened) {
      manager_->report(opened.error());
      continue;
    }
    files::Disk& disk = **opened;
    disk.quota.store(disk_quota(entry.limit, entry.limit ? 0 : volume_free_bytes(disk)));
    out.push_back(std::move(*opened));
  }
  return out;
}

bool Requests::superseded(std::uint64_t generation) const {
  std::lock_guard lock(mutex_);
  return generation_ != generation;
}

void Requests::end_locked() {
  running_ = false;
  ready_.notify_all();
}

void Requests::drop() {
  std::jthread worker;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    pending_.reset();
    ready_.notify_all();
    worker = std::move(worker_);
  }
  // Joined, not stopped: a request made meanwhile is still this worker's.
  if (!worker.joinable()) return;
  if (worker.get_id() == std::this_thread::get_id()) {
    worker.detach();
  } else {
    worker.join();
  }
}

void Requests::uninstall() {
  const auto maintenance = manager_->lock_maintenance();
  manager_->uninstall_locked();
  for (const auto& base : files::take_named_folders()) files::remove_empty_base(base);
}

void Requests::await_enabled_request() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return !(running_ && pending_ && enables_a_disk(*pending_)); });
}

bool Requests::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return ready_.wait_for(lock, timeout, [&] { return !running_; });
}

std::uint64_t Requests::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

bool Requests::worker_running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

Requests& pending() {
  static Requests requests(Manager::global(), open_disk);
  static const bool awaiting = [] {
    Manager::global()->set_await_configuration(+[] { pending().await_enabled_request(); });
    return true;
  }();
  (void)awaiting;
  return requests;
}

}  // namespace background
}  // namespace zelvo_scratch
