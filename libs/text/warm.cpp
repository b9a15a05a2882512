#include "libs/text/warm.hpp"

#include "libs/base/thread_name.hpp"
#include "libs/text/fonts/system_fonts.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

namespace marblewick_text {

namespace {

constexpr std::size_t kThreadStack = std::size_t{2} << 20;

// The filled slot is never emptied or destroyed.
std::atomic<SharedEngine*> slot{nullptr};
std::mutex build_mutex;

std::atomic<std::uint8_t> want_protection{0};  // 0 none yet, 1 off, 2 on
std::atomic<bool> protection_waiting{false};

struct Threads {
  std::mutex mutex;
  std::optional<pthread_t> warm_up;
  std::atomic<bool> warm_up_done{false};
  std::optional<pthread_t> protection;
};

Threads& threads() {
  static Threads t;
  return t;
}

bool no_system_fonts() { return std::getenv("MARBLEWICK_NO_SYSTEM_FONTS") != nullptr; }

SharedEngine& fill() {
  if (SharedEngine* e = slot.load(std::memory_order_acquire)) return *e;
  std::lock_guard lock(build_mutex);
  if (SharedEngine* e = slot.load(std::memory_order_acquire)) return *e;
  SharedEngine* e = new_shared().release();
  slot.store(e, std::memory_order_release);
  return *e;
}

// A joinable pthread with a 2 MiB stack; none when it cannot start.
std::optional<pthread_t> start(const char* name, void* (*body)(void*)) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return std::nullopt;
  pthread_attr_setstacksize(&attr, kThreadStack);
  pthread_t t;
  const int rc = pthread_create(&t, &attr, body, nullptr);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::nullopt;
  pthread_setname_np(t, std::string(marblewick_base::os_thread_name(name)).c_str());
  return t;
}

void* warm_up_body(void*) {
  try {
    fill();
  } catch (...) {
    // The next caller builds the engine on its own thread.
  }
  threads().warm_up_done.store(true);
  return nullptr;
}

void* protection_body(void*) {
  try {
    apply_glyph_protection(fill());
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<SharedEngine> new_shared() {
  auto shared = std::make_unique<SharedEngine>(
      no_system_fonts() ? TextEngine::embedded_only() : TextEngine::with_system_fonts());
  shared->engine.db.shared = true;
  fonts::SHARED_GENERATION.fetch_add(1);
  return shared;
}

TextEngine TextEngine::with_system_fonts() {
  fonts::FontDb db = fonts::FontDb::new_();
  db.load_system_fonts();
  return TextEngine(layout::Layouter::new_(), std::move(db));
}

TextEngine TextEngine::embedded_only() {
  return TextEngine(layout::Layouter::new_(), fonts::FontDb::new_());
}

SharedEngine* try_shared() {
  const bool synchronous = no_system_fonts();
  if (SharedEngine* e = slot.load(std::memory_order_acquire)) return e;
  if (synchronous) return &fill();
  Threads& t = threads();
  std::unique_lock lock(t.mutex);
  if (t.warm_up) {
    if (t.warm_up_done.load()) {
      lock.unlock();
      return &fill();
    }
    return nullptr;
  }
  t.warm_up = start("marblewick-font-scan", warm_up_body);
  if (!t.warm_up) {
    lock.unlock();
    return &fill();
  }
  return slot.load(std::memory_order_acquire);
}

SharedEngine& shared() { return fill(); }

void apply_glyph_protection(SharedEngine& e) {
  std::lock_guard lock(e.mutex);
  switch (want_protection.load()) {
    case 2: e.engine.db.missing_glyph_protection = true; break;
    case 1: e.engine.db.missing_glyph_protection = false; break;
    default: break;
  }
}

void set_shared_missing_glyph_protection(bool on) {
  want_protection.store(on ? 2 : 1);
  if (SharedEngine* e = try_shared()) {
    apply_glyph_protection(*e);
    return;
  }
  if (protection_waiting.exchange(true)) return;
  Threads& t = threads();
  std::unique_lock lock(t.mutex);
  t.protection = start("marblewick-glyph-protection", protection_body);
  if (!t.protection) {
    protection_waiting.store(false);
    lock.unlock();
    apply_glyph_protection(fill());
  }
}

void stop_text_threads() {
  fonts::request_font_scan_stop();
  Threads& t = threads();
  std::optional<pthread_t> warm_up, protection;
  {
    std::lock_guard lock(t.mutex);
    warm_up = t.warm_up;
    protection = std::exchange(t.protection, std::nullopt);
  }
  // The warm-up handle stays in its slot (a later try_shared must still see
  // that the thread ran); it is joined once.
  static std::atomic<bool> joined{false};
  if (warm_up && !joined.exchange(true)) pthread_join(*warm_up, nullptr);
  if (protection) pthread_join(*protection, nullptr);
}

}  // namespace marblewick_text
