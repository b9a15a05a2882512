// Read-outs (RGBA floats, 8-bit RGBA, single samples) and interleaved byte
// transfer in the surface's own format.
//
// Rectangle operations walk the touched cells in Rect::tiles() order, work
// on the part of the rectangle inside each cell, and lease a stored tile
// once per row of that part, so a read-out never holds two leases and a
// paging worker waits at most one row. Cells without a tile are served from
// the default pixel converted once per call.

#include "libs/raster/surface.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "libs/base/panic.hpp"
#include "libs/base/parallel.hpp"
#include "libs/raster/pixel.hpp"

namespace marblewick_raster {

namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_geom::TileCoord;
using Count = unsigned __int128;
using Rgba = std::array<float, 4>;
using Rgba8 = std::array<std::uint8_t, 4>;

constexpr std::size_t kMaxSamples = 5;
constexpr std::size_t kMaxPixelBytes = 20;

// The part of `rect` inside the cell at `pos`.
Rect cell_part(TileCoord pos, const Rect& rect) {
  const Rect cell = pos.rect();
  return {std::max(cell.x0, rect.x0), std::max(cell.y0, rect.y0), std::min(cell.x1, rect.x1),
          std::min(cell.y1, rect.y1)};
}

// w x h; 0 for an empty rectangle. Below 2^64.
std::uint64_t pixel_count(const Rect& rect) {
  if (rect.is_empty()) return 0;
  return static_cast<std::uint64_t>(rect.width()) * static_cast<std::uint64_t>(rect.height());
}

// Where one row of a cell's part lands: the destination element of its
// first pixel and the byte offset of that pixel in the tile.
struct RowPlace {
  std::size_t element;
  std::size_t tile_offset;
};

// Walks the rows of the part of `rect` in the cell at `pos`, calling
// visit(y, place, pixels) for each.
template <class Visit>
void for_each_part_row(TileCoord pos, const Rect& rect, std::size_t pixel_bytes, Visit&& visit) {
  const Rect cell = pos.rect();
  const Rect part = cell_part(pos, rect);
  const std::size_t pixels = static_cast<std::size_t>(part.width());
  const std::size_t cell_x = static_cast<std::size_t>(std::int64_t{part.x0} - cell.x0);
  const std::uint64_t width = static_cast<std::uint64_t>(rect.width());
  const std::uint64_t column = static_cast<std::uint64_t>(std::int64_t{part.x0} - rect.x0);
  for (std::int32_t y = part.y0; y < part.y1; ++y) {
    const std::uint64_t row = static_cast<std::uint64_t>(std::int64_t{y} - rect.y0);
    const std::size_t tile_row = static_cast<std::size_t>(std::int64_t{y} - cell.y0);
    visit(RowPlace{static_cast<std::size_t>(row * width + column),
                   (tile_row * TILE_ROW_PIXELS + cell_x) * pixel_bytes},
          pixels);
  }
}

// body(pos) for every cell `rect` touches. The byte transfers run one cell
// per task on the shared pool once there are enough cells: a lease per row
// costs more than copying the row, so one thread cannot keep up with the
// memory. Each task still holds one lease at a time.
constexpr std::uint64_t kParallelCells = 4;

template <class Body>
void for_each_cell(const Rect& rect, Body&& body) {
  if (rect.tile_count() < kParallelCells) {
    for (const TileCoord pos : rect.tiles()) body(pos);
    return;
  }
  const TileCoord first{rect.x0 >> marblewick_geom::TILE_SHIFT, rect.y0 >> marblewick_geom::TILE_SHIFT};
  const TileCoord last{(rect.x1 - 1) >> marblewick_geom::TILE_SHIFT,
                       (rect.y1 - 1) >> marblewick_geom::TILE_SHIFT};
  marblewick_base::parallel_tiles(std::int64_t{last.tx} - first.tx + 1,
                                  std::int64_t{last.ty} - first.ty + 1,
                                  [&](std::int64_t col, std::int64_t row) {
                                    body(TileCoord{static_cast<std::int32_t>(first.tx + col),
                                                   static_cast<std::int32_t>(first.ty + row)});
                                  });
}

// The caller's destination must hold every pixel of the rectangle.
void check_destination(const Rect& rect, std::size_t len, const char* message) {
  if (len < pixel_count(rect)) MW_PANIC(message);
}

std::uint8_t quantise(float v) { return encode_u8(v); }

Rgba8 quantise(const Rgba& v) {
  return {quantise(v[0]), quantise(v[1]), quantise(v[2]), quantise(v[3])};
}

// One row of stored pixels as RGBA floats, by the first matching path;
// every path equals to_rgba pixel by pixel.
void row_to_rgba(const PixelFormat& format, const std::uint8_t* src, std::size_t pixels,
                 Rgba* out) {
  if (format.sample == SampleType::U8 && format.mode == ColorMode::Grayscale && format.alpha) {
    for (std::size_t i = 0; i < pixels; ++i) {
      const float g = static_cast<float>(src[2 * i]) / 255.0f;
      out[i] = {g, g, g, static_cast<float>(src[2 * i + 1]) / 255.0f};
    }
    return;
  }
  if (format.sample == SampleType::U8 && format.mode == ColorMode::Rgb && format.alpha) {
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t* p = src + 4 * i;
      out[i] = {static_cast<float>(p[0]) / 255.0f, static_cast<float>(p[1]) / 255.0f,
                static_cast<float>(p[2]) / 255.0f, static_cast<float>(p[3]) / 255.0f};
    }
    return;
  }
  if (format.sample == SampleType::U8 && format.mode == ColorMode::Cmyk) {
    // Runs of equal inks convert once: the colour transform is the cost.
    const std::size_t step = format.alpha ? 5 : 4;
    std::array<float, 3> rgb{};
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t* p = src + step * i;
      if (i == 0 || std::memcmp(p, p - step, 4) != 0) {
        rgb = marblewick_color::convert::cmyk_to_rgb(
            {static_cast<float>(p[0]) / 255.0f, static_cast<float>(p[1]) / 255.0f,
             static_cast<float>(p[2]) / 255.0f, static_cast<float>(p[3]) / 255.0f});
      }
      out[i] = {rgb[0], rgb[1], rgb[2], format.alpha ? static_cast<float>(p[4]) / 255.0f : 1.0f};
    }
    return;
  }
  // Everything else: decode the row, then convert the run.
  std::array<float, TILE_ROW_PIXELS * kMaxSamples> samples;
  std::array<float, TILE_ROW_PIXELS * 4> rgba;
  const std::size_t count = pixels * format.samples();
  decode_samples(format.sample, {src, count * marblewick_color::bytes(format.sample)},
                 std::span(samples).first(count));
  to_rgba_pixels(format, pixels, std::span(samples).first(count), std::span(rgba).first(pixels * 4));
  std::memcpy(static_cast<void*>(out), rgba.data(), pixels * sizeof(Rgba));
}

}  // namespace

