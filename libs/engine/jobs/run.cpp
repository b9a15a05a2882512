// Starting, polling, waiting for and finishing background jobs.

#include "libs/base/json/free_value_json.hpp"
#include "libs/base/panic.hpp"
#include "libs/doc/naming_language.hpp"
#include "libs/engine/dispatch_hooks.hpp"
#include "libs/engine/doc_path.hpp"
#include "libs/engine/jobs.hpp"
#include "libs/engine/jobs/channel.hpp"
#include "libs/engine/jobs/command_context.hpp"
#include "libs/engine/jobs/table.hpp"
#include "libs/engine/jobs/worker.hpp"
#include "libs/engine/lib/selection.hpp"
#include "libs/engine/session.hpp"
#include "zelvo/zelvo-scratch/scratch.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <new>

namespace marblewick_engine::jobs {

namespace {

// The worker's half: runs the work under the captured context and sends
// its value; any way out closes the channel, so a worker that dies is seen
// as one that stopped unexpectedly.
struct WorkerBody {
  std::unique_ptr<JobWork> work;
  std::shared_ptr<Channel> channel;
  std::shared_ptr<Shared> shared;
  std::shared_ptr<marblewick_base::ContextSnapshot> context;
  bool arabic = false;

  void operator()() {
    struct Close {
      Channel& channel;
      ~Close() { channel.close(); }
    } close{*channel};
    marblewick_base::ContextSnapshot::Installed installed(*context);
    marblewick_doc::layer_names::set_unless_pinned(arabic ? "ar" : "en");
    JobCtx ctx(shared);
    std::expected<ResultBox, EngineError> out = work->work(ctx);
    work.reset();  // the inputs go before the result crosses
    channel->send(std::move(out));
  }
};

std::string stopped_text(const std::string& label, bool waited) {
  return waited ? fmt::format("`{}` stopped unexpectedly", label)
                : fmt::format("`{}` stopped unexpectedly; the document is unchanged", label);
}

// Finishes a job whose worker answered (or ended without answering).
void finish_job(Session& session, Running job, std::optional<Message> message, bool waited);

}  // namespace

std::expected<nlohmann::json, EngineError> run_boxed(Session& session, std::string label,
                                                     std::unique_ptr<JobWork> work,
                                                     std::unique_ptr<JobApply> apply,
                                                     JobTarget target) {
  Jobs& jobs = session.jobs;
  if (!jobs.background) {
    JobCtx ctx(jobs.inline_context ? jobs.inline_context : std::make_shared<Shared>());
    std::expected<ResultBox, EngineError> value = work->work(ctx);
    if (!value) return std::unexpected(std::move(value.error()));
    return apply->apply(session, std::move(*value));
  }
  if (jobs.pending) {
    return std::unexpected(EngineError::message(
        fmt::format("`{}` started a second background job in one command", label)));
  }
  // The command context, captured where the job starts.
  const DocState* active = session.active_doc();
  auto path_scope = doc_path::scope(active ? active->path : std::nullopt);
  auto hook_scope = render_authorization().scoped(session.command_hook ? session.command_hook
                                                                       : render_authorization().get());
  auto context = std::make_shared<marblewick_base::ContextSnapshot>(
      marblewick_base::ContextSnapshot::capture());

  Running job;
  job.id = jobs.next_id + 1;
  job.label = std::move(label);
  job.started = now_ms();
  job.document = target.document;
  job.version = std::move(target.version);
  job.selection = std::move(target.selection);
  job.coalesce_key = session.coalesce_key;
  job.color_restriction = session.color_restriction;
  job.recording = hooks::recording_marker(session);
  job.receiver = std::make_shared<Channel>();
  job.apply = std::move(apply);
  WorkerBody body{std::move(work), job.receiver, job.context.shared(), std::move(context),
                  marblewick_doc::layer_names::arabic().get()};
  auto shared_body = std::make_shared<WorkerBody>(std::move(body));
  auto worker = Worker::start(fmt::format("marblewick-job-{}", job.id),
                              [shared_body] { (*shared_body)(); });
  if (!worker) {
    return std::unexpected(
        EngineError::message(fmt::format("could not start a background job: {}", worker.error())));
  }
  job.thread = std::move(*worker);
  jobs.next_id = job.id;
  const JobId id = job.id;
  jobs.pending.emplace(std::move(job));
  return nlohmann::json{{"job", id}};
}

namespace {

void finish_job(Session& session, Running job, std::optional<Message> message, bool waited) {
  std::unique_ptr<JobApply> apply = std::move(job.apply);
  auto fail = [&](std::string text) {
    end_job(session, std::move(job), JobOutcome::failed(std::move(text)));
  };
  if (!message) return fail(stopped_text(job.label, waited));
  if (!*message) {
    if ((*message).error().kind() == EngineError::Cancelled) {
      return end_job(session, std::move(job), JobOutcome::cancelled());
    }
    return fail((*message).error().text());
  }
  if (job.context.cancelled()) return end_job(session, std::move(job), JobOutcome::cancelled());

  const bool flushed = hooks::recording_active(session) && hooks::recording_marker(session) != job.recording;
  if (flushed) {
    if (auto error = hooks::recording_flush(session)) return fail(error->text());
  }

  // The document the result belongs to, unchanged since the job started.
  std::optional<std::size_t> was_active = session.active;
  std::optional<LayerSelection> kept_aside;
  std::optional<std::size_t> index;
  if (job.document) {
    for (std::size_t i = 0; i < session.docs.size(); ++i) {
      if (session.docs[i].doc->id == *job.document) index = i;
    }
    if (!index) return fail(fmt::format("`{}`: the document was closed", job.label));
    const DocPtr& now = session.docs[*index].doc;
    const std::weak_ptr<const void> current = now;
    if (job.version.owner_before(current) || current.owner_before(job.version) ||
        job.version.expired()) {
      return fail(fmt::format("`{}`: the document changed while it ran; the result was discarded",
                              job.label));
    }
    session.active = *index;
    DocState& state = session.docs[*index];
    if (job.selection && *job.selection != selection_of(state)) {
      kept_aside = selection_of(state);
      set_selection(*job.selection, state);
    }
  }

  session.coalesce_key = job.coalesce_key;
  session.color_restriction = job.color_restriction;
  const bool suspend = job.replayable && hooks::action_replayable(job.command);
  RecordingSlot recording = suspend ? hooks::recording_take(session) : nullptr;
  const nlohmann::json params = marblewick_base::json::free_value_json(job.params);
  hooks::provenance_begin(session, job.command, params);
  const std::size_t journal_before = session.journal.size();

  std::expected<nlohmann::json, EngineError> result =
      std::unexpected(EngineError::message("internal error: job applied twice"));
  if (apply) {
    try {
      result = apply->apply(session, std::move(**message));
    } catch (const zelvo_scratch::ScratchFailure&) {
      throw;
    } catch (const marblewick_base::Panic&) {
      result = std::unexpected(EngineError::message(fmt::format(
          "`{}` failed with an internal error (logged); the document is unchanged", job.label)));
    }
  }
  if (suspend) hooks::recording_put_back(session, std::move(recording));
  session.coalesce_key.reset();
  session.color_restriction.reset();
  if (result) {
    session.after_command(job.command, params, job.replayable, journal_before, job.recorded_layers);
    hooks::provenance_finish(session, job.command, params);
  }

  if (index && *index < session.docs.size() && kept_aside) {
    DocState& state = session.docs[*index];
    const bool all_exist = std::all_of(kept_aside->selected.begin(), kept_aside->selected.end(),
                                       [&](LayerId id) { return state.doc->layer(id) != nullptr; }) &&
                           (!kept_aside->active || state.doc->layer(*kept_aside->active) != nullptr);
    if (all_exist && (!result || selection_of(state) == *job.selection)) {
      set_selection(*kept_aside, state);
    }
  }
  if (index && session.active == index && was_active && *was_active < session.docs.size()) {
    session.active = was_active;
  }
  if (result) {
    end_job(session, std::move(job), JobOutcome::done(marblewick_base::json::make_free_value(*result)));
  } else {
    fail(result.error().text());
  }
}

}  // namespace

}  // namespace marblewick_engine::jobs

