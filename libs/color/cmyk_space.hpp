#pragma once
// A document's CMYK space and the per-thread active CMYK space.
//
// CMYK is device-dependent: a CMYK document converts through its own
// profile. Rather than pass that profile through every pixel call, whoever
// works for the document (a render, a stroke, a fill, an export) looks its
// space up once with CmykSpace::for_profile and runs the work inside
// with_cmyk_space; every CMYK conversion on that thread then uses it (see
// convert.hpp).
//
// The active space is a context slot of the parallel helpers
// (libs/base/parallel.hpp): a loop started through them carries the
// caller's space into every task on every pool thread and takes it away
// again when the task ends. Work handed to a thread by other means reads
// active_cmyk_space() on the issuing thread and sets it there with
// with_cmyk_space.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "libs/base/parallel.hpp"

namespace marblewick_cms::transform {
struct Transform;
}  // namespace marblewick_cms::transform

namespace marblewick_color::convert {

// The ICC bytes handle that documents hold. The space cache keys on the
// identity of this buffer (the same shared allocation), not its content.
using ProfileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The conversions of one CMYK profile that differs from the built-in coated
// CMYK. Immutable; shared between threads.
struct CmykSpace {
  // CMYK profile to the built-in sRGB, and back; relative colorimetric with
  // black-point compensation, like every transform of the system.
  std::shared_ptr<const marblewick_cms::transform::Transform> to_srgb;
  std::shared_ptr<const marblewick_cms::transform::Transform> from_srgb;
  // The profile's content hash: the key of per-space caches (the GPU
  // compositor's, for one).
  std::uint64_t profile_hash = 0;

  // The space of a document's embedded profile, whatever the document's mode:
  // none without bytes, for bytes that are not a readable CMYK profile, and
  // for the built-in coated CMYK itself (the built-in transforms serve it).
  // Results, none included, are kept per byte buffer while the buffer lives,
  // so a profile is parsed and its transforms built once. Locks a
  // process-wide cache briefly (never while parsing or building): call it
  // once per render, stroke or command, not per pixel.
  static std::shared_ptr<const CmykSpace> for_profile(const ProfileBytes& profile);
};

using CmykSpaceHandle = std::shared_ptr<const CmykSpace>;

namespace detail {

// The per-thread slot itself; none on every thread until set. Change it only
// through Restore or with_cmyk_space.
marblewick_base::ContextSlot<CmykSpaceHandle>& active_cmyk_slot();

// Entries of the space cache now, pruned ones included until the next
// for_profile call (for tests).
std::size_t cmyk_space_cache_size();

}  // namespace detail

// A new handle to the calling thread's active space, or none.
inline CmykSpaceHandle active_cmyk_space() { return detail::active_cmyk_slot().get(); }

// Makes `space` (none included) the calling thread's active space for the
// guard's life, then puts the previous one back, also when the work unwinds.
// Guards on one thread nest.
class [[nodiscard]] Restore {
 public:
  explicit Restore(CmykSpaceHandle space) : scope_(detail::active_cmyk_slot(), std::move(space)) {}
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  marblewick_base::ContextSlot<CmykSpaceHandle>::Scope scope_;
};

// Runs `work` with `space` (none included) as the calling thread's active
// space and returns its result; the previous space is back when it returns
// or unwinds. With none on a thread that has none, just runs the work.
template <class Work>
decltype(auto) with_cmyk_space(const CmykSpaceHandle& space, Work&& work) {
  if (!space && !detail::active_cmyk_slot().get()) return std::invoke(std::forward<Work>(work));
  const Restore restore(space);
  return std::invoke(std::forward<Work>(work));
}

}  // namespace marblewick_color::convert
