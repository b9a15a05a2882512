#pragma once
// Steps of the job table shared by polling, waiting and cancelling.

#include "libs/engine/jobs.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace marblewick_engine::jobs {

// The job leaves for good: its info (elapsed frozen now) joins the recent
// list, the oldest beyond 16 dropped, and one event is queued.
void end_job(Session& session, Running job, JobOutcome outcome);

// A job's JSON form ("id", "command", "label", "document", "state",
// "progress", "message", "elapsedMs", and "result" or "error" when set).
nlohmann::json to_json(const JobInfo& info);

// Printing jobs run to the end once started.
bool cannot_cancel(std::string_view command);

}  // namespace marblewick_engine::jobs
