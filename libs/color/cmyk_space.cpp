// CMYK spaces from document profiles, cached per byte buffer, and the
// per-thread active space slot.

#include "libs/color/cmyk_space.hpp"

#include <mutex>

#include "libs/cms/builtin.hpp"
#include "libs/cms/profile.hpp"
#include "libs/cms/transform.hpp"
#include "libs/cms/transform/cache.hpp"
#include "libs/color/transform_options.hpp"

namespace marblewick_color::convert {

namespace {

using marblewick_cms::Builtin;
using marblewick_cms::profile::ColorSpace;
using marblewick_cms::profile::Profile;

// One per byte buffer ever asked about while it lives: the buffer, watched
// without keeping it alive, and what it gave (a space or none).
struct CacheEntry {
  std::weak_ptr<const std::vector<std::uint8_t>> bytes;
  CmykSpaceHandle space;
};

// Insertion order matters: when two threads miss on the same buffer at once
// both append, and the search always takes the first.
struct SpaceCache {
  std::mutex mutex;
  std::vector<CacheEntry> entries;
};

SpaceCache& space_cache() {
  static SpaceCache cache;
  return cache;
}

// The same shared allocation (owner identity), whatever the pointer says.
bool same_buffer(const std::weak_ptr<const std::vector<std::uint8_t>>& a, const ProfileBytes& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

// Parses and links outside the cache lock; every failure is none.
CmykSpaceHandle build_space(const std::vector<std::uint8_t>& bytes) {
  auto parsed = Profile::parse(bytes);
  if (!parsed) return nullptr;
  const Profile& profile = *parsed;
  if (profile.color_space.kind() != ColorSpace::Cmyk) return nullptr;
  const std::uint64_t hash = profile.content_hash();
  if (hash == Builtin::profile(Builtin::CoatedCmyk).content_hash()) return nullptr;

  const Profile& srgb = Builtin::profile(Builtin::Srgb);
  auto to_srgb = marblewick_cms::transform::cached(profile, srgb, kConversionOptions);
  if (!to_srgb) return nullptr;
  auto from_srgb = marblewick_cms::transform::cached(srgb, profile, kConversionOptions);
  if (!from_srgb) return nullptr;
  return std::make_shared<const CmykSpace>(
      CmykSpace{std::move(*to_srgb), std::move(*from_srgb), hash});
}

}  // namespace

CmykSpaceHandle CmykSpace::for_profile(const ProfileBytes& profile) {
  if (!profile) return nullptr;

  SpaceCache& cache = space_cache();
  {
    const std::lock_guard lock(cache.mutex);
    std::erase_if(cache.entries, [](const CacheEntry& e) { return e.bytes.expired(); });
    for (const CacheEntry& entry : cache.entries) {
      if (same_buffer(entry.bytes, profile)) return entry.space;
    }
  }

  CmykSpaceHandle space = build_space(*profile);

  const std::lock_guard lock(cache.mutex);
  cache.entries.push_back(CacheEntry{profile, space});
  return space;
}

namespace detail {

marblewick_base::ContextSlot<CmykSpaceHandle>& active_cmyk_slot() {
  static marblewick_base::ContextSlot<CmykSpaceHandle> slot{nullptr};
  return slot;
}

std::size_t cmyk_space_cache_size() {
  SpaceCache& cache = space_cache();
  const std::lock_guard lock(cache.mutex);
  return cache.entries.size();
}

}  // namespace detail

}  // namespace marblewick_color::convert
