#pragma once
// A stroked shape layer split into two separately rendered parts: the fill
// part (the shape without its stroke) and the stroke part (without its
// fill), so that clipped layers and interior effects can go between them.
// When the shape carries pixels rendered for it before (its `cache`), the
// stroke part is fitted so that stroke over fill reproduces those pixels
// wherever the fill is not opaque.
//
// Splits live in a process-wide cache of at most 32 entries and 256 MiB of
// tile bytes, least recently used first out.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "libs/color/color.hpp"
#include "libs/doc/shape.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::shape_split {

inline constexpr std::size_t MAX_ENTRIES = 32;
inline constexpr std::uint64_t MAX_BYTES = 268435456;

// (fill part, stroke part): RGB with alpha at the document's sample type.
using Parts = std::pair<marblewick_raster::Surface, marblewick_raster::Surface>;

struct Entry {
  Parts parts;
  std::uint64_t last_used = 0;  // the clock at the last lookup that hit
  // A copy of the shape's cache surface: keeps the tiles the key counts
  // alive. Not counted in `bytes`.
  std::optional<marblewick_raster::Surface> cache;
  // The stored bytes of every tile of both parts (a shared tile in full).
  std::uint64_t bytes = 0;
};

struct Cache {
  std::mutex mutex;  // guards the fields below; never held while rendering
  std::unordered_map<std::uint64_t, Entry> entries;
  std::uint64_t clock = 0;  // raised by every lookup; never reset
};

// The process-wide cache, created empty on first use.
Cache& cache();

// The split key: SipHash-1-3 over the canvas, the sample type, the debug
// texts of the path, fill, stroke and live shape, density, feather and the
// cache surface's format, default pixel and tiles.
std::uint64_t key(const marblewick_doc::vector::ShapeLayer& shape,
                  const marblewick_geom::Rect& canvas, marblewick_color::SampleType depth);

// The shape's fill and stroke parts over the canvas; none exactly when the
// shape has no stroke. Served from the cache when the key is held (copies
// sharing tiles); otherwise rendered, fitted, and kept when small enough.
std::optional<Parts> split(const marblewick_doc::vector::ShapeLayer& shape,
                           const marblewick_geom::Rect& canvas,
                           marblewick_color::SampleType depth);

// Rewrites `stroke` over `rect` so that stroke over `fill` gives `cache`
// wherever the fill's alpha is below 0.999. Colours are clamped to 0..1
// unless `float_samples` is set.
void fit_stroke_rect(const marblewick_raster::Surface& fill, marblewick_raster::Surface& stroke,
                     const marblewick_raster::Surface& cache, const marblewick_geom::Rect& rect,
                     bool float_samples);

// Stores `entry` under `key` when its bytes are at most MAX_BYTES, first
// evicting least recently used entries while 32 or more are held or the
// bytes would pass MAX_BYTES; an entry too large to keep leaves the cache
// as it was. Its `last_used` becomes the current clock.
void file_entry(std::uint64_t key, Entry entry);

// Empties the cache and returns the bytes its entries held; the clock stays.
std::uint64_t purge_cache();

}  // namespace marblewick_compose::shape_split
