#include "libs/engine/jobs/worker.hpp"

#include "libs/base/files/os_error.hpp"
#include "libs/base/thread_name.hpp"

namespace marblewick_engine::jobs {

namespace {

thread_local std::string worker_name;

struct Start {
  std::string name;
  std::function<void()> body;
  std::shared_ptr<std::atomic<bool>> done;
};

void* run(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  worker_name = start->name;
  const std::string os_name(marblewick_base::os_thread_name(start->name));
  pthread_setname_np(pthread_self(), os_name.c_str());
  // The body catches what it must report; anything else ends the thread
  // without a message, which the receiver sees as a closed channel.
  try {
    start->body();
  } catch (...) {
  }
  start->body = nullptr;  // captured inputs are freed before the flag is set
  start->done->store(true, std::memory_order_release);
  return nullptr;
}

}  // namespace

std::expected<std::unique_ptr<Worker>, std::string> Worker::start(std::string name,
                                                                  std::function<void()> body) {
  std::unique_ptr<Worker> worker(new Worker());
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, STACK_BYTES);
  auto start = std::make_unique<Start>(Start{std::move(name), std::move(body), worker->done_});
  const int rc = pthread_create(&worker->thread_, &attr, &run, start.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(marblewick_base::files::OsError::from_errno(rc).message());
  start.release();  // the thread owns it now
  return worker;
}

Worker::~Worker() { pthread_detach(thread_); }

const std::string& current_worker_name() { return worker_name; }

}  // namespace marblewick_engine::jobs
