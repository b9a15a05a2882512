#include "libs/text/warm.hpp"

#include "libs/base/thread_name.hpp"
#include "libs/text/fonts/system_fonts.hpp"
#include "libs/text/warm_slot.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

namespace marblewick_text {

namespace {

std::atomic<std::uint8_t> want_protection{0};  // 0 none yet, 1 off, 2 on
std::atomic<bool> protection_waiting{false};

bool no_system_fonts() { return std::getenv("MARBLEWICK_NO_SYSTEM_FONTS") != nullptr; }

// Never destroyed: a warm-up still running at exit must not outlive it.
warm::Warm<SharedEngine>& slot() {
  static auto* w = new warm::Warm<SharedEngine>(new_shared, "marblewick-font-scan", no_system_fonts);
  return *w;
}

struct Protection {
  std::mutex mutex;
  std::optional<pthread_t> thread;
};

Protection& protection() {
  static auto* p = new Protection;
  return *p;
}

void* protection_body(void*) {
  try {
    apply_glyph_protection(slot().get());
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

SharedEngine* try_shared() { return slot().try_get(); }

SharedEngine& shared() { return slot().get(); }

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
  Protection& p = protection();
  std::unique_lock lock(p.mutex);
  pthread_attr_t attr;
  pthread_t t;
  bool started = false;
  if (pthread_attr_init(&attr) == 0) {
    pthread_attr_setstacksize(&attr, std::size_t{2} << 20);
    started = pthread_create(&t, &attr, protection_body, nullptr) == 0;
    pthread_attr_destroy(&attr);
  }
  if (started) {
    pthread_setname_np(t, std::string(marblewick_base::os_thread_name("marblewick-glyph-protection")).c_str());
    p.thread = t;
    return;
  }
  protection_waiting.store(false);
  lock.unlock();
  apply_glyph_protection(slot().get());
}

void stop_text_threads() {
  fonts::request_font_scan_stop();
  slot().join();
  std::optional<pthread_t> t;
  {
    std::lock_guard lock(protection().mutex);
    t = std::exchange(protection().thread, std::nullopt);
  }
  if (t) pthread_join(*t, nullptr);
}

}  // namespace marblewick_text
