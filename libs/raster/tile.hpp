#pragma once
// One 256 x 256 cell of a surface's pixels, its bytes held in a scratch
// block. A tile knows neither its format nor its position: both come from
// the surface holding it. The bytes are 65,536 pixels, row by row from the
// top, each pixel `pixel_bytes()` of the surface's format (colour samples,
// then alpha, native byte order), so a tile is 65,536 x pixel size bytes.
//
// Bytes are touched only under a lease on the block: bytes() for reading,
// bytes_mut() for writing. A lease pages the block in first and keeps it
// resident while held; keep it for one tile (or one row), no longer. A lease
// that cannot be had (the block cannot be read back from scratch) goes to
// zelvo_scratch::fail and unwinds to the job boundary.
//
// Tiles are shared between cells, surfaces and history states through
// SharedTile (shared_tile.hpp); a Tile value itself is one owner of one
// block and moves, never copies implicitly: clone() is the deep copy.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "libs/color/color.hpp"
#include "libs/geom/rect.hpp"
#include "libs/raster/allocation_error.hpp"
#include "zelvo/zelvo-scratch/scratch.hpp"

namespace marblewick_raster {

// A tile is TILE_SIZE pixels on each side: TILE_ROW_PIXELS pixels in each of
// TILE_ROW_PIXELS rows.
inline constexpr std::size_t TILE_ROW_PIXELS = static_cast<std::size_t>(marblewick_geom::TILE_SIZE);
inline constexpr std::size_t TILE_PIXELS = TILE_ROW_PIXELS * TILE_ROW_PIXELS;

// Lease bytes as the unsigned bytes that the pixel helpers (pixel.hpp) and
// pixel values such as a surface's default pixel use.
inline std::span<const std::uint8_t> as_u8(std::span<const std::byte> bytes) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}
inline std::span<std::uint8_t> as_u8(std::span<std::byte> bytes) noexcept {
  return {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

// A half-open rectangle of tile pixels, 0 to 256 on each axis.
struct TileBounds {
  std::uint16_t x0 = 0;
  std::uint16_t y0 = 0;
  std::uint16_t x1 = 0;
  std::uint16_t y1 = 0;

  friend constexpr bool operator==(const TileBounds&, const TileBounds&) = default;
};

class Tile {
 public:
  // Every pixel equals `pixel`, which must be exactly one pixel of `format`
  // (another length is a broken contract). An all-zero pixel costs one
  // zero-filled allocation; any other is copied row by row. Memory
  // exhaustion is fatal; a block that cannot be created goes to
  // zelvo_scratch::fail.
  static Tile filled(const marblewick_color::PixelFormat& format,
                     std::span<const std::uint8_t> pixel);
  // The same content, failing with OutOfMemory (the tile's byte count) or
  // ScratchUnavailable. The pixel is repeated from the start of the tile.
  static std::expected<Tile, AllocationError> try_filled(
      const marblewick_color::PixelFormat& format, std::span<const std::uint8_t> pixel);

  Tile(Tile&&) noexcept = default;
  Tile& operator=(Tile&&) noexcept = default;
  Tile(const Tile&) = delete;
  Tile& operator=(const Tile&) = delete;

  // A new tile with a copy of the bytes in a new block. Memory exhaustion is
  // fatal; scratch failures go to zelvo_scratch::fail.
  Tile clone() const;
  // The same, failing with OutOfMemory (the byte length) or
  // ScratchUnavailable instead.
  std::expected<Tile, AllocationError> try_clone() const;

  // Read lease on the bytes.
  zelvo_scratch::ReadLease bytes() const;
  // Write lease on the bytes. The caller must hold the tile exclusively:
  // a tile reached through a SharedTile is written only after make_mut().
  zelvo_scratch::WriteLease bytes_mut();

  // The smallest rectangle of pixels whose bytes differ from
  // `default_pixel` in any byte; none when every pixel equals it, or when
  // `default_pixel` is empty.
  std::optional<TileBounds> content_bounds(std::span<const std::uint8_t> default_pixel) const;

  // The block's byte length: 65,536 x pixel size.
  std::size_t byte_len() const { return block_.bytes(); }
  std::size_t pixel_bytes() const { return block_.element_size(); }
  const zelvo_scratch::Block& block() const { return block_; }

  // The same tile, or equal bytes (compared under read leases of both).
  friend bool operator==(const Tile& a, const Tile& b);

 private:
  explicit Tile(zelvo_scratch::Block block) : block_(std::move(block)) {}

  zelvo_scratch::Block block_;
};

}  // namespace marblewick_raster
