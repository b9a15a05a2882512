#include "libs/engine/jobs.hpp"

#include "libs/engine/jobs/channel.hpp"
#include "libs/engine/jobs/worker.hpp"
#include "libs/engine/session.hpp"

#include <gtest/gtest.h>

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
