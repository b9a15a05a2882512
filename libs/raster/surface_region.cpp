// Region access: single pixels, rectangles of float samples, fills, and the
// queries that tell where a surface has content.
//
// Every rectangle operation walks the cells the rectangle touches in
// Rect::tiles() order (rows of cells top to bottom, each left to right),
// works on the part of the rectangle inside each cell, and holds one lease
// per tile for all rows of that part.

#include "libs/raster/surface.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>

#include "libs/base/panic.hpp"
#include "libs/raster/pixel.hpp"
#include "libs/raster/tile_write.hpp"

namespace marblewick_raster {

namespace {

using marblewick_geom::Rect;
using marblewick_geom::TileCoord;
using Count = unsigned __int128;

constexpr std::size_t kMaxSamples = 5;
constexpr std::size_t kMaxPixelBytes = 20;
// A region buffer may hold fewer than 2^62 floats, and at most the largest
// allocation, 2^63 - 4 bytes.
constexpr Count kRegionSampleLimit = Count{1} << 62;
constexpr Count kRegionByteLimit = (Count{1} << 63) - 4;

// The part of `rect` inside the cell at `pos` (empty for an untouched cell).
Rect cell_part(TileCoord pos, const Rect& rect) {
  const Rect cell = pos.rect();
  return {std::max(cell.x0, rect.x0), std::max(cell.y0, rect.y0), std::min(cell.x1, rect.x1),
          std::min(cell.y1, rect.y1)};
}

// w x h x samples, exact (below 2^67); 0 for an empty rectangle.
Count region_samples(const Rect& rect, std::size_t samples) {
  if (rect.is_empty()) return 0;
  return Count(static_cast<std::uint64_t>(rect.width())) *
         static_cast<std::uint64_t>(rect.height()) * samples;
}

// The pixel's index within its tile: (y mod 256) x 256 + (x mod 256).
std::size_t tile_index(std::int32_t x, std::int32_t y) {
  return static_cast<std::size_t>(y & 0xff) * TILE_ROW_PIXELS + static_cast<std::size_t>(x & 0xff);
}

TileCoord cell_of(std::int32_t x, std::int32_t y) {
  return {x >> marblewick_geom::TILE_SHIFT, y >> marblewick_geom::TILE_SHIFT};
}

[[noreturn]] void length_mismatch(Count expected, std::size_t got) {
  marblewick_base::panic(
      fmt::format("region data length mismatch: the rectangle needs {} floats, the data has {}",
                  expected, got)
          .c_str());
}

// The float count of a plain reader's buffer. Too many for one buffer is a
// broken contract. Linux grants almost any allocation and kills the process
// later, so a large buffer that memory cannot hold fails here, as
// exhaustion (fatal in the plain forms).
std::size_t plain_buffer_len(const Rect& rect, std::size_t samples) {
  const Count count = region_samples(rect, samples);
  if (count >= kRegionSampleLimit || count * sizeof(float) > kRegionByteLimit) {
    MW_PANIC("read_region: the rectangle holds too many samples for one buffer; read it in bands");
  }
  const std::uint64_t bytes = static_cast<std::uint64_t>(count * sizeof(float));
  if (!admitted(bytes)) throw std::bad_alloc();
  return static_cast<std::size_t>(count);
}

// `pixel` repeated over one tile row (256 pixels).
std::array<std::uint8_t, TILE_ROW_PIXELS * kMaxPixelBytes> pixel_row(
    std::span<const std::uint8_t> pixel) {
  std::array<std::uint8_t, TILE_ROW_PIXELS * kMaxPixelBytes> row{};
  for (std::size_t i = 0; i < TILE_ROW_PIXELS; ++i) {
    std::memcpy(row.data() + i * pixel.size(), pixel.data(), pixel.size());
  }
  return row;
}

}  // namespace

// ---- Single pixels ------------------------------------------------------------

void Surface::read_pixel(std::int32_t x, std::int32_t y, std::span<float> out) const {
  const std::span<float> first = out.first(std::min(out.size(), format_.samples()));
  const SharedTile* stored = tile(cell_of(x, y));
  if (!stored) {
    decode_samples(format_.sample, default_bytes_, first);
    return;
  }
  const auto lease = (*stored)->bytes();
  decode_samples(format_.sample,
                 as_u8(lease.bytes()).subspan(tile_index(x, y) * format_.pixel_bytes()), first);
}

void Surface::write_pixel(std::int32_t x, std::int32_t y, std::span<const float> values) {
  const std::span<const float> first = values.first(std::min(values.size(), format_.samples()));
  Tile& target = tile_mut(cell_of(x, y));
  auto lease = target.bytes_mut();
  encode_samples(format_.sample, first,
                 as_u8(lease.bytes()).subspan(tile_index(x, y) * format_.pixel_bytes()));
}

// ---- Reading rectangles -------------------------------------------------------------

void Surface::read_samples_into(const Rect& rect, std::span<float> out) const {
  if (rect.is_empty()) return;
  const std::size_t samples = format_.samples();
  const std::size_t pixel_bytes = format_.pixel_bytes();
  std::array<float, kMaxSamples> fill{};
  decode_samples(format_.sample, default_bytes_, std::span(fill).first(samples));
  const bool zero_default = std::all_of(default_bytes_.begin(), default_bytes_.end(),
                                        [](std::uint8_t b) { return b == 0; });
  const std::uint64_t width = static_cast<std::uint64_t>(rect.width());
  // Pixels that start inside `out`. Segments start further into `out` at
  // every step of the walk, so once one starts past them the walk is over.
  const std::uint64_t starts_inside = (out.size() + samples - 1) / samples;

  for (const TileCoord pos : rect.tiles()) {
    const Rect part = cell_part(pos, rect);
    const std::uint64_t column = static_cast<std::uint64_t>(std::int64_t{part.x0} - rect.x0);
    if (static_cast<std::uint64_t>(std::int64_t{part.y0} - rect.y0) * width + column >=
        starts_inside) {
      break;
    }
    const SharedTile* stored = tile(pos);
    if (!stored && zero_default) continue;  // the caller's zeros already say it
    const Rect cell = pos.rect();
    const std::size_t run = static_cast<std::size_t>(part.width()) * samples;
    const std::size_t cell_x = static_cast<std::size_t>(std::int64_t{part.x0} - cell.x0);

    std::optional<zelvo_scratch::ReadLease> lease;
    std::span<const std::uint8_t> bytes;
    if (stored) {
      lease.emplace((*stored)->bytes());
      bytes = as_u8(lease->bytes());
    }
    for (std::int32_t y = part.y0; y < part.y1; ++y) {
      // Below 2^64: rows and width are each below 2^32.
      const std::uint64_t pixel =
          static_cast<std::uint64_t>(std::int64_t{y} - rect.y0) * width + column;
      if (pixel > out.size() / samples || out.size() - pixel * samples < run) continue;
      const std::span<float> segment = out.subspan(pixel * samples, run);
      if (stored) {
        const std::size_t tile_row = static_cast<std::size_t>(std::int64_t{y} - cell.y0);
        decode_samples(format_.sample,
                       bytes.subspan((tile_row * TILE_ROW_PIXELS + cell_x) * pixel_bytes), segment);
      } else {
        for (std::size_t at = 0; at < run; at += samples) {
          std::copy_n(fill.begin(), samples, segment.begin() + static_cast<std::ptrdiff_t>(at));
        }
      }
    }
  }
}

std::vector<float> Surface::read_region(const Rect& rect) const {
  std::vector<float> out(plain_buffer_len(rect, format_.samples()));
  read_samples_into(rect, out);
  return out;
}

std::expected<std::vector<float>, AllocationError> Surface::try_read_region(
    const Rect& rect) const {
  const Count count = region_samples(rect, format_.samples());
  if (count >= kRegionSampleLimit) return std::unexpected(AllocationError::too_large());
  const std::uint64_t bytes = static_cast<std::uint64_t>(count * sizeof(float));
  std::vector<float> out;
  if (auto ok = try_allocate(bytes, [&] { out.resize(static_cast<std::size_t>(count)); }); !ok) {
    return std::unexpected(ok.error());
  }
  read_samples_into(rect, out);
  return out;
}

void Surface::read_region_into(const Rect& rect, std::vector<float>& out) const {
  const std::size_t len = plain_buffer_len(rect, format_.samples());
  out.clear();
  out.resize(len);
  read_samples_into(rect, out);
}

// ---- Writing rectangles -------------------------------------------------------------

void Surface::write_region(const Rect& rect, std::span<const float> data) {
  const std::size_t samples = format_.samples();
  const Count expected = region_samples(rect, samples);
  if (expected != data.size()) length_mismatch(expected, data.size());
  const std::size_t width = static_cast<std::size_t>(std::max<std::int64_t>(rect.width(), 0));
  for (const TileCoord pos : rect.tiles()) {
    write_tile(tile_mut(pos), pos.tx, pos.ty, rect, data, width, samples, format_.sample);
  }
}

std::expected<void, AllocationError> Surface::try_write_region(const Rect& rect,
                                                               std::span<const float> data) {
  const std::size_t samples = format_.samples();
  if (region_samples(rect, samples) != data.size()) {
    return std::unexpected(AllocationError::too_large());
  }
  if (rect.is_empty()) return {};
  const std::size_t width = static_cast<std::size_t>(rect.width());

  // Every touched cell's tile is made writable before the first pixel
  // changes, so a failure leaves the surface as it was. Tiles only this
  // surface holds are claimed in place (no pixel changes); shared tiles are
  // copied aside, missing cells made aside, and both go in after the write.
  struct Ready {
    TileCoord pos;
    Tile* tile;
  };
  std::vector<Ready> ready;
  std::vector<std::pair<SharedTile*, SharedTile>> copies;  // stored handle, its copy
  TileMap created;
  const std::uint64_t cells = rect.tile_count();
  if (auto ok = try_allocate(cells * sizeof(Ready),
                             [&] { ready.reserve(static_cast<std::size_t>(cells)); });
      !ok) {
    return std::unexpected(ok.error());
  }
  for (const TileCoord pos : rect.tiles()) {
    const auto it = tiles_.find(pos);
    if (it == tiles_.end()) {
      auto fresh = Tile::try_filled(format_, default_bytes_);
      if (!fresh) return std::unexpected(fresh.error());
      SharedTile& handle = created.emplace(pos, SharedTile(std::move(*fresh))).first->second;
      ready.push_back({pos, &handle.make_mut()});  // the only holder: in place
      continue;
    }
    SharedTile& stored = it->second;
    if (stored.strong_count() == 1) {
      // In place, or moved away from weak observers: equal pixels either way.
      auto claimed = stored.try_make_mut();
      if (!claimed) return std::unexpected(claimed.error());
      ready.push_back({pos, &claimed->get()});
      continue;
    }
    SharedTile copy = stored;
    auto claimed = copy.try_make_mut();
    if (!claimed) return std::unexpected(claimed.error());
    ready.push_back({pos, &claimed->get()});
    copies.emplace_back(&stored, std::move(copy));
  }

  for (const Ready& r : ready) {
    write_tile(*r.tile, r.pos.tx, r.pos.ty, rect, data, width, samples, format_.sample);
  }
  for (auto& [stored, copy] : copies) *stored = std::move(copy);
  tiles_.merge(created);  // moves the nodes: nothing allocates here
  return {};
}

void Surface::write_region_par(const Rect& rect, std::span<const float> data) {
  const std::size_t samples = format_.samples();
  const Count expected = region_samples(rect, samples);
  if (expected != data.size()) length_mismatch(expected, data.size());
  if (rect.is_empty()) return;
  const std::size_t width = static_cast<std::size_t>(rect.width());

  std::vector<TilePair> taken = take_tiles(rect);
  try {
    convert_tiles(taken, rect, data, width, samples, format_.sample);
  } catch (...) {
    // A failure here is fatal to the job, but the surface keeps every cell.
    put_tiles(std::move(taken));
    throw;
  }
  put_tiles(std::move(taken));
}

void Surface::fill_rect(const Rect& rect, std::span<const float> samples) {
  const std::size_t count = format_.samples();
  if (samples.size() < count) {
    MW_PANIC("fill_rect: the colour has fewer samples than a pixel of the surface's format");
  }
  const std::size_t pixel_bytes = format_.pixel_bytes();
  std::array<std::uint8_t, kMaxPixelBytes> pixel{};
  encode_samples(format_.sample, samples.first(count), pixel);
  const std::span<const std::uint8_t> one = std::span(pixel).first(pixel_bytes);
  const auto row = pixel_row(one);

  SharedTile solid;  // made at the first fully covered cell, shared by all
  for (const TileCoord pos : rect.tiles()) {
    const Rect cell = pos.rect();
    const Rect part = cell_part(pos, rect);
    if (part == cell) {
      if (!solid) solid = SharedTile(Tile::filled(format_, one));
      put_tile(pos, solid);
      continue;
    }
    Tile& target = tile_mut(pos);
    const std::size_t cell_x = static_cast<std::size_t>(std::int64_t{part.x0} - cell.x0);
    const std::size_t run = static_cast<std::size_t>(part.width()) * pixel_bytes;
    for (std::int32_t y = part.y0; y < part.y1; ++y) {
      const std::size_t tile_row = static_cast<std::size_t>(std::int64_t{y} - cell.y0);
      auto lease = target.bytes_mut();
      std::memcpy(lease.bytes().data() + (tile_row * TILE_ROW_PIXELS + cell_x) * pixel_bytes, row.data(),
                  run);
    }
  }
}

// ---- Where the content is -----------------------------------------------------------

Rect Surface::content_bounds() const {
  if (tiles_.empty()) return {};
  // The map is ordered by column, so the columns are its ends.
  const std::int32_t min_tx = tiles_.begin()->first.tx;
  const std::int32_t max_tx = tiles_.rbegin()->first.tx;
  std::int32_t min_ty = std::numeric_limits<std::int32_t>::max();
  std::int32_t max_ty = std::numeric_limits<std::int32_t>::min();
  for (const auto& [pos, t] : tiles_) {
    min_ty = std::min(min_ty, pos.ty);
    max_ty = std::max(max_ty, pos.ty);
  }

  // Outer ring of the tile bounding box first, then inwards; a tile whose
  // cell lies inside the bounds found so far cannot widen them, so solid
  // interiors are never paged in.
  struct Ringed {
    std::int64_t ring;
    TileCoord pos;
    const SharedTile* tile;
  };
  std::vector<Ringed> order;
  order.reserve(tiles_.size());
  for (const auto& [pos, t] : tiles_) {
    const std::int64_t ring =
        std::min({std::int64_t{pos.tx} - min_tx, std::int64_t{max_tx} - pos.tx,
                  std::int64_t{pos.ty} - min_ty, std::int64_t{max_ty} - pos.ty});
    order.push_back({ring, pos, &t});
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const Ringed& a, const Ringed& b) { return a.ring < b.ring; });

