// Surface::translated: moving a surface's content by whole pixels.
//
// Two paths. A move by whole tiles re-keys the stored tiles and shares them;
// no pixel is read. Any other move rebuilds every touched destination cell
// on the pool, one task per cell, and avoids pixel work where it can:
//   - a cell whose source square lies inside the clip over stored tiles that
//     all hold one uniform colour gets a tile of that colour already stored
//     (the class representative), shared;
//   - a cell over the same combination of source tiles as a cell built
//     earlier gets that cell's tile, shared, through a cache keyed by the
//     source tiles' serials (addresses are reused once a tile is freed);
//   - built tiles equal to the default pixel are dropped.

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "libs/base/parallel.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_raster {

namespace {

using marblewick_geom::Rect;
using marblewick_geom::TILE_SHIFT;
using marblewick_geom::TileCoord;
using marblewick_geom::detail::saturate_i32;

constexpr std::int64_t kTileSide = marblewick_geom::TILE_SIZE;

Rect shifted(const Rect& r, std::int64_t dx, std::int64_t dy) {
  return {saturate_i32(r.x0 + dx), saturate_i32(r.y0 + dy), saturate_i32(r.x1 + dx),
          saturate_i32(r.y1 + dy)};
}

// Empty when the two do not meet (or either is empty).
bool contains(const Rect& outer, const Rect& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 &&
         inner.y1 <= outer.y1;
}

// Every pixel equals the first: the bytes repeat with the pixel's period.
bool uniform_bytes(std::span<const std::uint8_t> bytes, std::size_t pixel_bytes) {
  if (bytes.size() <= pixel_bytes) return true;
  return std::memcmp(bytes.data() + pixel_bytes, bytes.data(), bytes.size() - pixel_bytes) == 0;
}

std::vector<std::uint8_t> repeated_row(std::span<const std::uint8_t> pixel) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kTileSide) * pixel.size());
  for (std::size_t at = 0; at < row.size(); at += pixel.size()) {
    std::memcpy(row.data() + at, pixel.data(), pixel.size());
  }
  return row;
}

// The serials of the stored source tiles under one destination cell, row of
// cells by row of cells, each row left to right (two or four of them).
struct SourceKey {
  std::array<std::uint64_t, 4> serials{};
  std::uint32_t count = 0;

  friend bool operator==(const SourceKey&, const SourceKey&) = default;
};

struct SourceKeyHash {
  std::size_t operator()(const SourceKey& key) const noexcept {
    std::uint64_t h = key.count;
    for (std::uint32_t i = 0; i < key.count; ++i) {
      h = marblewick_geom::detail::mix64(h ^ key.serials[i]);
    }
    return static_cast<std::size_t>(h);
  }
};

// The working data of one rebuilding move. Everything but the cache is only
// read once the parallel phase starts.
class Rebuild {
 public:
  Rebuild(const Surface& source, std::int32_t dx, std::int32_t dy, const Rect& clip)
      : source_(source),
        dx_(dx),
        dy_(dy),
        clip_(clip),
        pixel_bytes_(source.format().pixel_bytes()),
        zero_pixel_(pixel_bytes_),
        compare_row_(repeated_row(source.default_bytes())) {
    // New tiles start zeroed, so a zero default pixel needs no filling.
    const auto def = source.default_bytes();
    if (std::any_of(def.begin(), def.end(), [](std::uint8_t b) { return b != 0; })) {
      fill_row_ = compare_row_;
    }
  }

  // Records a stored source tile meeting the clip, once per tile: whether
  // it is uniform and, if so, the class of its pixel.
  void classify(const SharedTile& tile) {
    const auto [entry, fresh] = classes_.try_emplace(tile.serial());
    if (!fresh) return;
    const auto lease = tile->bytes();
    const auto bytes = as_u8(lease.bytes());
    if (bytes.size() < pixel_bytes_ || !uniform_bytes(bytes, pixel_bytes_)) return;
    // Equal bytes is an equivalence, so looking the pixel up by its bytes
    // finds the first representative with equal bytes.
    const std::string pixel(reinterpret_cast<const char*>(bytes.data()), pixel_bytes_);
    const auto [cls, added] =
        class_of_pixel_.try_emplace(pixel, static_cast<std::uint32_t>(representatives_.size()));
    if (added) {
      representatives_.push_back(tile);
      representative_is_default_.push_back(
          std::memcmp(bytes.data(), source_.default_bytes().data(), pixel_bytes_) == 0);
    }
    entry->second = cls->second;
  }

