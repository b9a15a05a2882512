// The content-bounds cache: per-tile answers keyed by tile serial.

#include "libs/compose/bounds.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "libs/color/color.hpp"
#include "libs/raster/pixel.hpp"

namespace marblewick_compose::bounds {
namespace {

using marblewick_geom::Rect;

// The reference every pixel is compared with: the default pixel decoded and
// encoded again, one pixel of the surface's format.
std::vector<std::uint8_t> reference_bytes(const marblewick_raster::Surface& surface) {
  const marblewick_color::PixelFormat& format = surface.format();
  const std::span<const std::uint8_t> stored = surface.default_bytes();
  std::vector<float> samples(format.samples());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = marblewick_color::read_sample(stored, format.sample, i);
  }
  std::vector<std::uint8_t> bytes(format.pixel_bytes());
  marblewick_raster::encode_pixel(format, samples, bytes);
  return bytes;
}

void sweep(Cache& c) {
  std::erase_if(c.entries, [](const auto& item) { return item.second.tile.expired(); });
  c.prune_at = std::max(MIN_PRUNE_AT, 2 * c.entries.size());
}

// In-tile bounds moved to document pixels; the tile origin saturates at the
// 32-bit limits.
Rect document_rect(marblewick_geom::TileCoord pos, const marblewick_raster::TileBounds& b) {
  const Rect cell = pos.rect();
  const auto at = [](std::int32_t origin, std::uint16_t offset) {
    return marblewick_geom::detail::saturate_i32(std::int64_t{origin} + offset);
  };
  return {at(cell.x0, b.x0), at(cell.y0, b.y0), at(cell.x0, b.x1), at(cell.y0, b.y1)};
}

}  // namespace

Cache& cache() {
  static Cache instance;
  return instance;
}

Rect content_bounds(const marblewick_raster::Surface& surface) {
  if (surface.tiles().empty()) return {};
  const std::vector<std::uint8_t> reference = reference_bytes(surface);

  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  if (c.entries.size() > c.prune_at) sweep(c);

  Rect acc{};
  for (const auto& [pos, tile] : surface.tiles()) {
    std::optional<marblewick_raster::TileBounds> found;
    const auto hit = c.entries.find(tile.serial());
    if (hit != c.entries.end() && hit->second.tile.same_tile(tile) &&
        hit->second.default_bytes == reference) {
      found = hit->second.bounds;
    } else {
      found = tile->content_bounds(reference);
      c.entries.insert_or_assign(tile.serial(), Entry{tile.downgrade(), reference, found});
    }
    if (!found) continue;
    const Rect r = document_rect(pos, *found);
    if (acc.is_empty()) {
      acc = r;
    } else if (!r.is_empty()) {
      acc = acc.union_(r);
    }
  }
  return acc;
}

}  // namespace marblewick_compose::bounds