  Rect bounds;
  bool found = false;
  for (const Ringed& r : order) {
    const Rect cell = r.pos.rect();
    if (found && cell.x0 >= bounds.x0 && cell.y0 >= bounds.y0 && cell.x1 <= bounds.x1 &&
        cell.y1 <= bounds.y1) {
      continue;
    }
    const std::optional<TileBounds> inside = (*r.tile)->content_bounds(default_bytes_);
    if (!inside) continue;
    namespace d = marblewick_geom::detail;
    const Rect content{d::saturate_i32(std::int64_t{cell.x0} + inside->x0),
                       d::saturate_i32(std::int64_t{cell.y0} + inside->y0),
                       d::saturate_i32(std::int64_t{cell.x0} + inside->x1),
                       d::saturate_i32(std::int64_t{cell.y0} + inside->y1)};
    bounds = found ? bounds.union_(content) : content;
    found = true;
  }
  return found ? bounds : Rect{};
}

Rect Surface::tile_bounds() const {
  Rect bounds;
  for (const auto& [pos, t] : tiles_) bounds = bounds.union_(pos.rect());
  return bounds.is_empty() ? Rect{} : bounds;
}

bool Surface::has_tiles_in(const Rect& rect) const {
  if (rect.is_empty()) return false;
  // Look up each touched cell, or, when the rectangle touches more cells
  // than are stored, scan the stored tiles of its columns: the same answer
  // without walking a huge rectangle cell by cell.
  if (rect.tile_count() <= tiles_.size()) {
    for (const TileCoord pos : rect.tiles()) {
      if (tiles_.contains(pos)) return true;
    }
    return false;
  }
  const TileCoord first = cell_of(rect.x0, rect.y0);
  const TileCoord last = cell_of(rect.x1 - 1, rect.y1 - 1);
  for (auto it = tiles_.lower_bound({first.tx, first.ty});
       it != tiles_.end() && it->first.tx <= last.tx; ++it) {
    if (it->first.ty >= first.ty && it->first.ty <= last.ty) return true;
  }
  return false;
}

void Surface::prune() {
  const std::size_t pixel_bytes = format_.pixel_bytes();
  const std::size_t row_bytes = TILE_ROW_PIXELS * pixel_bytes;
  const auto row = pixel_row(default_bytes_);
  // A tile stored in many cells (a fill's solid tile) is read once.
  std::unordered_map<std::uint64_t, bool> all_default;

  const auto holds_only_default = [&](const Tile& t) {
    const auto lease = t.bytes();
    const std::uint8_t* bytes = as_u8(lease.bytes()).data();
    for (std::size_t y = 0; y < TILE_ROW_PIXELS; ++y) {
      if (std::memcmp(bytes + y * row_bytes, row.data(), row_bytes) != 0) return false;
    }
    return true;
  };
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    const std::uint64_t serial = it->second.serial();
    auto known = all_default.find(serial);
    if (known == all_default.end()) {
      known = all_default.emplace(serial, holds_only_default(*it->second)).first;
    }
    it = known->second ? tiles_.erase(it) : std::next(it);
  }
}

}  // namespace marblewick_raster