  // The tile of destination cell `pos`, or an empty handle for none.
  SharedTile cell(TileCoord pos) {
    const Rect dst = pos.rect();
    const std::optional<SourceKey> key = shared_result_key(dst);
    if (key) {
      if (const auto cls = common_class(*key)) {
        if (representative_is_default_[*cls]) return {};
        return representatives_[*cls];
      }
      const std::lock_guard lock(cache_mutex_);
      if (const auto hit = cache_.find(*key); hit != cache_.end()) return hit->second;
    }
    SharedTile built = build(dst);
    if (key) {
      // Another task may have stored this key meanwhile; the first entry stays.
      const std::lock_guard lock(cache_mutex_);
      cache_.try_emplace(*key, built);
    }
    return built;
  }

 private:
  // The key of a cell that takes a shared result: its source square is a
  // whole 256 x 256 square inside the clip (no saturation on the way there
  // or back) over stored tiles only. None for every other cell.
  std::optional<SourceKey> shared_result_key(const Rect& dst) const {
    const Rect src = shifted(dst, -std::int64_t{dx_}, -std::int64_t{dy_});
    if (src.width() != kTileSide || src.height() != kTileSide) return std::nullopt;
    if (shifted(src, dx_, dy_) != dst || !contains(clip_, src)) return std::nullopt;
    SourceKey key;
    for (const TileCoord at : src.tiles()) {
      const SharedTile* tile = source_.tile(at);
      if (tile == nullptr || key.count == key.serials.size()) return std::nullopt;
      key.serials[key.count++] = tile->serial();
    }
    return key;
  }

  // The one uniform class of all the key's tiles, if there is one. Each of
  // them met the clip, so each was classified.
  std::optional<std::uint32_t> common_class(const SourceKey& key) const {
    std::optional<std::uint32_t> common;
    for (std::uint32_t i = 0; i < key.count; ++i) {
      const auto entry = classes_.find(key.serials[i]);
      if (entry == classes_.end() || !entry->second) return std::nullopt;
      if (common && *common != *entry->second) return std::nullopt;
      common = entry->second;
    }
    return common;
  }

  // Builds the cell row by row under one write lease per row: rows and
  // columns whose source lies outside the clip take the default pixel, the
  // rest is copied from the source tiles segment by segment (a segment lies
  // in one source cell, copied under one read lease).
  SharedTile build(const Rect& dst) const {
    Tile tile = Tile::filled(source_.format(), zero_pixel_);
    const std::size_t px = pixel_bytes_;
    const std::size_t row_bytes = static_cast<std::size_t>(kTileSide) * px;
    const std::uint8_t* fill = fill_row_.empty() ? nullptr : fill_row_.data();

    // The cell's columns whose source column lies inside the clip, [lo, hi)
    // in cell pixels. Exact in 64 bits, so the source columns are inside the
    // clip and therefore 32-bit.
    auto in_cell = [&](std::int64_t x) {
      return std::clamp<std::int64_t>(x - dst.x0, 0, kTileSide);
    };
    const std::int64_t lo = in_cell(std::int64_t{clip_.x0} + dx_);
    const std::int64_t hi = in_cell(std::int64_t{clip_.x1} + dx_);
    const std::int64_t src_x_lo = std::int64_t{dst.x0} + lo - dx_;

    // A row's segments lie in at most two source columns of cells; each
    // keeps its last lookup, so the map is searched about four times a cell.
    const std::int64_t first_src_tx = src_x_lo >> TILE_SHIFT;
    struct Looked {
      TileCoord at;
      const SharedTile* tile = nullptr;
      bool valid = false;
    };
    std::array<Looked, 2> looked{};
    auto source_tile = [&](TileCoord at) {
      Looked& slot = looked[at.tx == first_src_tx ? 0 : 1];
      if (!slot.valid || slot.at != at) slot = {at, source_.tile(at), true};
      return slot.tile;
    };

    for (std::int64_t r = 0; r < kTileSide; ++r) {
      const std::int64_t src_y = std::int64_t{dst.y0} + r - dy_;
      const bool carried = lo < hi && src_y >= clip_.y0 && src_y < clip_.y1;
      if (!carried && fill == nullptr) continue;  // stays zero: the default pixel

      auto lease = tile.bytes_mut();
      std::uint8_t* row = as_u8(lease.bytes()).data() + static_cast<std::size_t>(r) * row_bytes;
      if (!carried) {
        std::memcpy(row, fill, row_bytes);
        continue;
      }
      if (fill != nullptr) {
        std::memcpy(row, fill, static_cast<std::size_t>(lo) * px);
        std::memcpy(row + hi * px, fill + hi * px, static_cast<std::size_t>(kTileSide - hi) * px);
      }
      const auto src_ty = static_cast<std::int32_t>(src_y >> TILE_SHIFT);
      const auto src_row = static_cast<std::size_t>(src_y & (kTileSide - 1));
      for (std::int64_t x = lo; x < hi;) {
        const std::int64_t src_x = src_x_lo + (x - lo);
        const auto src_col = static_cast<std::size_t>(src_x & (kTileSide - 1));
        const std::int64_t n = std::min(hi - x, kTileSide - static_cast<std::int64_t>(src_col));
        const std::size_t out_at = static_cast<std::size_t>(x) * px;
        const std::size_t len = static_cast<std::size_t>(n) * px;
        const TileCoord at{static_cast<std::int32_t>(src_x >> TILE_SHIFT), src_ty};
        if (const SharedTile* src = source_tile(at)) {
          const auto read = (*src)->bytes();
          std::memcpy(row + out_at,
                      as_u8(read.bytes()).data() + (src_row * kTileSide + src_col) * px, len);
        } else if (fill != nullptr) {
          std::memcpy(row + out_at, fill + out_at, len);
        }
        x += n;
      }
    }

    if (equals_default(tile, row_bytes)) return {};
    return SharedTile(std::move(tile));
  }

