// The job commands: listing the running and recently ended jobs, and
// cancelling one or all of them.

#include "libs/base/json/free_value_json.hpp"
#include "libs/engine/commands/enabled.hpp"
#include "libs/engine/commands/readers.hpp"
#include "libs/engine/commands/registry.hpp"
#include "libs/engine/jobs/table.hpp"
#include "libs/engine/session.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace marblewick_engine::jobs {

namespace {

using nlohmann::json;

CommandResult list(Session& session, const json&) {
  json out = json::array();
  for (const JobInfo& info : session.jobs_with_recent()) out.push_back(to_json(info));
  return json{{"jobs", std::move(out)}};
}

CommandResult cancel(Session& session, const json& params) {
  const auto it = params.is_object() ? params.find("job") : params.end();
  if (!params.is_object() || it == params.end() || it->is_null()) {
    const std::size_t before = session.jobs.running.size();
    session.cancel_all_jobs();
    return json{{"cancelled", before - session.jobs.running.size()}};
  }
  const std::optional<std::uint64_t> job = commands::non_negative(*it);
  if (!job) {
    return std::unexpected(EngineError::invalid_params("jobs.cancel", "`job` must be a job id"));
  }
  const JobId id = *job;
  if (session.cancel_job(id)) return json{{"cancelled", 1}};
  const bool running = std::any_of(session.jobs.running.begin(), session.jobs.running.end(),
                                   [&](const Running& job) { return job.id == id; });
  if (running) {
    return std::unexpected(
        EngineError::message("printing cannot be cancelled here; use the system print queue"));
  }
  return std::unexpected(EngineError::message(fmt::format("no running job {}", id)));
}

constexpr commands::CommandSpec ROWS[] = {
    {.id = "jobs.list",
     .label = "List Background Jobs",
     .params = "{}",
     .enabled = &commands::enabled::always,
     .run = &list,
     .access = commands::IN_MEMORY},
    {.id = "jobs.cancel",
     .label = "Cancel Background Job",
     .params = R"({"job":u64? (default: every running job)})",
     .enabled = &commands::enabled::always,
     .run = &cancel,
     .access = commands::IN_MEMORY},
};

}  // namespace

json to_json(const JobInfo& info) {
  json out{
      {"id", info.id},
      {"command", info.command},
      {"label", info.label},
      {"document", info.document ? json(info.document->value) : json(nullptr)},
      {"state", info.state},
      {"progress", static_cast<double>(info.progress)},
      {"message", info.message},
      {"elapsedMs", info.elapsed_ms},
  };
  if (info.result) out["result"] = marblewick_base::json::free_value_json(*info.result);
  if (info.error) out["error"] = *info.error;
  return out;
}

MW_REGISTER_FAMILY(FamilyId::jobs, ROWS);

}  // namespace marblewick_engine::jobs
