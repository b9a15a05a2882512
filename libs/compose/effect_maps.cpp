#include "libs/compose/effect_maps.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <variant>

#include "libs/base/num_cast.hpp"
#include "libs/base/once_cell.hpp"
#include "libs/base/siphash.hpp"
#include "libs/compose/advanced.hpp"
#include "libs/compose/ctx.hpp"
#include "libs/compose/effects/fx_maps.hpp"
#include "libs/compose/effects/reach.hpp"
#include "libs/compose/layer_bounds.hpp"
#include "libs/compose/layer_identity.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/single_layer.hpp"
#include "libs/doc/document.hpp"
#include "libs/raster/shared_tile.hpp"
#include "libs/vector/coverage.hpp"

namespace marblewick_compose {
namespace {

namespace doc = marblewick_doc;
using marblewick_geom::Rect;

constexpr auto sat = marblewick_base::saturating_narrow<std::int32_t, std::int64_t>;

constexpr Rect EMPTY{};
constexpr std::uint64_t MAX_MAP_FLOATS = 1073741824;

// One entry of the process-wide cache: the maps, and weak handles on every
// tile whose identity entered the layer's key, so those identities cannot
// be reused while the entry lives.
struct FxEntry {
  std::vector<marblewick_raster::WeakTile> tiles;
  std::shared_ptr<const effects::FxMaps> maps;
  std::uint64_t bytes = 0;
};

struct FxSlot {
  marblewick_base::OnceCell<FxEntry> cell;
  bool counted = false;  // its bytes are in FxCache::bytes (under the lock)
};

struct FxCache {
  std::mutex mutex;
  std::deque<std::uint64_t> order;  // keys in insertion order
  std::unordered_map<std::uint64_t, std::shared_ptr<FxSlot>> map;
  std::uint64_t bytes = 0;
};

FxCache& fx_cache() {
  static FxCache cache;
  return cache;
}

std::uint64_t entry_bytes(const effects::FxMaps& maps, std::size_t tiles) {
  const std::uint64_t map = maps.map_bytes();
  return marblewick_base::saturating_add(map,
                                         marblewick_base::saturating_mul(std::uint64_t{24}, tiles));
}

bool fills_transparency(const doc::Layer& layer) {
  return !layer.advanced.transparency_shapes &&
         (layer.advanced.knockout != doc::advanced::Knockout::None || effects::has_effects(layer));
}

// The region of the maps of `layer` for a composite of `requested`, and
// whether it was cut down to the last rendered rectangle.
std::pair<Rect, bool> maps_region(const doc::Layer& layer, const Rect& requested, const Ctx& ctx) {
  const std::int64_t m = effects::margin(layer);
  const Rect s = effect_source_bounds(layer, ctx.canvas);
  const Rect& c = ctx.canvas;
  Rect r{sat(std::int64_t{std::max(s.x0, c.x0)} - m), sat(std::int64_t{std::max(s.y0, c.y0)} - m),
         sat(std::int64_t{std::min(s.x1, c.x1)} + m), sat(std::int64_t{std::min(s.y1, c.y1)} + m)};
  if (r.is_empty()) r = EMPTY;
  bool partial = false;
  std::optional<Rect> last;
  {
    std::lock_guard lock(ctx.fx_maps_rect_mutex);
    last = ctx.fx_maps_rect;
  }
  if (last && (requested.is_empty() || requested.intersect(*last) == requested)) {
    const bool cut = fills_transparency(layer) || ctx.fx_over_budget;
    if (cut && effects::maps_are_local(layer.effects.items)) {
      const std::int64_t m2 = std::min<std::int64_t>(2 * m, std::numeric_limits<std::int32_t>::max());
      Rect cut_r{std::max(r.x0, sat(last->x0 - m2)), std::max(r.y0, sat(last->y0 - m2)),
                 std::min(r.x1, sat(last->x1 + m2)), std::min(r.y1, sat(last->y1 + m2))};
      if (cut_r.is_empty()) cut_r = EMPTY;
      partial = cut_r != r;
      r = cut_r;
    }
  }
  if (!r.is_empty()) {
    const std::uint64_t n = effects::map_count(layer);
    const std::uint64_t area = r.area();
    const std::uint64_t planes = n + 1;
    if (area > MAX_MAP_FLOATS / planes || planes * area > MAX_MAP_FLOATS) r = EMPTY;
  }
  return {r, partial};
}

// Where the layer's effect paints are anchored: the style's reference point,
// else the top-left of the layer's frame.
std::pair<double, double> layout_origin(const doc::Layer& layer, const Ctx& ctx) {
  if (layer.effects.reference) return {layer.effects.reference->first, layer.effects.reference->second};
  const Rect frame = effects_frame(layer, ctx.canvas);
  return {frame.x0, frame.y0};
}

effects::FxMaps build(const doc::Layer& layer, const Rect& region, const Ctx& ctx) {
  std::vector<float> shape;
  if (!region.is_empty()) shape = effect_shape(layer, region, ctx);
  const auto [ox, oy] = layout_origin(layer, ctx);
  const effects::PaintContext paint{
      .patterns = ctx.doc != nullptr ? std::span<const doc::pattern::Pattern>(ctx.doc->patterns)
                                     : std::span<const doc::pattern::Pattern>(),
      .mode = ctx.patterns->mode(),
      .frame = region,
      .origin_x = ox,
      .origin_y = oy};
  return effects::build_maps_prepared(layer, std::move(shape), region, ctx.global_light, paint,
                                      *ctx.patterns);
}

std::uint64_t maps_key(std::uint64_t layer_key, const Rect& r, const doc::effects::GlobalLight& light) {
  marblewick_base::SipHasher13 h;
  auto put = [&](auto v) {
    std::array<std::byte, sizeof v> bytes;
    for (std::size_t i = 0; i < sizeof v; ++i)
      bytes[i] = static_cast<std::byte>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xff);
    h.write(bytes);
  };
  put(layer_key);
  put(static_cast<std::uint32_t>(r.x0));
  put(static_cast<std::uint32_t>(r.y0));
  put(static_cast<std::uint32_t>(r.x1));
  put(static_cast<std::uint32_t>(r.y1));
  put(std::bit_cast<std::uint32_t>(light.angle));
  put(std::bit_cast<std::uint32_t>(light.altitude));
  return h.finish();
}

// Evicts oldest first while the cache is over budget, keeping `keep` and at
// least one key. Called under the cache's lock.
void evict(FxCache& cache, std::uint64_t keep) {
  const std::uint64_t budget = FX_CACHE_BUDGET.load();
  while (cache.bytes > budget && cache.order.size() > 1) {
    const std::uint64_t oldest = cache.order.front();
    cache.order.pop_front();
    if (oldest == keep) {
      cache.order.push_back(oldest);
      continue;
    }
    const auto found = cache.map.find(oldest);
    if (found == cache.map.end()) continue;
    if (found->second->counted) {
      const FxEntry* entry = found->second->cell.get();
      cache.bytes -= std::min(cache.bytes, entry->bytes);
    }
    cache.map.erase(found);
  }
}

}  // namespace

