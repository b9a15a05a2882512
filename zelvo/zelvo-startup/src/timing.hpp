#pragma once
// Start-up phase timing lines on standard error, written when the
// environment variable ZELVO_TIMING is set to anything but "0":
//
//   ZELVO_PHASE event=start label="fonts" wall_us=1718000000000000
//   ZELVO_PHASE event=end label="fonts" wall_us=1718000000012345 elapsed_ms=12.345
//
// wall_us is wall-clock time since the Unix epoch; elapsed_ms is monotonic.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo_startup::timing {

class Phase {
 public:
  // Starts a phase; reads ZELVO_TIMING now. When timing is off the phase
  // has no start and writes nothing, now or when dropped.
  explicit Phase(std::string label);
  Phase(Phase&& other) noexcept;
  Phase& operator=(Phase&&) = delete;
  Phase(const Phase&) = delete;
  Phase& operator=(const Phase&) = delete;
  // Writes the end line when the phase has a start.
  ~Phase();

  const std::string& label() const { return label_; }
  bool timed() const { return start_.has_value(); }

 private:
  std::string label_;
  std::optional<std::chrono::steady_clock::time_point> start_;
};

// A phase when timing is enabled for the process (ZELVO_TIMING is read
// once, on the first call), otherwise none.
std::optional<Phase> span(std::string_view label);

// Whether ZELVO_TIMING asks for timing lines right now.
bool requested();

// The lines, newline included. The label is quoted with backslash escapes.
std::string start_line(std::string_view label, std::uint64_t wall_us);
std::string end_line(std::string_view label, std::uint64_t wall_us,
                     std::chrono::nanoseconds elapsed);

}  // namespace zelvo_startup::timing
