#pragma once
// A surface: an unbounded plane of pixels in one PixelFormat, stored as a
// sparse map of shared 256 x 256 tiles on the tile grid, with one default
// pixel standing for every pixel of every cell without a stored tile.
//
// A surface is a value: copying it copies the default pixel and the map and
// shares every tile (reference counts only, no pixel moves); the first write
// through either copy un-shares the tile it writes. It has no size, lock,
// cache or dirty marks of its own. Reading (lookups, read leases) may happen
// from several threads at once; every operation that creates, un-shares,
// inserts or removes tiles needs the surface exclusively, which its owner
// guarantees.
//
// Every stored tile is 65,536 x pixel size bytes of this surface's format;
// put_tiles trusts its callers on that. Stored tiles that hold only default
// pixels stay until prune removes them.
//
// Paired operations: a plain form treats memory exhaustion as fatal and
// sends scratch failures to zelvo_scratch::fail; its try_ form returns an
// AllocationError and leaves the surface exactly as it was.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <ranges>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "libs/color/color.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/allocation_error.hpp"
#include "libs/raster/shared_tile.hpp"
#include "libs/raster/tile.hpp"

namespace marblewick_raster {

class Surface {
 public:
  // Ordered by column, then row (TileCoord's order).
  using TileMap = std::map<marblewick_geom::TileCoord, SharedTile>;
  using TilePair = std::pair<marblewick_geom::TileCoord, SharedTile>;

  // No tiles; the default pixel is all zero bytes (transparent with alpha,
  // no ink for Cmyk, L 0 a -128 b -128 for Lab).
  static Surface new_(const marblewick_color::PixelFormat& format);
  // No tiles; the default pixel is `samples` encoded from zero bytes: a
  // shorter slice leaves the remaining samples at zero, a longer one is cut.
  static Surface with_default(const marblewick_color::PixelFormat& format,
                              std::span<const float> samples);

  const marblewick_color::PixelFormat& format() const { return format_; }
  // The encoded default pixel, format().pixel_bytes() bytes.
  std::span<const std::uint8_t> default_bytes() const { return default_bytes_; }
  // The default pixel decoded, one float per sample (U8 / 255, U16 / 65535,
  // F32 as stored).
  std::vector<float> default_pixel() const;

  const TileMap& tiles() const { return tiles_; }

  // The stored tile at `pos`, or null; nothing changes.
  const SharedTile* tile(marblewick_geom::TileCoord pos) const;
  // Exclusive access to the tile at `pos` for writing: a missing tile is
  // created filled with the default pixel and inserted; a shared one is
  // un-shared (SharedTile::make_mut). Valid until the map next changes.
  Tile& tile_mut(marblewick_geom::TileCoord pos);
  // The same; on failure the position holds what it held before.
  std::expected<std::reference_wrapper<Tile>, AllocationError> try_tile_mut(
      marblewick_geom::TileCoord pos);

  // A new tile of this format filled with the colour `samples` encode (as in
  // with_default), under a handle of its own; not inserted. Put the one
  // handle in as many cells as it covers.
  SharedTile solid_tile(std::span<const float> samples) const;

  // Stores `tile` at `pos`, releasing a tile already there.
  void put_tile(marblewick_geom::TileCoord pos, SharedTile tile);
  // Inserts each pair in sequence order (a later pair for one position
  // wins). Takes pairs or optional pairs (empty entries are skipped); the
  // handles are moved out of an rvalue range, copied otherwise.
  template <class Pairs>
  requires std::ranges::input_range<Pairs>
  void put_tiles(Pairs&& pairs);
  void put_tiles(TilePair pair) { put_tile(pair.first, std::move(pair.second)); }

  // Removes the stored tiles of every cell `rect` touches and returns every
  // touched cell with its tile, in row order (top to bottom, each row left
  // to right). Cells without a stored tile share one default tile made for
  // the call. An empty rectangle gives an empty list.
  std::vector<TilePair> take_tiles(const marblewick_geom::Rect& rect);
  // The same; every failure (TooLarge for 2^60 touched cells or more,
  // OutOfMemory for the list, the default tile's error) is found before the
  // surface changes.
  std::expected<std::vector<TilePair>, AllocationError> try_take_tiles(
      const marblewick_geom::Rect& rect);

  // Structural: equal formats and default pixels, the same positions, and at
  // each the same tile or tiles with equal bytes. A stored tile of default
  // pixels makes a surface unequal to the same surface without it.
  friend bool operator==(const Surface& a, const Surface& b);

 private:
  Surface(const marblewick_color::PixelFormat& format, std::vector<std::uint8_t> default_bytes)
      : default_bytes_(std::move(default_bytes)), format_(format) {}

  std::vector<std::uint8_t> default_bytes_;
  TileMap tiles_;
  marblewick_color::PixelFormat format_;
};

template <class Pairs>
requires std::ranges::input_range<Pairs>
void Surface::put_tiles(Pairs&& pairs) {
  constexpr bool kMove = !std::is_lvalue_reference_v<Pairs>;
  for (auto&& entry : pairs) {
    using Entry = std::remove_cvref_t<decltype(entry)>;
    if constexpr (std::is_same_v<Entry, std::optional<TilePair>>) {
      if (!entry) continue;
      if constexpr (kMove) {
        put_tile(entry->first, std::move(entry->second));
      } else {
        put_tile(entry->first, entry->second);
      }
    } else {
      if constexpr (kMove) {
        put_tile(entry.first, std::move(entry.second));
      } else {
        put_tile(entry.first, entry.second);
      }
    }
  }
}

}  // namespace marblewick_raster
