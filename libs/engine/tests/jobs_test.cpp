#include "libs/engine/jobs.hpp"

#include "libs/engine/jobs/channel.hpp"
#include "libs/engine/jobs/worker.hpp"
#include "libs/engine/session.hpp"

#include "libs/base/panic.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace marblewick_engine::jobs {
namespace {

TEST(JobCtx, ProgressNeverGoesDown) {
  JobCtx ctx;
  const struct {
    float report;
    float stored;
  } steps[] = {
      {std::nanf(""), 0},
      {std::numeric_limits<float>::infinity(), 0},
      {-0.5f, 0},
      {-0.0f, 0},
      {0.6f, 0.6f},
      {0.3f, 0.6f},
      {1.7f, 1},
  };
  for (const auto& s : steps) {
    ctx.progress(s.report, {});
    EXPECT_EQ(ctx.fraction(), s.stored) << s.report;
  }
  ctx.progress(0, "Reading");
  ctx.progress(0, "");
  EXPECT_EQ(ctx.message(), "Reading");
}

TEST(JobCtx, StageMapsIntoItsRange) {
  JobCtx ctx;
  const float seen = ctx.stage("Decoding", 0.5f, [&](const JobCtx::Interrupt& handle) {
    handle.progress(0.5f);
    EXPECT_FALSE(handle.cancelled());
    return ctx.fraction();
  });
  EXPECT_EQ(seen, 0.75f);
  EXPECT_EQ(ctx.message(), "Decoding");
  ctx.shared()->cancelled = true;
  EXPECT_TRUE(ctx.interrupt(0.02f, 0.95f).cancelled());
}

TEST(Worker, RunsNamedAndReportsEnd) {
  std::string name;
  auto channel = std::make_shared<Channel>();
  auto worker = Worker::start("marblewick-job-12", [&name, channel] {
    name = current_worker_name();
    channel->send(ResultBox::of<int>(5));
    channel->close();
  });
  ASSERT_TRUE(worker);
  std::optional<Message> got = channel->receive();
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(*(*got)->get<int>(), 5);
  EXPECT_EQ((*got)->get<long>(), nullptr);
  while (!(*worker)->finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(name, "marblewick-job-12");
}

TEST(Channel, ClosedWithoutMessage) {
  Channel c;
  std::optional<Message> out;
  EXPECT_EQ(c.try_receive(out), Channel::Poll::Empty);
  c.close();
  EXPECT_EQ(c.try_receive(out), Channel::Poll::Closed);
  EXPECT_FALSE(c.receive().has_value());
  Channel dropped;
  dropped.drop_receiver();
  EXPECT_FALSE(dropped.send(std::unexpected(EngineError::cancelled())));
}

TEST(Jobs, ConflictRule) {
  Session s;
  s.add_document(marblewick_doc::Document::new_("D", 8, 8, marblewick_color::ColorMode::Rgb,
                                                marblewick_color::SampleType::U8),
                 std::nullopt);
  EXPECT_EQ(s.job_conflict("filter.blur.gaussianBlur", true), std::nullopt);
  Running job;
  job.id = 1;
  job.label = "Gaussian Blur";
  job.document = s.active_doc()->doc->id;
  s.jobs.running.push_back(std::move(job));
  const std::string refusal =
      "\u201CGaussian Blur\u201D is still running on this document; wait for it to finish or "
      "cancel it (Esc)";
  EXPECT_EQ(s.job_conflict("filter.blur.gaussianBlur", true), refusal);
  EXPECT_EQ(s.job_conflict("edit.undo", true), refusal);
  for (const char* free : {"file.new", "edit.preferences", "view.zoomIn", "jobs.cancel",
                           "brush.presets.x", "edit.keyboardShortcuts"}) {
    EXPECT_EQ(s.job_conflict(free, true), std::nullopt) << free;
  }
  EXPECT_EQ(s.job_conflict("filter.blur.gaussianBlur", false), std::nullopt);
}

TEST(Jobs, CancelEndsOnceAndKeepsSixteen) {
  Session s;
  for (JobId id = 1; id <= 17; ++id) {
    Running job;
    job.id = id;
    job.command = id == 17 ? "file.print" : "filter.x";
    job.label = "job " + std::to_string(id);
    s.jobs.running.push_back(std::move(job));
  }
  EXPECT_FALSE(s.cancel_job(99));
  EXPECT_FALSE(s.cancel_job(17));  // printing runs to the end
  s.cancel_all_jobs();
  ASSERT_EQ(s.jobs.running.size(), 1u);
  EXPECT_EQ(s.jobs.running[0].id, 17u);
  EXPECT_EQ(s.jobs.events.size(), 16u);
  EXPECT_EQ(s.jobs.recent.size(), 16u);
  EXPECT_EQ(s.jobs.recent.front().state, "cancelled");
  EXPECT_EQ(s.jobs.recent.front().id, 1u);
}

}  // namespace
}  // namespace marblewick_engine::jobs

