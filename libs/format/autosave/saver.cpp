#include "libs/base/channel.hpp"
#include "libs/base/panic.hpp"
#include "libs/base/poison_mutex.hpp"
#include "libs/base/thread_name.hpp"
#include "libs/doc/document.hpp"
#include "libs/format/autosave.hpp"

#include <fmt/format.h>

#include <chrono>
#include <new>
#include <source_location>
#include <system_error>
#include <utility>

namespace marblewick_format::autosave {
namespace {

namespace fs = std::filesystem;
using marblewick_base::PoisonMutex;
using marblewick_base::files::OsError;
using LastResult = std::expected<store::SaveStats, FormatError>;

struct Job {
  RecoveryInfo info;
  SaveOptions options;
  std::shared_ptr<const marblewick_doc::Document> doc;
};

std::uint64_t seconds_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

}  // namespace

// What a saver shares with its worker: the queue and the two result slots,
// each behind its own lock. A slot whose holder was unwound is broken and
// records nothing more.
struct Autosaver::Shared {
  marblewick_base::Channel<Job> queue;
  PoisonMutex last_mutex;
  std::optional<LastResult> last;
  PoisonMutex completed_mutex;
  std::vector<SaveCompletion> completed;

  void note(LastResult result) {
    PoisonMutex::Guard guard(last_mutex);
    if (!guard.poisoned()) last = std::move(result);
  }

  void record(std::uint64_t revision, const LastResult& result) {
    {
      PoisonMutex::Guard guard(completed_mutex);
      if (!guard.poisoned()) {
        Outcome outcome;
        if (!result) outcome = std::unexpected(result.error().message());
        completed.push_back({revision, std::move(outcome)});
      }
    }
    note(result);
  }
};

namespace {

LastResult save_job(store::MwickWriter& writer, const Job& job, const fs::path& bundle,
                    const fs::path& sidecar) {
  std::error_code error;
  fs::create_directories(bundle, error);
  if (error) return std::unexpected(FormatError::io(OsError::from_code(error)));
  auto stats = writer.save_dir_with(*job.doc, bundle, job.options);
  if (!stats) return stats;
  if (auto written = write_sidecar(sidecar, job.info); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return stats;
}

// The body of a worker thread. Saves the newest queued job (older queued
// ones are dropped unsaved) until the queue ends. Nothing escapes: a panic
// or exhausted memory is reported and ends the worker, and the closed
// queue then refuses further requests.
void worker(std::shared_ptr<Autosaver::Shared> shared, fs::path bundle, fs::path sidecar) {
  try {
    store::MwickWriter writer;
    while (auto job = shared->queue.recv()) {
      while (auto newer = shared->queue.try_recv()) job = std::move(newer);
      const LastResult result = save_job(writer, *job, bundle, sidecar);
      shared->record(job->info.revision, result);
    }
  } catch (const marblewick_base::Panic& panic) {
    marblewick_base::report_panic(panic);
  } catch (const std::bad_alloc&) {
    marblewick_base::report_panic(marblewick_base::Panic("autosave worker ran out of memory",
                                                         std::source_location::current()));
  }
  shared->queue.close();
}

}  // namespace

Autosaver::Autosaver(fs::path dir, std::string key)
    : dir_(std::move(dir)), key_(std::move(key)), shared_(std::make_shared<Shared>()) {
  fs::path bundle = dir_ / fmt::format("{}.mwick", key_);
  fs::path sidecar = dir_ / fmt::format("{}.json", key_);
  try {
    thread_.emplace(worker, shared_, std::move(bundle), std::move(sidecar));
    marblewick_base::set_thread_name(*thread_, fmt::format("autosave-{}", key_));
  } catch (const std::system_error& e) {
    thread_.reset();
    // Nothing receives any more: every request fails with this text.
    shared_->queue.close();
    const OsError reason = OsError::from_code(e.code());
    shared_->note(std::unexpected(FormatError::io(OsError(
        reason.kind(), fmt::format("the autosave thread could not start: {}", reason.message())))));
  }
}

Autosaver::~Autosaver() { shutdown(); }

Outcome Autosaver::request_checked(std::shared_ptr<const marblewick_doc::Document> doc,
                                   std::uint64_t revision, std::optional<std::string> original_path,
                                   SaveOptions options) {
  RecoveryInfo info{.key = key_,
                    .document_name = doc->name,
                    .original_path = std::move(original_path),
                    .saved_at = seconds_since_epoch(),
                    .revision = revision};
  if (stopped_) return std::unexpected(std::string("autosave worker is stopped"));
  if (shared_->queue.send(Job{std::move(info), std::move(options), std::move(doc)})) return {};
  if (auto last = last_result(); last && !*last) return std::unexpected(last->error());
  return std::unexpected(std::string("autosave worker is unavailable"));
}

std::optional<std::expected<store::SaveStats, std::string>> Autosaver::last_result() const {
  PoisonMutex::Guard guard(shared_->last_mutex);
  if (guard.poisoned() || !shared_->last) return std::nullopt;
  if (!*shared_->last) return std::unexpected(shared_->last->error().message());
  return **shared_->last;
}

std::vector<SaveCompletion> Autosaver::take_completed() {
  PoisonMutex::Guard guard(shared_->completed_mutex);
  if (guard.poisoned()) return {};
  return std::exchange(shared_->completed, {});
}

void Autosaver::shutdown() {
  if (!stopped_) {
    stopped_ = true;
    shared_->queue.close();
  }
  if (thread_) {
    if (thread_->joinable()) thread_->join();
    thread_.reset();
  }
}

}  // namespace marblewick_format::autosave
