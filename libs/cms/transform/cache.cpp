// The transform cache: one mutex over one hash map, taken only for the
// lookup (with its byte comparison) and for the clear-and-insert step, never
// while an image is encoded or a transform is built, so a slow construction
// never blocks other threads' lookups.

#include "libs/cms/transform/cache.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace marblewick_cms::transform {
namespace {

struct Key {
  std::uint64_t source = 0;       // content hash of the source profile
  std::uint64_t destination = 0;  // content hash of the destination profile
  TransformOptions options;
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept {
    // The content hashes are already well mixed.
    std::size_t h = static_cast<std::size_t>(k.source);
    h ^= static_cast<std::size_t>(k.destination) * 0x9E3779B97F4A7C15ull;
    h ^= std::hash<TransformOptions>{}(k.options) * 0xC2B2AE3D27D4EB4Full;
    return h;
  }
};

struct Entry {
  profile::SharedBytes src_bytes;  // the images the transform was built from
  profile::SharedBytes dst_bytes;
  std::shared_ptr<const Transform> transform;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<Key, Entry, KeyHash> map;
};

Cache& the_cache() {
  static Cache cache;
  return cache;
}

bool same_image(const profile::SharedBytes& a, const profile::SharedBytes& b) {
  return a == b || *a == *b;
}

std::expected<std::shared_ptr<const Transform>, CmsError> build(
    const profile::Profile& source, const profile::Profile& destination,
    TransformOptions options) {
  auto built = Transform::with_options(source, destination, options);
  if (!built) return std::unexpected(std::move(built.error()));
  return std::make_shared<const Transform>(std::move(*built));
}

}  // namespace

std::expected<std::shared_ptr<const Transform>, CmsError> cached(
    const profile::Profile& source, const profile::Profile& destination,
    TransformOptions options) {
  const Key key{source.content_hash(), destination.content_hash(), options};
  // Outside the lock: shared handles for parsed profiles, fresh encodings
  // for profiles without stored bytes.
  const profile::SharedBytes src_image = source.to_bytes();
  const profile::SharedBytes dst_image = destination.to_bytes();

  Cache& cache = the_cache();
  bool collided = false;
  {
    const std::lock_guard lock(cache.mutex);
    const auto found = cache.map.find(key);
    if (found != cache.map.end()) {
      const Entry& entry = found->second;
      if (same_image(entry.src_bytes, src_image) && same_image(entry.dst_bytes, dst_image)) {
        return entry.transform;
      }
      collided = true;
    }
  }

  auto built = build(source, destination, options);
  // Colliding hashes with different images are built for this caller alone
  // and leave the entry in place; errors are never remembered.
  if (collided || !built) return built;

  // Dropped entries are freed after the lock is released.
  std::unordered_map<Key, Entry, KeyHash> dropped;
  const std::lock_guard lock(cache.mutex);
  if (cache.map.size() >= kCacheLimit) dropped.swap(cache.map);
  // An entry another thread inserted for this key meanwhile is replaced.
  cache.map.insert_or_assign(key, Entry{src_image, dst_image, *built});
  return built;
}

std::size_t cache_size() {
  Cache& cache = the_cache();
  const std::lock_guard lock(cache.mutex);
  return cache.map.size();
}

}  // namespace marblewick_cms::transform
