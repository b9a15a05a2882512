// The session's job table: listing, conflicts, cancelling and ending jobs.

#include "libs/base/json/free_value_json.hpp"
#include "libs/engine/jobs.hpp"
#include "libs/engine/jobs/channel.hpp"
#include "libs/engine/jobs/table.hpp"
#include "libs/engine/jobs/worker.hpp"
#include "libs/engine/session.hpp"

#include <algorithm>
#include <array>

namespace marblewick_engine::jobs {

Running::Running() = default;
Running::Running(Running&&) noexcept = default;
Running& Running::operator=(Running&&) noexcept = default;
Running::~Running() = default;

JobInfo Running::info() const {
  return JobInfo{
      .id = id,
      .command = command,
      .label = label,
      .document = document,
      .state = "running",
      .progress = context.fraction(),
      .message = context.message(),
      .elapsed_ms = now_ms() - started,
      .result = std::nullopt,
      .error = std::nullopt,
  };
}

Jobs::Jobs() = default;

Jobs::~Jobs() {
  // Workers stop at their next check; their threads are released, not
  // waited for.
  if (pending) pending->context.shared()->cancelled.store(true);
  for (Running& job : running) job.context.shared()->cancelled.store(true);
}

void end_job(Session& session, Running job, JobOutcome outcome) {
  JobInfo info = job.info();
  switch (outcome.kind) {
    case JobOutcome::Done:
      info.state = "done";
      info.progress = 1;
      info.result = outcome.result;
      break;
    case JobOutcome::Failed:
      info.state = "failed";
      info.error = outcome.message;
      break;
    case JobOutcome::Cancelled:
      info.state = "cancelled";
      break;
  }
  Jobs& jobs = session.jobs;
  jobs.recent.push_back(info);
  while (jobs.recent.size() > Jobs::RECENT) jobs.recent.pop_front();
  jobs.events.push_back(JobEvent{
      .document = job.document,
      .command = job.command,
      .label = job.label,
      .outcome = std::move(outcome),
      .id = job.id,
      .elapsed_ms = info.elapsed_ms,
  });
}

bool cannot_cancel(std::string_view command) {
  return command == "file.print" || command == "file.printOneCopy";
}

}  // namespace marblewick_engine::jobs

namespace marblewick_engine {

using jobs::JobInfo;
using jobs::Running;

std::vector<JobInfo> Session::job_infos() const {
  std::vector<JobInfo> out;
  out.reserve(jobs.running.size());
  for (const Running& job : jobs.running) out.push_back(job.info());
  return out;
}

std::vector<JobInfo> Session::jobs_with_recent() const {
  std::vector<JobInfo> out = job_infos();
  out.insert(out.end(), jobs.recent.begin(), jobs.recent.end());
  return out;
}

std::optional<JobInfo> Session::active_job() const {
  const DocState* doc = active_doc();
  if (doc == nullptr) return std::nullopt;
  for (const Running& job : jobs.running) {
    if (job.document == doc->doc->id) return job.info();
  }
  return std::nullopt;
}

std::optional<std::string> Session::job_conflict(std::string_view id, bool replayable) const {
  if (!replayable) return std::nullopt;
  static constexpr std::array<std::string_view, 7> FREE_PREFIXES{
      "jobs.", "view.", "tools.", "help.", "window.", "brush.presets.", "gradient.presets."};
  static constexpr std::array<std::string_view, 7> FREE_IDS{
      "file.new",   "file.close",          "file.closeAll",        "edit.menus",
      "edit.preferences", "edit.colorSettings", "edit.keyboardShortcuts"};
  for (std::string_view prefix : FREE_PREFIXES) {
    if (id.starts_with(prefix)) return std::nullopt;
  }
  if (std::find(FREE_IDS.begin(), FREE_IDS.end(), id) != FREE_IDS.end()) return std::nullopt;
  const DocState* doc = active_doc();
  if (doc == nullptr) return std::nullopt;
  for (const Running& job : jobs.running) {
    if (job.document == doc->doc->id) {
      return "\u201C" + job.label +
             "\u201D is still running on this document; wait for it to finish or cancel it (Esc)";
    }
  }
  return std::nullopt;
}

bool Session::cancel_job(jobs::JobId id) {
  auto it = std::find_if(jobs.running.begin(), jobs.running.end(),
                         [&](const Running& job) { return job.id == id; });
  if (it == jobs.running.end() || jobs::cannot_cancel(it->command)) return false;
  Running job = std::move(*it);
  jobs.running.erase(it);
  job.context.shared()->cancelled.store(true, std::memory_order_release);
  if (job.receiver) job.receiver->drop_receiver();
  job.receiver.reset();
  job.apply.reset();
  if (job.thread) jobs.released.push_back(std::move(job.thread));
  jobs::end_job(*this, std::move(job), jobs::JobOutcome::cancelled());
  return true;
}

void Session::cancel_all_jobs() {
  std::vector<jobs::JobId> ids;
  for (const Running& job : jobs.running) ids.push_back(job.id);
  for (jobs::JobId id : ids) cancel_job(id);
}

}  // namespace marblewick_engine
