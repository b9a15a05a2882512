#include "zelvo/zelvo-startup/src/timing.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zelvo_startup::timing {

namespace {

std::uint64_t wall_micros() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count();
  return micros > 0 ? static_cast<std::uint64_t>(micros) : 0;
}

// One write per line, so lines of concurrent phases do not interleave.
void emit(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool requested() {
  const char* value = std::getenv("ZELVO_TIMING");
  return value != nullptr && std::strcmp(value, "0") != 0;
}

std::string start_line(std::string_view label, std::uint64_t wall_us) {
  return fmt::format("ZELVO_PHASE event=start label={:?} wall_us={}\n", label, wall_us);
}

std::string end_line(std::string_view label, std::uint64_t wall_us,
                     std::chrono::nanoseconds elapsed) {
  // Whole microseconds, shown as milliseconds with three decimals.
  const std::int64_t micros = elapsed.count() > 0 ? elapsed.count() / 1'000 : 0;
  return fmt::format("ZELVO_PHASE event=end label={:?} wall_us={} elapsed_ms={}.{:03}\n", label,
                     wall_us, micros / 1'000, micros % 1'000);
}

Phase::Phase(std::string label) : label_(std::move(label)) {
  if (!requested()) return;
  start_ = std::chrono::steady_clock::now();
  emit(start_line(label_, wall_micros()));
}

Phase::Phase(Phase&& other) noexcept
    : label_(std::move(other.label_)), start_(std::exchange(other.start_, std::nullopt)) {}

Phase::~Phase() {
  if (!start_) return;
  const auto elapsed = std::chrono::steady_clock::now() - *start_;
  try {
    emit(end_line(label_, wall_micros(), elapsed));
  } catch (...) {
    // A timing line is not worth failing for (formatting can only run out
    // of memory here).
  }
}

std::optional<Phase> span(std::string_view label) {
  static const bool enabled = requested();
  if (!enabled) return std::nullopt;
  return std::optional<Phase>(std::in_place, std::string(label));
}

}  // namespace zelvo_startup::timing
