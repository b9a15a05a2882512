#pragma once
// Content bounds of surfaces, through a process-wide cache of per-tile
// answers. A tile is keyed by its serial and answered once per default
// pixel: a tile that is not written keeps its answer across every surface
// version that shares it, and a written tile is a new tile and a new
// question.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "libs/geom/rect.hpp"
#include "libs/raster/shared_tile.hpp"
#include "libs/raster/surface.hpp"
#include "libs/raster/tile.hpp"

namespace marblewick_compose::bounds {

// The smallest prune threshold: below it dead entries are never swept.
inline constexpr std::size_t MIN_PRUNE_AT = 65536;

struct Entry {
  // Does not keep the tile alive; tells whether the serial's tile still
  // exists (a weak handle also keeps the tile from being written in place).
  marblewick_raster::WeakTile tile;
  // The default-pixel bytes the answer was computed against.
  std::vector<std::uint8_t> default_bytes;
  // In-tile bounds of the pixels that differ from them; none when none do.
  std::optional<marblewick_raster::TileBounds> bounds;
};

struct Cache {
  std::mutex mutex;  // guards the fields below
  std::unordered_map<std::uint64_t, Entry> entries;  // by tile serial
  // Above this many entries, entries of tiles that no longer exist are
  // swept and the threshold becomes max(MIN_PRUNE_AT, 2 x the live count).
  std::size_t prune_at = MIN_PRUNE_AT;
};

// The process-wide cache, created empty on first use. Nothing purges it.
Cache& cache();

// The smallest rectangle holding every stored pixel whose bytes differ from
// the surface's default pixel, alpha included; (0, 0, 0, 0) when there is
// none. A surface without stored tiles never takes the cache's lock. The
// lock is held for the whole walk, pixel scans of new tiles included.
marblewick_geom::Rect content_bounds(const marblewick_raster::Surface& surface);

}  // namespace marblewick_compose::bounds
