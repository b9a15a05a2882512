#pragma once
// The process-wide transform cache: built transforms shared by every caller
// that asks for the same conversion again, from any thread and with any copy
// (or a second parse) of the same profiles.

#include <cstddef>
#include <expected>
#include <memory>

#include "libs/cms/lib.hpp"
#include "libs/cms/profile.hpp"
#include "libs/cms/transform.hpp"

namespace marblewick_cms::transform {

// The cache holds at most this many entries; an insertion that finds this
// many or more empties it first (no single entries are ever removed).
inline constexpr std::size_t kCacheLimit = 65;

// The transform from `source` to `destination` under `options`, keyed by
// the two content hashes and the options. A hit hands out the handle already
// built; a miss builds with Transform::with_options outside the lock and
// stores the result (errors are returned and never stored). Two profiles
// whose hashes collide with an entry's but whose images differ get a
// transform built afresh, and the entry stays. A profile without stored
// bytes is encoded on every call; attach its encoding once with
// Profile::with_encoded_bytes to avoid that.
std::expected<std::shared_ptr<const Transform>, CmsError> cached(
    const profile::Profile& source, const profile::Profile& destination,
    TransformOptions options);

// The number of entries the cache holds now (a snapshot; other threads may
// change it at once).
std::size_t cache_size();

}  // namespace marblewick_cms::transform
