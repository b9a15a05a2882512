#pragma once
// Combined layer masks: a layer's pixel mask and vector mask, with density
// and feather applied, as one Grayscale U16 surface, served from a
// process-wide cache. Concurrent requests for one mask share one build.
//
// A combined mask reads 1 where the layer shows and 0 where it is hidden;
// pixels without a stored tile read as its default pixel, the value far from
// the path and from the painted part of the pixel mask.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "libs/base/once_cell.hpp"
#include "libs/doc/layer.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::masks {

// Cache limits: entries held, and bytes held (768 MiB). A mask whose own
// bytes exceed MAX_BYTES is returned but never kept.
inline constexpr std::size_t MAX_ENTRIES = 64;
inline constexpr std::uint64_t MAX_BYTES = 805306368;
// A build computes its work area only when 12 bytes per pixel of it stay
// within this; a larger area has no combined mask (callers then read the
// unfeathered masks).
inline constexpr std::uint64_t MAX_WORK_BYTES = 536870912;

// What a build leaves in its cell: the combined mask, or none when its work
// area is too large to compute.
using Built = std::optional<marblewick_raster::Surface>;
using Cell = marblewick_base::OnceCell<Built>;

struct CacheEntry {
  // A copy of the layer's pixel-mask surface (when it has one): it keeps the
  // tiles whose serials the key counts alive and shared, so a later write to
  // the mask un-shares them and changes the key.
  std::optional<marblewick_raster::Surface> source;
  std::uint64_t last_used = 0;  // tick of the last hit or of the insertion
  // Default pixel and tile bytes of the mask and of `source` (saturating).
  std::uint64_t bytes = 0;
  marblewick_raster::Surface surface;
};

struct Cache {
  std::mutex mutex;  // guards the fields below; never held during a build
  std::unordered_map<std::uint64_t, CacheEntry> entries;
  // The builds in progress; an entry whose cell is gone is swept on a miss.
  std::unordered_map<std::uint64_t, std::weak_ptr<Cell>> pending;
  std::uint64_t tick = 0;        // raised per request and per insertion, saturating
  std::uint64_t bytes = 0;       // sum of the entries' bytes
  std::uint64_t generation = 0;  // raised by every purge
};

// The process-wide cache, created empty on first use.
Cache& cache();

// Whether the layer needs a combined mask: an enabled vector mask, or else
// an enabled pixel mask whose feather is finite and above 0.
bool needs_combined(const marblewick_doc::Layer& layer);

// The cache key: SipHash-1-3 over the layer's id, the rectangle, the whole
// vector mask's debug text and, with a pixel mask, its enabled flag,
// density, feather, default pixel and tile positions with serials. Reads no
// pixel.
std::uint64_t key(const marblewick_doc::Layer& layer, const marblewick_geom::Rect& rect);

// The layer's combined mask, correct over `rect` (the area the caller will
// read), sharing tiles with the cached copy; none when the layer needs no
// combined mask or its work area is too large to compute. Any thread.
std::optional<marblewick_raster::Surface> combined_mask(const marblewick_doc::Layer& layer,
                                                        const marblewick_geom::Rect& rect);

// Builds the layer's combined mask over `rect` into `cell` (unless the cell
// is already filled) and files it in the cache under `key` when the cache's
// generation is still `generation` and `pending` still names this cell.
// Returns the cell's value.
Built finish_mask(const marblewick_doc::Layer& layer, const marblewick_geom::Rect& rect,
                  std::uint64_t key, const std::shared_ptr<Cell>& cell, std::uint64_t generation);

// Files a built mask under the cache's lock by the cache's rules: refused
// (false) when `entry.bytes` exceeds MAX_BYTES, the generation moved or
// `pending` no longer maps `key` to `cell`; otherwise an entry under the
// key is replaced, the least recently used entries leave until there is
// room, and the entry is stored with a new tick.
bool file_mask(std::uint64_t key, const Cell* cell, std::uint64_t generation, CacheEntry entry);

// The bytes held, read under the lock.
std::uint64_t cache_bytes();
// Drops every entry, zeroes the bytes and the tick, raises the generation
// and returns the bytes held before. Builds in progress finish but are not
// kept.
std::uint64_t purge_cache();

}  // namespace marblewick_compose::masks