namespace marblewick_engine {

std::vector<jobs::JobEvent> Session::poll_jobs() {
  for (std::size_t i = 0; i < jobs.running.size();) {
    std::optional<jobs::Message> message;
    const auto state = jobs.running[i].receiver->try_receive(message);
    if (state == jobs::Channel::Poll::Empty) {
      ++i;
      continue;
    }
    jobs::Running job = std::move(jobs.running[i]);
    jobs.running.erase(jobs.running.begin() + static_cast<std::ptrdiff_t>(i));
    jobs::finish_job(*this, std::move(job), std::move(message), false);
  }
  std::erase_if(jobs.released, [](const std::unique_ptr<jobs::Worker>& w) { return w->finished(); });
  return std::exchange(jobs.events, {});
}

CommandResult Session::wait_job(jobs::JobId id) {
  const auto it = std::find_if(jobs.running.begin(), jobs.running.end(),
                               [&](const jobs::Running& job) { return job.id == id; });
  if (it != jobs.running.end()) {
    jobs::Running job = std::move(*it);
    jobs.running.erase(it);
    std::optional<jobs::Message> message = job.receiver->receive();
    jobs::finish_job(*this, std::move(job), std::move(message), true);
  }
  for (auto r = jobs.recent.rbegin(); r != jobs.recent.rend(); ++r) {
    if (r->id != id) continue;
    if (r->state == "cancelled") return std::unexpected(EngineError::cancelled());
    if (r->state == "done") {
      return r->result ? marblewick_base::json::free_value_json(*r->result) : nlohmann::json();
    }
    return std::unexpected(EngineError::message(r->error.value_or("the job failed")));
  }
  return std::unexpected(EngineError::message(fmt::format("no job {}", id)));
}

}  // namespace marblewick_engine
