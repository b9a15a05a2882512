#pragma once
// The process-wide text engine. Building it scans every system font, so it
// is built on a warm-up thread: interface code polls try_shared, which
// answers none until the build is done; engine code waits with shared().
// The engine is never replaced or destroyed; its two helper threads stop at
// their next font and are joined by stop_text_threads at shutdown.

#include "libs/text/engine.hpp"

#include <memory>
#include <mutex>

namespace marblewick_text {

// One mutex guarding one engine: hold the lock for a whole layout,
// measurement or rendering.
struct SharedEngine {
  explicit SharedEngine(TextEngine e) : engine(std::move(e)) {}

  std::mutex mutex;
  TextEngine engine;
};

// The build of the shared engine: without system fonts when
// MARBLEWICK_NO_SYSTEM_FONTS is present (any value); the database marked
// shared; SHARED_GENERATION advanced.
std::unique_ptr<SharedEngine> new_shared();

// The shared engine, or none while the warm-up thread builds it (the first
// call starts that thread). With MARBLEWICK_NO_SYSTEM_FONTS present, or
// when the thread cannot start, it is built on the calling thread.
SharedEngine* try_shared();
// The shared engine, built or waited for on the calling thread.
SharedEngine& shared();

// Records the missing-glyph protection wanted and applies it as soon as
// the engine exists, without blocking.
void set_shared_missing_glyph_protection(bool on);
// Copies the last request (if any) into the engine's database, under its lock.
void apply_glyph_protection(SharedEngine& engine);

// Asks the warm-up and protection threads to stop and joins them.
void stop_text_threads();

}  // namespace marblewick_text