namespace effect_maps {

bool NO_CACHE() {
  static const bool no_cache = std::getenv("MARBLEWICK_FX_NOCACHE") != nullptr;
  return no_cache;
}

std::shared_ptr<const effects::FxMaps> effect_maps(const doc::Layer& layer, const Rect& rect,
                                                   const Ctx& ctx) {
  const auto [region, partial] = maps_region(layer, rect, ctx);
  if (NO_CACHE()) return std::make_shared<const effects::FxMaps>(build(layer, region, ctx));

  const std::uint64_t key = maps_key(LayerKeys::identity(ctx, layer), region, ctx.global_light);
  {
    std::lock_guard lock(ctx.fx_maps_mutex);
    if (const auto found = ctx.fx_maps.find(key); found != ctx.fx_maps.end()) return found->second.maps;
  }

  FxCache& cache = fx_cache();
  std::shared_ptr<FxSlot> slot;
  {
    std::lock_guard lock(cache.mutex);
    auto& entry = cache.map[key];
    if (!entry) {
      entry = std::make_shared<FxSlot>();
      cache.order.push_back(key);
    }
    slot = entry;
  }
  std::shared_ptr<const effects::FxMaps> maps;
  if (const FxEntry* ready = slot->cell.get()) {
    maps = ready->maps;
  } else {
    bool built_here = false;
    const FxEntry& entry = slot->cell.get_or_build([&] {
      built_here = true;
      FxEntry e;
      e.maps = std::make_shared<const effects::FxMaps>(build(layer, region, ctx));
      marblewick_base::SipHasher13 discarded;
      layer_identity::layer_identity(layer, discarded, [&](const marblewick_raster::SharedTile& tile) {
        e.tiles.push_back(tile.downgrade());
      });
      e.bytes = entry_bytes(*e.maps, e.tiles.size());
      return e;
    });
    maps = entry.maps;
    if (built_here) {
      // Counted only while the cache still holds this slot: a purge or an
      // eviction meanwhile took it out, and must not be charged again.
      std::lock_guard lock(cache.mutex);
      const auto found = cache.map.find(key);
      if (found != cache.map.end() && found->second == slot && !slot->counted) {
        slot->counted = true;
        cache.bytes = marblewick_base::saturating_add(cache.bytes, entry.bytes);
      }
    }
  }
  {
    std::lock_guard lock(cache.mutex);
    evict(cache, key);
  }
  std::lock_guard lock(ctx.fx_maps_mutex);
  const auto [it, inserted] = ctx.fx_maps.try_emplace(key, FxMapsEntry{maps, partial});
  return it->second.maps;
}

}  // namespace effect_maps

