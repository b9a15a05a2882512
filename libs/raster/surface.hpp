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

#include <array>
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

  // ---- Translation (surface_translate.cpp) ----------------------------------
  // A new surface, of this format and default pixel, whose pixel (x, y) is
  // this surface's pixel (x - dx, y - dy) where that lies inside `clip`, and
  // the default pixel elsewhere; this surface is unchanged. Pass
  // content_bounds() as the clip so exactly the content moves. Offsets and
  // cells saturate at the 32-bit limits: content pushed off the plane is
  // dropped.
  //   - dx and dy both multiples of 256 (zero included): every stored tile
  //     whose cell meets the clip is shared at its moved cell, unread and
  //     whole (its pixels outside the clip move with it);
  //   - otherwise the touched cells are rebuilt in parallel, and built tiles
  //     equal to the default pixel are left out. Interior cells over source
  //     tiles of one uniform colour share one of those tiles, and cells over
  //     the same combination of source tiles share one built tile.
  // Memory exhaustion is fatal; scratch failures go to zelvo_scratch::fail
  // and unwind through the pool to the caller.
  Surface translated(std::int32_t dx, std::int32_t dy, const marblewick_geom::Rect& clip) const;
  // ---- end of translation -------------------------------------------------

  // Structural: equal formats and default pixels, the same positions, and at
  // each the same tile or tiles with equal bytes. A stored tile of default
  // pixels makes a surface unequal to the same surface without it.
  friend bool operator==(const Surface& a, const Surface& b);

  // ==== Format conversion (surface_convert.cpp) ================================

  // This surface's pixels in `format`, in new tiles; this surface is only
  // read. Runs on the calling thread (Cmyk pixels use its active CMYK
  // space). A tile stored at several positions converts once and the result
  // shares its copy at the same positions; no tile is shared with the
  // source, and nothing is pruned. Memory exhaustion is fatal.
  Surface convert(const marblewick_color::PixelFormat& format) const;
  // The same; a tile or buffer that cannot be made gives its AllocationError
  // and the partial result is dropped.
  std::expected<Surface, AllocationError> try_convert(
      const marblewick_color::PixelFormat& format) const;

  // ==== Region access (surface_region.cpp) ======================================
  //
  // Region data: floats covering a rectangle row by row, top row first, each
  // pixel format().samples() floats (colour channels, then alpha); the pixel
  // (x, y) starts at samples x ((y - y0) x width + (x - x0)). Reading gives
  // U8 as byte / 255, U16 as value / 65535 and F32 as stored (nothing
  // clamped or converted); cells without a stored tile read as the default
  // pixel. Writing encodes as encode_samples does (U8 and U16 clamped and
  // rounded half up, NaN 0; F32 unchanged) and creates or un-shares the
  // touched tiles; prune() afterwards drops tiles left equal to the default.

  // Decodes the first min(out.size(), samples) samples of pixel (x, y).
  void read_pixel(std::int32_t x, std::int32_t y, std::span<float> out) const;
  // Encodes the first min(values.size(), samples) samples into pixel (x, y);
  // its other samples keep their bytes.
  void write_pixel(std::int32_t x, std::int32_t y, std::span<const float> values);

  // w x h x samples floats. A rectangle too large for one buffer is a broken
  // contract (read it in bands); memory exhaustion is fatal.
  std::vector<float> read_region(const marblewick_geom::Rect& rect) const;
  // The same; TooLarge for a sample count that overflows or reaches 2^62,
  // OutOfMemory (count x 4 bytes) when the buffer cannot be had.
  std::expected<std::vector<float>, AllocationError> try_read_region(
      const marblewick_geom::Rect& rect) const;
  // read_region into `out`, which is cleared, zero-filled to the length and
  // reuses its storage.
  void read_region_into(const marblewick_geom::Rect& rect, std::vector<float>& out) const;
  // The readers' core, for loops that reuse one buffer. Hazard: when the
  // default pixel is all zero bytes, cells without a stored tile are not
  // written at all, so `out` must come in zero-filled. A row segment that
  // does not fit entirely in `out` is skipped.
  void read_samples_into(const marblewick_geom::Rect& rect, std::span<float> out) const;

  // `data` must hold exactly w x h x samples floats; another length panics
  // ("region data length mismatch") before any tile changes. Every touched
  // cell gets a tile, even when the values equal the default pixel.
  void write_region(const marblewick_geom::Rect& rect, std::span<const float> data);
  // The same; TooLarge for a length that differs (or overflows), else the
  // tile error. On any error the surface is left as it was: every tile is
  // made ready before the first pixel is written.
  std::expected<void, AllocationError> try_write_region(const marblewick_geom::Rect& rect,
                                                        std::span<const float> data);
  // write_region with the touched tiles written on the shared pool, one
  // tile per task; the same result.
  void write_region_par(const marblewick_geom::Rect& rect, std::span<const float> data);

  // Fills `rect` with the first samples() floats of `samples` (fewer is a
  // broken contract). Fully covered cells all get one shared solid tile.
  void fill_rect(const marblewick_geom::Rect& rect, std::span<const float> samples);

  // The smallest rectangle holding every pixel whose bytes differ from the
  // default pixel's; (0, 0, 0, 0) when there is none. Reads the outer ring
  // of tiles first and skips tiles already inside the bounds found.
  marblewick_geom::Rect content_bounds() const;
  // The union of the cells of all stored tiles, default-only tiles included;
  // (0, 0, 0, 0) without tiles. Reads no pixel.
  marblewick_geom::Rect tile_bounds() const;
  // Whether a cell `rect` touches holds a stored tile; false for an empty
  // rectangle. Reads no pixel.
  bool has_tiles_in(const marblewick_geom::Rect& rect) const;
  // Removes the stored tiles whose every pixel equals the default pixel.
  void prune();

  // ==== Read-outs and interleaved transfer (surface_readout.cpp) ================
  //
  // Rectangle read-outs fill w x h destination elements row by row, top row
  // first: pixel (x, y) is element (y - y0) x w + (x - x0). Cells without a
  // stored tile read as the default pixel. Tile bytes are leased one row of
  // one tile at a time (one run in sample_row_strided), never two at once
  // on one thread, so bands of one surface may be read on several threads
  // together. The interleaved transfers copy cells on the shared pool once a
  // rectangle touches four or more; the others run on the caller. Cmyk
  // converts with the reading thread's active CMYK space. A destination
  // shorter than w x h is a broken contract that panics before anything is
  // written.

  // The straight RGBA of pixel (x, y): to_rgba of its read_pixel samples.
  std::array<float, 4> rgba(std::int32_t x, std::int32_t y) const;
  // Straight RGBA floats, as to_rgba gives them (not clamped).
  void read_rgba_into(const marblewick_geom::Rect& rect,
                      std::span<std::array<float, 4>> out) const;
  // 8-bit RGBA: each channel clamped to 0..1, x 255, + 0.5, truncated (NaN
  // 0). An Rgb U8 with-alpha surface gives its stored bytes unconverted.
  void read_rgba8_into(const marblewick_geom::Rect& rect,
                       std::span<std::array<std::uint8_t, 4>> out) const;

  // Interleaved bytes: the stored pixel bytes of this format (pixel_bytes()
  // per pixel, native byte order), pixel after pixel in read-out order.
  // P x w x h bytes; a size beyond one buffer or exhausted memory is fatal.
  std::vector<std::uint8_t> to_interleaved(const marblewick_geom::Rect& rect) const;
  // The same; TooLarge for a size beyond 64 bits, OutOfMemory (the size)
  // when the buffer cannot be had.
  std::expected<std::vector<std::uint8_t>, AllocationError> try_to_interleaved(
      const marblewick_geom::Rect& rect) const;
  // A new surface of `format` with an all-zero default pixel holding
  // `bytes` over `rect` (write_interleaved's contract).
  static Surface from_interleaved(const marblewick_color::PixelFormat& format,
                                  const marblewick_geom::Rect& rect,
                                  std::span<const std::uint8_t> bytes);
  // Overwrites `rect` with `bytes`, which must be exactly P x w x h long
  // (another length panics, "interleaved length mismatch", before any tile
  // changes). Every touched cell gets a tile; nothing is pruned.
  void write_interleaved(const marblewick_geom::Rect& rect, std::span<const std::uint8_t> bytes);

  // out[i] = sample `channel` of pixel (x0 + i x step, y), decoded (U8 / 255,
  // U16 / 65535, F32 as stored). A step below 1 counts as 1; positions past
  // the largest 32-bit column read the default pixel's sample. A channel
  // not below samples() panics.
  void sample_row_strided(std::int32_t y, std::int32_t x0, std::int32_t step, std::size_t channel,
                          std::span<float> out) const;
  // The first sample (channel 0) of pixel (x, y), decoded.
  float sample_channel(std::int32_t x, std::int32_t y) const;
  // ==== end of read-outs =========================================================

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
