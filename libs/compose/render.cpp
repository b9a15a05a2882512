#include "libs/compose/render.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "libs/base/parallel.hpp"
#include "libs/compose/ctx.hpp"
#include "libs/compose/effect_maps.hpp"
#include "libs/compose/multichannel.hpp"
#include "libs/compose/native.hpp"
#include "libs/compose/native_lab.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/render_scope.hpp"
#include "libs/compose/stack.hpp"
#include "libs/doc/document.hpp"

namespace marblewick_compose {
namespace {

namespace doc = marblewick_doc;
using marblewick_geom::Rect;

constexpr std::uint64_t MAX_RENDER_PIXELS = 1073741824;

Buffer render_tile(const doc::Document& d, const Rect& r, const Ctx& ctx) {
  const RenderScope scope(d);
  Buffer tile = d.mode == marblewick_color::ColorMode::Multichannel ? multichannel::inks(d, r)
                                                                     : Buffer::transparent(r);
  composite_stack_at(d.layers, tile, ctx, true, false);
  return tile;
}

// Copies the tile's rows into `out` at the tile's place.
void place(Buffer& out, const Buffer& tile) {
  const std::int64_t out_w = out.width();
  const std::int64_t w = tile.width();
  for (std::int64_t row = 0; row < tile.height(); ++row) {
    const std::int64_t at =
        (tile.rect.y0 - out.rect.y0 + row) * out_w + (tile.rect.x0 - out.rect.x0);
    std::copy_n(tile.pixels.begin() + row * w, w, out.pixels.begin() + at);
  }
}

// Drops the maps cut down to an earlier rectangle when the rectangle changes.
void remember_rect(const Rect& rect, const Ctx& ctx) {
  std::lock_guard rect_lock(ctx.fx_maps_rect_mutex);
  if (ctx.fx_maps_rect == rect) return;
  ctx.fx_maps_rect = rect;
  std::lock_guard maps_lock(ctx.fx_maps_mutex);
  std::erase_if(ctx.fx_maps, [](const auto& entry) { return entry.second.local; });
}

}  // namespace

Buffer render_tiled(const doc::Document& d, const Rect& rect, std::int32_t band_height) {
  pattern::PreparedPatterns patterns(d.patterns, pattern::display_mode(d.mode));
  const Ctx ctx = Ctx::for_doc(d, patterns);
  return render_tiled_with(d, rect, band_height, ctx);
}

void prepare_effects(const doc::Document& d, std::span<const doc::Layer> layers, const Rect& rect,
                     const Ctx& ctx) {
  std::vector<doc::Layer> listed;
  effect_layers(layers, rect, 0, listed);
  auto prepare = [&](std::int64_t i) {
    const RenderScope scope(d);
    (void)effect_maps::effect_maps(listed[static_cast<std::size_t>(i)], rect, ctx);
  };
  if (listed.size() == 1) {
    prepare(0);
  } else if (listed.size() > 1) {
    marblewick_base::parallel_for_each(static_cast<std::int64_t>(listed.size()), prepare);
  }
}

Buffer render_tiled_with(const doc::Document& d, const Rect& rect, std::int32_t band_height,
                         const Ctx& ctx) {
  const std::int32_t b = std::max(band_height, 1);
  if (rect.is_empty()) return Buffer{rect, {}};
  if (rect.area() > MAX_RENDER_PIXELS) return Buffer::empty();
  if (auto native = native::render_cmyk(d, rect, b)) return std::move(*native);
  if (auto native = native_lab::render_lab(d, rect, b)) return std::move(*native);
  remember_rect(rect, ctx);
  if (rect.width() <= b && rect.height() <= b) return render_tile(d, rect, ctx);

  prepare_effects(d, d.layers, rect, ctx);
  Buffer out = Buffer::transparent(rect);
  const std::int64_t bands = (rect.height() + b - 1) / b;
  const std::int64_t columns = (rect.width() + b - 1) / b;
  auto tile_rect = [&](std::int64_t band, std::int64_t column) {
    const std::int64_t y0 = rect.y0 + band * b;
    const std::int64_t x0 = rect.x0 + column * b;
    return Rect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                static_cast<std::int32_t>(std::min<std::int64_t>(x0 + b, rect.x1)),
                static_cast<std::int32_t>(std::min<std::int64_t>(y0 + b, rect.y1))};
  };
  const std::int64_t threads = marblewick_base::pool_threads();
  if (bands >= 2 * threads) {
    // Many bands: one task per band, its tiles in order.
    marblewick_base::parallel_for_each(bands, [&](std::int64_t band) {
      for (std::int64_t column = 0; column < columns; ++column) {
        place(out, render_tile(d, tile_rect(band, column), ctx));
      }
    });
  } else {
    // Few bands: every tile a task; finished tiles of a band copy in turn.
    std::vector<std::mutex> band_locks(static_cast<std::size_t>(bands));
    marblewick_base::parallel_tiles(columns, bands, [&](std::int64_t column, std::int64_t band) {
      const Buffer tile = render_tile(d, tile_rect(band, column), ctx);
      std::lock_guard lock(band_locks[static_cast<std::size_t>(band)]);
      place(out, tile);
    });
  }
  return out;
}

}  // namespace marblewick_compose