  bool equals_default(const Tile& tile, std::size_t row_bytes) const {
    const auto lease = tile.bytes();
    const std::uint8_t* bytes = as_u8(lease.bytes()).data();
    for (std::int64_t r = 0; r < kTileSide; ++r) {
      if (std::memcmp(bytes + r * row_bytes, compare_row_.data(), row_bytes) != 0) return false;
    }
    return true;
  }

  const Surface& source_;
  const std::int32_t dx_;
  const std::int32_t dy_;
  const Rect clip_;
  const std::size_t pixel_bytes_;
  const std::vector<std::uint8_t> zero_pixel_;
  // The default pixel 256 times; the fill row only when it has a non-zero byte.
  const std::vector<std::uint8_t> compare_row_;
  std::vector<std::uint8_t> fill_row_;

  // Source tile serial -> uniform class, none for a non-uniform tile.
  std::unordered_map<std::uint64_t, std::optional<std::uint32_t>> classes_;
  std::unordered_map<std::string, std::uint32_t> class_of_pixel_;
  // One per class: the first tile met with that pixel, and whether the
  // pixel is the default pixel.
  std::vector<SharedTile> representatives_;
  std::vector<bool> representative_is_default_;

  // Built results by source combination (an empty handle: no tile). The
  // lock is held for one lookup or one store, never while building.
  std::mutex cache_mutex_;
  std::unordered_map<SourceKey, SharedTile, SourceKeyHash> cache_;
};

}  // namespace

Surface Surface::translated(std::int32_t dx, std::int32_t dy, const Rect& clip) const {
  Surface result(format_, default_bytes_);

  const bool whole_tiles = (dx & (kTileSide - 1)) == 0 && (dy & (kTileSide - 1)) == 0;
  if (whole_tiles) {
    // Moving by whole cells keeps the map's order (saturation only merges
    // neighbours at the limits), so each insertion goes at the end; on a
    // merge the later tile in map order wins.
    const std::int64_t dtx = dx >> TILE_SHIFT;
    const std::int64_t dty = dy >> TILE_SHIFT;
    for (const auto& [pos, tile] : tiles_) {
      if (pos.rect().intersect(clip).is_empty()) continue;
      const TileCoord to{saturate_i32(pos.tx + dtx), saturate_i32(pos.ty + dty)};
      result.tiles_.insert_or_assign(result.tiles_.end(), to, tile);
    }
    return result;
  }

  // Destination cells and classification, on the calling thread.
  Rebuild rebuild(*this, dx, dy, clip);
  std::vector<TileCoord> cells;
  for (const auto& [pos, tile] : tiles_) {
    const Rect part = pos.rect().intersect(clip);
    if (part.is_empty()) continue;
    for (const TileCoord cell : shifted(part, dx, dy).tiles()) cells.push_back(cell);
    rebuild.classify(tile);
  }
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());

  std::vector<SharedTile> built(cells.size());
  marblewick_base::parallel_for_each(static_cast<std::int64_t>(cells.size()), [&](std::int64_t i) {
    built[static_cast<std::size_t>(i)] = rebuild.cell(cells[static_cast<std::size_t>(i)]);
  });

  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (built[i]) result.tiles_.emplace_hint(result.tiles_.end(), cells[i], std::move(built[i]));
  }
  return result;
}

}  // namespace marblewick_raster