// ---- Single pixels ------------------------------------------------------------

std::array<float, 4> Surface::rgba(std::int32_t x, std::int32_t y) const {
  std::array<float, kMaxSamples> samples{};
  read_pixel(x, y, samples);
  return to_rgba(format_, std::span(samples).first(format_.samples()));
}

float Surface::sample_channel(std::int32_t x, std::int32_t y) const {
  const SharedTile* stored = tile({x >> marblewick_geom::TILE_SHIFT, y >> marblewick_geom::TILE_SHIFT});
  if (!stored) return marblewick_color::read_sample(default_bytes_, format_.sample, 0);
  const auto lease = (*stored)->bytes();
  const std::size_t index = static_cast<std::size_t>(y & 0xff) * TILE_ROW_PIXELS + (x & 0xff);
  return marblewick_color::read_sample(
      as_u8(lease.bytes()).subspan(index * format_.pixel_bytes(), format_.pixel_bytes()),
      format_.sample, 0);
}

// ---- RGBA read-outs ---------------------------------------------------------------

void Surface::read_rgba_into(const Rect& rect, std::span<Rgba> out) const {
  check_destination(rect, out.size(),
                    "read_rgba_into: the destination holds fewer pixels than the rectangle");
  if (rect.is_empty()) return;
  std::array<float, kMaxSamples> fill_samples{};
  decode_samples(format_.sample, default_bytes_, std::span(fill_samples).first(format_.samples()));
  const Rgba fill = to_rgba(format_, std::span(fill_samples).first(format_.samples()));
  const std::size_t pixel_bytes = format_.pixel_bytes();

  for (const TileCoord pos : rect.tiles()) {
    const SharedTile* stored = tile(pos);
    for_each_part_row(pos, rect, pixel_bytes, [&](RowPlace at, std::size_t pixels) {
      Rgba* dst = out.data() + at.element;
      if (!stored) {
        std::fill_n(dst, pixels, fill);
        return;
      }
      const auto lease = (*stored)->bytes();
      row_to_rgba(format_, as_u8(lease.bytes()).data() + at.tile_offset, pixels, dst);
    });
  }
}

