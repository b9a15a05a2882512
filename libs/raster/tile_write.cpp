#include "libs/raster/tile_write.hpp"

#include <algorithm>

#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "libs/raster/pixel.hpp"

namespace marblewick_raster {

using marblewick_geom::Rect;
using marblewick_geom::TileCoord;

void write_tile(Tile& tile, std::int32_t tx, std::int32_t ty, const Rect& rect,
                std::span<const float> data, std::size_t width, std::size_t samples,
                marblewick_color::SampleType sample) {
  const Rect cell = TileCoord{tx, ty}.rect();
  const std::int32_t x0 = std::max(cell.x0, rect.x0), x1 = std::min(cell.x1, rect.x1);
  const std::int32_t y0 = std::max(cell.y0, rect.y0), y1 = std::min(cell.y1, rect.y1);
  if (x0 >= x1 || y0 >= y1) return;

  if (samples == 0 || samples > 5) MW_PANIC("write_tile: a pixel has 1 to 5 samples");
  const std::size_t pixel_bytes = samples * marblewick_color::bytes(sample);
  if (tile.byte_len() < TILE_PIXELS * pixel_bytes) {
    MW_PANIC("write_tile: the tile is smaller than 65,536 pixels of the given samples");
  }
  const std::size_t run = static_cast<std::size_t>(x1 - x0) * samples;
  // Inside the cell, so both offsets are below 256.
  const std::size_t cell_x = static_cast<std::size_t>(std::int64_t{x0} - cell.x0);
  const std::size_t first_row = static_cast<std::size_t>(std::int64_t{y0} - cell.y0);
  // Offsets into `data` in 64 bits: rows and width each fit 32 bits.
  const std::uint64_t column = static_cast<std::uint64_t>(std::int64_t{x0} - rect.x0);
  const std::uint64_t row_of_rect = static_cast<std::uint64_t>(std::int64_t{y0} - rect.y0);

  auto lease = tile.bytes_mut();
  const std::span<std::uint8_t> bytes = as_u8(lease.bytes());
  for (std::int32_t y = y0; y < y1; ++y) {
    const std::uint64_t row = row_of_rect + static_cast<std::uint64_t>(y - y0);
    std::uint64_t pixel = 0;
    if (__builtin_mul_overflow(row, width, &pixel) ||
        __builtin_add_overflow(pixel, column, &pixel) || pixel > data.size() / samples ||
        data.size() - pixel * samples < run) {
      MW_PANIC("write_tile: region data shorter than the rectangle's rows");
    }
    const std::size_t tile_row = first_row + static_cast<std::size_t>(y - y0);
    encode_samples(sample, data.subspan(pixel * samples, run),
                   bytes.subspan((tile_row * TILE_ROW_PIXELS + cell_x) * pixel_bytes));
  }
}

void convert_tiles(std::span<std::pair<TileCoord, SharedTile>> tiles, const Rect& rect,
                   std::span<const float> data, std::size_t width, std::size_t samples,
                   marblewick_color::SampleType sample) {
  marblewick_base::parallel_for_each(static_cast<std::int64_t>(tiles.size()), [&](std::int64_t i) {
    auto& [pos, handle] = tiles[static_cast<std::size_t>(i)];
    write_tile(handle.make_mut(), pos.tx, pos.ty, rect, data, width, samples, sample);
  });
}

}  // namespace marblewick_raster