std::vector<float> effect_shape(const doc::Layer& layer, const Rect& region, const Ctx& ctx) {
  const std::size_t n = region.area();
  if (!layer.advanced.transparency_shapes) {
    if (auto m = mask_vals(layer, region, ctx)) return std::move(*m);
    return std::vector<float>(n, 1.0f);
  }
  if (const doc::vector::Path* path = effect_outline(layer); path != nullptr && !region.is_empty()) {
    const auto& shape = std::get<doc::vector::ShapeLayer>(layer.content);
    std::vector<float> a(n, 0.0f);
    if (shape.cache) {
      const Buffer cached = surface_to_buffer(*shape.cache, region);
      for (std::size_t i = 0; i < n; ++i) a[i] = cached.pixels[i][3];
    }
    const std::vector<float> v = marblewick_vector::path_coverage(*path, region);
    const std::optional<std::vector<float>> m = mask_vals(layer, region, ctx);
    const auto w = static_cast<std::size_t>(region.width());
    const auto h = static_cast<std::size_t>(region.height());
    std::vector<float> out(n);
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        const std::size_t i = y * w + x;
        float value;
        if (v[i] >= 0.999f) {
          value = 1.0f;
        } else {
          // The rendered alpha decides along edges it covers; the vector
          // coverage fills in where pixels are missing.
          float largest = 0.0f;
          for (std::size_t yy = y > 0 ? y - 1 : 0; yy <= std::min(y + 1, h - 1); ++yy) {
            for (std::size_t xx = x > 0 ? x - 1 : 0; xx <= std::min(x + 1, w - 1); ++xx) {
              const float av = a[yy * w + xx];
              if (av > largest) largest = av;
            }
          }
          const float near = std::min(1.0f, largest);
          value = std::clamp(v[i] * (1.0f - near) + a[i], 0.0f, 1.0f);
        }
        out[i] = m ? value * (*m)[i] : value;
      }
    }
    return out;
  }
  std::vector<float> out(n, 0.0f);
  if (const std::optional<Buffer> content = render_content(layer, region, ctx)) {
    for (std::size_t i = 0; i < n; ++i) out[i] = content->pixels[i][3];
  }
  return out;
}

std::vector<float> layer_shape(const doc::Document& d, const doc::Layer& layer, const Rect& rect) {
  pattern::PreparedPatterns patterns(d.patterns, pattern::display_mode(d.mode));
  const Ctx ctx = Ctx::for_doc(d, patterns);
  return effect_shape(layer, rect, ctx);
}

void effect_layers(std::span<const doc::Layer> layers, const Rect& rect, std::size_t depth,
                   std::vector<doc::Layer>& out) {
  bool base_visible = true;
  for (const doc::Layer& layer : layers) {
    if (!layer.clipped) base_visible = layer.visible;
    if (!layer.visible || !base_visible) continue;
    if (effects::has_effects(layer) && !empty_in(layer, rect)) {
      out.push_back(advanced::effects_source(layer).layer());
    }
    if (depth < 64) {
      if (const auto* g = std::get_if<doc::Group>(&layer.content)) {
        effect_layers(g->children, rect, depth + 1, out);
      }
    }
  }
}

std::uint64_t effect_cache_bytes() {
  FxCache& cache = fx_cache();
  std::lock_guard lock(cache.mutex);
  return cache.bytes;
}

std::uint64_t purge_effect_cache() {
  FxCache& cache = fx_cache();
  std::lock_guard lock(cache.mutex);
  const std::uint64_t held = cache.bytes;
  cache.map.clear();
  cache.order.clear();
  cache.bytes = 0;
  return held;
}

}  // namespace marblewick_compose