void Surface::read_rgba8_into(const Rect& rect, std::span<Rgba8> out) const {
  check_destination(rect, out.size(),
                    "read_rgba8_into: the destination holds fewer pixels than the rectangle");
  if (rect.is_empty()) return;
  std::array<float, kMaxSamples> fill_samples{};
  decode_samples(format_.sample, default_bytes_, std::span(fill_samples).first(format_.samples()));
  const Rgba8 fill = quantise(to_rgba(format_, std::span(fill_samples).first(format_.samples())));
  const std::size_t pixel_bytes = format_.pixel_bytes();
  const bool same_bytes =
      format_.mode == ColorMode::Rgb && format_.sample == SampleType::U8 && format_.alpha;
  std::array<Rgba, TILE_ROW_PIXELS> row;

  for (const TileCoord pos : rect.tiles()) {
    const SharedTile* stored = tile(pos);
    for_each_part_row(pos, rect, pixel_bytes, [&](RowPlace at, std::size_t pixels) {
      Rgba8* dst = out.data() + at.element;
      if (!stored) {
        std::fill_n(dst, pixels, fill);
        return;
      }
      const auto lease = (*stored)->bytes();
      const std::uint8_t* src = as_u8(lease.bytes()).data() + at.tile_offset;
      if (same_bytes) {
        std::memcpy(static_cast<void*>(dst), src, pixels * sizeof(Rgba8));
        return;
      }
      row_to_rgba(format_, src, pixels, row.data());
      for (std::size_t i = 0; i < pixels; ++i) dst[i] = quantise(row[i]);
    });
  }
}

// ---- Interleaved bytes ----------------------------------------------------------------

std::expected<std::vector<std::uint8_t>, AllocationError> Surface::try_to_interleaved(
    const Rect& rect) const {
  const std::size_t pixel_bytes = format_.pixel_bytes();
  const Count size = Count{pixel_count(rect)} * pixel_bytes;
  if (size > std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(AllocationError::too_large());
  }
  const std::uint64_t bytes = static_cast<std::uint64_t>(size);
  std::vector<std::uint8_t> out;
  if (auto ok = try_allocate(bytes, [&] {
        if (bytes > out.max_size()) throw std::length_error("interleaved buffer");
        out.resize(static_cast<std::size_t>(bytes));
      });
      !ok) {
    return std::unexpected(ok.error());
  }
  if (bytes == 0) return out;

  // The default pixel over one tile row: absent cells copy from it.
  std::array<std::uint8_t, TILE_ROW_PIXELS * kMaxPixelBytes> fill;
  for (std::size_t i = 0; i < TILE_ROW_PIXELS; ++i) {
    std::memcpy(fill.data() + i * pixel_bytes, default_bytes_.data(), pixel_bytes);
  }
  for_each_cell(rect, [&](TileCoord pos) {
    const SharedTile* stored = tile(pos);
    for_each_part_row(pos, rect, pixel_bytes, [&](RowPlace at, std::size_t pixels) {
      std::uint8_t* dst = out.data() + at.element * pixel_bytes;
      if (!stored) {
        std::memcpy(dst, fill.data(), pixels * pixel_bytes);
        return;
      }
      const auto lease = (*stored)->bytes();
      std::memcpy(dst, as_u8(lease.bytes()).data() + at.tile_offset, pixels * pixel_bytes);
    });
  });
  return out;
}

