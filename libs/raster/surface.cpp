#include "libs/raster/surface.hpp"

#include <limits>

#include "libs/raster/pixel.hpp"

namespace marblewick_raster {

namespace {

using marblewick_color::PixelFormat;
using marblewick_geom::Rect;
using marblewick_geom::TileCoord;

// try_take_tiles refuses this many touched cells or more.
constexpr std::uint64_t kMaxTakenCells = std::uint64_t{1} << 60;

std::vector<std::uint8_t> encode_default(const PixelFormat& format,
                                         std::span<const float> samples) {
  std::vector<std::uint8_t> bytes(format.pixel_bytes());
  encode_pixel(format, samples, bytes);
  return bytes;
}

}  // namespace

Surface Surface::new_(const PixelFormat& format) {
  return Surface(format, std::vector<std::uint8_t>(format.pixel_bytes()));
}

Surface Surface::with_default(const PixelFormat& format, std::span<const float> samples) {
  return Surface(format, encode_default(format, samples));
}

std::vector<float> Surface::default_pixel() const {
  std::vector<float> out(format_.samples());
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = marblewick_color::read_sample(default_bytes_, format_.sample, i);
  }
  return out;
}

const SharedTile* Surface::tile(TileCoord pos) const {
  const auto it = tiles_.find(pos);
  return it == tiles_.end() ? nullptr : &it->second;
}

Tile& Surface::tile_mut(TileCoord pos) {
  auto it = tiles_.find(pos);
  if (it == tiles_.end()) {
    it = tiles_.emplace(pos, SharedTile(Tile::filled(format_, default_bytes_))).first;
  }
  return it->second.make_mut();
}

std::expected<std::reference_wrapper<Tile>, AllocationError> Surface::try_tile_mut(TileCoord pos) {
  auto it = tiles_.find(pos);
  if (it == tiles_.end()) {
    auto fresh = Tile::try_filled(format_, default_bytes_);
    if (!fresh) return std::unexpected(fresh.error());
    it = tiles_.emplace(pos, SharedTile(std::move(*fresh))).first;
  }
  // A shared tile that cannot be copied stays at the position as it was.
  return it->second.try_make_mut();
}

SharedTile Surface::solid_tile(std::span<const float> samples) const {
  return SharedTile(Tile::filled(format_, encode_default(format_, samples)));
}

void Surface::put_tile(TileCoord pos, SharedTile tile) {
  tiles_.insert_or_assign(pos, std::move(tile));
}

std::vector<Surface::TilePair> Surface::take_tiles(const Rect& rect) {
  std::vector<TilePair> taken;
  if (rect.is_empty()) return taken;
  taken.reserve(rect.tile_count());
  SharedTile default_tile;  // made at the first empty cell, shared by all of them
  for (const TileCoord pos : rect.tiles()) {
    if (auto node = tiles_.extract(pos)) {
      taken.emplace_back(pos, std::move(node.mapped()));
      continue;
    }
    if (!default_tile) default_tile = SharedTile(Tile::filled(format_, default_bytes_));
    taken.emplace_back(pos, default_tile);
  }
  return taken;
}

std::expected<std::vector<Surface::TilePair>, AllocationError> Surface::try_take_tiles(
    const Rect& rect) {
  std::vector<TilePair> taken;
  if (rect.is_empty()) return taken;

  const std::uint64_t cells = rect.tile_count();
  if (cells >= kMaxTakenCells) return std::unexpected(AllocationError::too_large());
  // cells < 2^60, and a pair is 16 bytes, so this cannot wrap.
  const std::uint64_t list_bytes = cells * sizeof(TilePair);
  if (auto ok = try_allocate(list_bytes, [&] { taken.reserve(static_cast<std::size_t>(cells)); });
      !ok) {
    return std::unexpected(ok.error());
  }

  // Stored tiles inside the rectangle's cells: fewer than the cells means
  // some cell needs the default tile. Only the rectangle's columns are
  // visited, not every touched cell.
  const TileCoord first = *rect.tiles().begin();
  const TileCoord last{(rect.x1 - 1) >> marblewick_geom::TILE_SHIFT,
                       (rect.y1 - 1) >> marblewick_geom::TILE_SHIFT};
  std::uint64_t stored = 0;
  for (auto it = tiles_.lower_bound({first.tx, first.ty});
       it != tiles_.end() && it->first.tx <= last.tx; ++it) {
    if (it->first.ty >= first.ty && it->first.ty <= last.ty) ++stored;
  }
  SharedTile default_tile;
  if (stored < cells) {
    auto fresh = Tile::try_filled(format_, default_bytes_);
    if (!fresh) return std::unexpected(fresh.error());
    default_tile = SharedTile(std::move(*fresh));
  }

  // Nothing below can fail: the list is reserved and extraction frees only.
  for (const TileCoord pos : rect.tiles()) {
    if (auto node = tiles_.extract(pos)) {
      taken.emplace_back(pos, std::move(node.mapped()));
    } else {
      taken.emplace_back(pos, default_tile);
    }
  }
  return taken;
}

bool operator==(const Surface& a, const Surface& b) {
  if (a.format_ != b.format_ || a.default_bytes_ != b.default_bytes_ ||
      a.tiles_.size() != b.tiles_.size()) {
    return false;
  }
  for (auto ia = a.tiles_.begin(), ib = b.tiles_.begin(); ia != a.tiles_.end(); ++ia, ++ib) {
    if (ia->first != ib->first) return false;
    if (!(ia->second == ib->second)) return false;  // the same tile is equal unread
  }
  return true;
}

}  // namespace marblewick_raster
