#pragma once
// How long raster operations of other subsystems are stopped and report
// progress. The operation takes a cancellation check and a progress sink;
// both may be called from several pool threads at once, so whatever state
// a callable captures must be shared and thread-safe (an atomic flag behind
// a shared_ptr, say), which also makes copies of the callable share it.
//
//   std::expected<Surface, interrupt::Cancelled> r =
//       some_filter(surface, interrupt::never, interrupt::ignore);

#include <functional>

namespace marblewick_raster::interrupt {

// True when the operation must stop. Cheap: checked between tiles or rows.
using CancelCheck = std::function<bool()>;
// Takes the fraction of the work done, 0 to 1.
using ProgressSink = std::function<void(float)>;

// The check that never stops.
inline bool never() noexcept { return false; }
// The sink that drops every report.
inline void ignore(float /*fraction*/) noexcept {}

// What an operation returns when its cancellation check answered true.
struct Cancelled {
  friend constexpr bool operator==(const Cancelled&, const Cancelled&) = default;
};

}  // namespace marblewick_raster::interrupt