std::vector<std::uint8_t> Surface::to_interleaved(const Rect& rect) const {
  auto out = try_to_interleaved(rect);
  if (out) return std::move(*out);
  if (out.error().kind() == AllocationError::Kind::TooLarge) {
    MW_PANIC("to_interleaved: the rectangle holds too many bytes for one buffer; read it in bands");
  }
  throw std::bad_alloc();
}

Surface Surface::from_interleaved(const PixelFormat& format, const Rect& rect,
                                  std::span<const std::uint8_t> bytes) {
  Surface s = new_(format);
  s.write_interleaved(rect, bytes);
  return s;
}

void Surface::write_interleaved(const Rect& rect, std::span<const std::uint8_t> bytes) {
  const std::size_t pixel_bytes = format_.pixel_bytes();
  if (Count{pixel_count(rect)} * pixel_bytes != bytes.size()) {
    MW_PANIC("interleaved length mismatch");
  }
  // The map changes only here, on this thread; the copies then find each
  // cell's tile already held by this surface alone, so make_mut is in place.
  for (const TileCoord pos : rect.tiles()) tile_mut(pos);
  for_each_cell(rect, [&](TileCoord pos) {
    Tile& target = tiles_.find(pos)->second.make_mut();
    for_each_part_row(pos, rect, pixel_bytes, [&](RowPlace at, std::size_t pixels) {
      auto lease = target.bytes_mut();
      std::memcpy(as_u8(lease.bytes()).data() + at.tile_offset,
                  bytes.data() + at.element * pixel_bytes, pixels * pixel_bytes);
    });
  });
}

// ---- One channel along a row -------------------------------------------------------

void Surface::sample_row_strided(std::int32_t y, std::int32_t x0, std::int32_t step,
                                 std::size_t channel, std::span<float> out) const {
  if (channel >= format_.samples()) {
    MW_PANIC("sample_row_strided: channel index beyond the format's samples");
  }
  const float fill = marblewick_color::read_sample(default_bytes_, format_.sample, channel);
  if (tiles_.empty()) {
    std::fill(out.begin(), out.end(), fill);
    return;
  }
  const std::int64_t stride = step < 1 ? 1 : step;
  const std::int32_t ty = y >> marblewick_geom::TILE_SHIFT;
  const std::size_t row_start = static_cast<std::size_t>(y & 0xff) * TILE_ROW_PIXELS;
  const std::size_t pixel_bytes = format_.pixel_bytes();
  std::int64_t x = x0;
  std::size_t i = 0;
  while (i < out.size()) {
    if (x > std::numeric_limits<std::int32_t>::max()) {
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), fill);
      return;
    }
    const std::int32_t tx = static_cast<std::int32_t>(x) >> marblewick_geom::TILE_SHIFT;
    const std::int64_t next_column = (std::int64_t{tx} + 1) * marblewick_geom::TILE_SIZE;
    const std::int64_t here = std::max<std::int64_t>((next_column - x + stride - 1) / stride, 1);
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(here),
                                                         out.size() - i));
    const SharedTile* stored = tile({tx, ty});
    if (!stored) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), count, fill);
    } else {
      const auto lease = (*stored)->bytes();
      const std::span<const std::uint8_t> bytes = as_u8(lease.bytes());
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t column = static_cast<std::size_t>((x + std::int64_t(k) * stride) & 0xff);
        out[i + k] = marblewick_color::read_sample(
            bytes.subspan((row_start + column) * pixel_bytes, pixel_bytes), format_.sample,
            channel);
      }
    }
    i += count;
    x += static_cast<std::int64_t>(count) * stride;
  }
}

}  // namespace marblewick_raster