namespace marblewick_engine::jobs {
namespace {

std::expected<nlohmann::json, EngineError> start(Session& s, std::function<std::expected<int, EngineError>(JobCtx&)> work) {
  return run<int>(s, "Blur", std::move(work), [](Session&, int v) -> CommandResult {
    return nlohmann::json{{"value", v}};
  });
}

TEST(JobRun, InlineWithoutBackground) {
  Session s;
  auto r = start(s, [](JobCtx&) -> std::expected<int, EngineError> { return 7; });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (nlohmann::json{{"value", 7}}));
  EXPECT_TRUE(s.jobs.recent.empty());
  EXPECT_FALSE(s.jobs.pending.has_value());
}

TEST(JobRun, BackgroundThenWaitAndRecent) {
  Session s;
  s.jobs.background = true;
  auto r = start(s, [](JobCtx& ctx) -> std::expected<int, EngineError> {
    ctx.progress(0.5f, "half");
    return 9;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (nlohmann::json{{"job", 1}}));
  auto second = start(s, [](JobCtx&) -> std::expected<int, EngineError> { return 1; });
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(), "`Blur` started a second background job in one command");
  s.jobs.running.push_back(std::move(*s.jobs.pending));
  s.jobs.pending.reset();
  s.jobs.background = false;

  auto waited = s.wait_job(1);
  ASSERT_TRUE(waited);
  EXPECT_EQ(*waited, (nlohmann::json{{"value", 9}}));
  ASSERT_EQ(s.jobs.recent.size(), 1u);
  EXPECT_EQ(s.jobs.recent[0].state, "done");
  EXPECT_EQ(s.jobs.recent[0].progress, 1.0f);
  EXPECT_EQ(s.jobs.recent[0].message, "half");
  // Waiting again answers from the recent list.
  EXPECT_EQ(*s.wait_job(1), (nlohmann::json{{"value", 9}}));
  EXPECT_EQ(s.wait_job(5).error().text(), "no job 5");
  const std::vector<JobEvent> events = s.poll_jobs();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].outcome.kind, JobOutcome::Done);
}

TEST(JobRun, CrashedWorkerAndChangedDocument) {
  Session s;
  s.add_document(marblewick_doc::Document::new_("D", 8, 8, marblewick_color::ColorMode::Rgb,
                                                marblewick_color::SampleType::U8),
                 std::nullopt);
  s.jobs.background = true;
  ASSERT_TRUE(start(s, [](JobCtx&) -> std::expected<int, EngineError> { MW_PANIC("worker died"); }));
  s.jobs.running.push_back(std::move(*s.jobs.pending));
  s.jobs.pending.reset();
  std::vector<JobEvent> events;
  while (events.empty()) events = s.poll_jobs();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].outcome.kind, JobOutcome::Failed);
  EXPECT_EQ(events[0].outcome.message, "`Blur` stopped unexpectedly; the document is unchanged");

  JobTarget target{s.active_doc()->doc->id, s.active_doc()->doc, std::nullopt};
  ASSERT_TRUE(run<int>(s, "Blur", [](JobCtx&) -> std::expected<int, EngineError> { return 1; },
                       [](Session&, int) -> CommandResult { return nlohmann::json(); }, target));
  s.jobs.running.push_back(std::move(*s.jobs.pending));
  s.jobs.pending.reset();
  s.active_doc()->doc = std::make_shared<const marblewick_doc::Document>(*s.active_doc()->doc);
  auto waited = s.wait_job(2);
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().text(),
            "`Blur`: the document changed while it ran; the result was discarded");
}

}  // namespace
}  // namespace marblewick_engine::jobs

namespace marblewick_engine::jobs {
namespace {

TEST(JobCommands, ListAndCancel) {
  Session s;
  for (JobId id : {1, 2, 3}) {
    Running job;
    job.id = id;
    job.command = id == 3 ? "file.print" : "filter.x";
    job.label = "job";
    s.jobs.running.push_back(std::move(job));
  }
  auto cancelled = s.execute("jobs.cancel", nlohmann::json::object());
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(*cancelled, (nlohmann::json{{"cancelled", 2}}));
  EXPECT_EQ(s.execute("jobs.cancel", nlohmann::json{{"job", 3}}).error().text(),
            "printing cannot be cancelled here; use the system print queue");
  EXPECT_EQ(s.execute("jobs.cancel", nlohmann::json{{"job", 9}}).error().text(), "no running job 9");
  EXPECT_EQ(s.execute("jobs.cancel", nlohmann::json{{"job", "1"}}).error().text(),
            "invalid parameters for `jobs.cancel`: `job` must be a job id");

  auto listed = s.execute("jobs.list", nlohmann::json());
  ASSERT_TRUE(listed);
  const nlohmann::json& jobs = (*listed)["jobs"];
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0]["id"], 3);
  EXPECT_EQ(jobs[0]["state"], "running");
  EXPECT_EQ(jobs[1]["state"], "cancelled");
  EXPECT_TRUE(jobs[1]["document"].is_null());
  EXPECT_FALSE(jobs[1].contains("result"));
  EXPECT_FALSE(jobs[1].contains("error"));
}

}  // namespace
}  // namespace marblewick_engine::jobs
