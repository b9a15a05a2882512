// Combined layer masks: the key, the lookup with its shared build cells,
// the build itself and the cache's filing rules.

#include "libs/compose/masks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "libs/base/num_cast.hpp"
#include "libs/base/num_text.hpp"
#include "libs/base/siphash.hpp"
#include "libs/color/color.hpp"
#include "libs/compose/bounds.hpp"
#include "libs/compose/debug_text.hpp"
#include "libs/compose/key_hash.hpp"
#include "libs/vector/compiled_shape.hpp"
#include "libs/vector/feather.hpp"
#include "libs/vector/vector_mask.hpp"

namespace marblewick_compose::masks {
namespace {

using marblewick_base::saturating_add;
using marblewick_doc::Layer;
using marblewick_geom::Rect;
using marblewick_raster::Surface;
namespace kh = key_hash;

constexpr marblewick_color::PixelFormat kMaskFormat{marblewick_color::ColorMode::Grayscale,
                                                    marblewick_color::SampleType::U16, false};
constexpr std::uint64_t kMaxTick = std::numeric_limits<std::uint64_t>::max();

std::uint64_t next_tick(std::uint64_t tick) { return tick == kMaxTick ? tick : tick + 1; }

// A feather radius as the build uses it: 0..1000, anything not finite 0.
float feather_radius(float feather) {
  if (!std::isfinite(feather)) return 0.0f;
  return std::clamp(feather, 0.0f, marblewick_vector::feather::MAX_RADIUS);
}

bool feathered(float feather) { return std::isfinite(feather) && feather > 0.0f; }

// The pixel mask's value where it stores no tile: its default sample with
// the density applied as the mask's own reads apply it (NaN and 1 or more
// leave the value as stored, a negative density counts as 0).
float pixel_outside(const marblewick_doc::LayerMask& mask) {
  const Surface& s = mask.surface;
  const float d = marblewick_color::read_sample(s.default_bytes(), s.format().sample, 0);
  if (!(mask.density < 1.0f)) return d;
  const float density = mask.density < 0.0f ? 0.0f : mask.density;
  return 1.0f - (1.0f - d) * density;
}

// Grows a non-empty area by the reach of a Gaussian of `radius` (three
// standard deviations) and two pixels more.
Rect grow_by_feather(const Rect& r, float radius) {
  if (r.is_empty()) return r;
  const auto reach = static_cast<std::int32_t>(std::ceil(3.0f * radius)) + 2;  // radius <= 1000
  return r.grow(reach);
}

std::uint64_t held_bytes(const Surface& s) {
  std::uint64_t total = s.default_bytes().size();
  for (const auto& [pos, tile] : s.tiles()) total = saturating_add(total, tile->byte_len());
  return total;
}

void drop(Cache& c, std::unordered_map<std::uint64_t, CacheEntry>::iterator at) {
  c.bytes = c.bytes > at->second.bytes ? c.bytes - at->second.bytes : 0;
  c.entries.erase(at);
}

// The combined mask of the layer over `r`, or none when its work area is
// too large to compute. Takes no lock.
Built build(const Layer& layer, const Rect& r) {
  const marblewick_doc::vector::VectorMask* vm =
      layer.vector_mask && layer.vector_mask->enabled ? &*layer.vector_mask : nullptr;
  const marblewick_doc::LayerMask* pm = layer.mask && layer.mask->enabled ? &*layer.mask : nullptr;

  // Vector part: compiled at 0.01 px (a path without knots compiles to a
  // constant); its value far outside the path is read one million pixels
  // up and left of the request.
  std::optional<marblewick_vector::CompiledVectorMask> compiled;
  float vector_feather = 0.0f;
  float vector_outside = 1.0f;
  Rect area{};
  if (vm != nullptr) {
    compiled = marblewick_vector::CompiledVectorMask::new_(*vm);
    vector_feather = feather_radius(vm->feather);
    const std::int32_t fx = marblewick_geom::detail::saturate_i32(std::int64_t{r.x0} - 1000000);
    const std::int32_t fy = marblewick_geom::detail::saturate_i32(std::int64_t{r.y0} - 1000000);
    vector_outside = compiled->render_sequential({fx, fy, fx + 1, fy + 1}).at(0);
    area = marblewick_vector::feather_region(vm->path.control_bounds(), vector_feather, r);
  }

  // Pixel part: its stored tiles are where it differs from its outside.
  float pixel_feather = 0.0f;
  float pixel_value = 1.0f;
  if (pm != nullptr) {
    pixel_feather = feather_radius(pm->feather);
    pixel_value = pixel_outside(*pm);
    if (vector_outside > 0.0f) {
      const Rect painted = grow_by_feather(bounds::content_bounds(pm->surface), pixel_feather);
      area = area.union_(painted.intersect(r));
    }
  }
  const float outside = vector_outside * pixel_value;

  const std::array<float, 1> fill{outside};
  Surface result = Surface::with_default(kMaskFormat, fill);
  if (area.is_empty()) return result;
  // Mend: an area too large to compute has no combined mask, so callers take
  // their unfeathered path instead of reading the outside value everywhere
  // (which would drop the mask, or hide the whole layer).
  if (area.area() > MAX_WORK_BYTES / 12) return std::nullopt;

  const auto w = static_cast<std::size_t>(area.width());
  const auto h = static_cast<std::size_t>(area.height());
  std::vector<float> values =
      compiled ? compiled->render_sequential(area) : std::vector<float>(w * h, 1.0f);
  marblewick_vector::feather::gaussian(values, w, h, vector_feather);
  if (pm != nullptr) {
    std::vector<float> pixel;
    pm->values_into(area, pixel);
    marblewick_vector::feather::gaussian(pixel, w, h, pixel_feather);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] *= pixel[i];
  }
  result.write_region(area, values);
  return result;
}

}  // namespace

Cache& cache() {
  static Cache instance;
  return instance;
}

bool needs_combined(const Layer& layer) {
  if (layer.vector_mask && layer.vector_mask->enabled) return true;
  return layer.mask && layer.mask->enabled && feathered(layer.mask->feather);
}

std::uint64_t key(const Layer& layer, const Rect& rect) {
  marblewick_base::SipHasher13 h;
  kh::put_u64(h, layer.id.value);
  kh::put_i32(h, rect.x0);
  kh::put_i32(h, rect.y0);
  kh::put_i32(h, rect.x1);
  kh::put_i32(h, rect.y1);
  kh::put_text(h, debug_text(layer.vector_mask));
  if (layer.mask) {
    const marblewick_doc::LayerMask& mask = *layer.mask;
    kh::put_bool(h, mask.enabled);
    kh::put_f32(h, mask.density);
    kh::put_f32(h, mask.feather);
    std::string pixel = "[";
    for (const float sample : mask.surface.default_pixel()) {
      if (pixel.size() > 1) pixel += ',';
      pixel += marblewick_base::num_text::debug(sample);
    }
    pixel += ']';
    kh::put_text(h, pixel);
    for (const auto& [pos, tile] : mask.surface.tiles()) {
      kh::put_i32(h, pos.tx);
      kh::put_i32(h, pos.ty);
      kh::put_u64(h, tile.serial());
    }
  }
  return h.finish();
}

std::optional<Surface> combined_mask(const Layer& layer, const Rect& rect) {
  if (!needs_combined(layer)) return std::nullopt;
  const std::uint64_t k = key(layer, rect);

  Cache& c = cache();
  std::shared_ptr<Cell> cell;
  std::uint64_t generation = 0;
  {
    const std::lock_guard lock(c.mutex);
    c.tick = next_tick(c.tick);
    if (const auto hit = c.entries.find(k); hit != c.entries.end()) {
      hit->second.last_used = c.tick;
      return hit->second.surface;
    }
    generation = c.generation;
    std::erase_if(c.pending, [](const auto& item) { return item.second.expired(); });
    if (const auto building = c.pending.find(k); building != c.pending.end()) {
      cell = building->second.lock();
    }
    if (!cell) {
      cell = std::make_shared<Cell>();
      c.pending.insert_or_assign(k, cell);
    }
  }
  // A build in progress elsewhere is waited for; a filled cell answers at once.
  return finish_mask(layer, rect, k, cell, generation);
}

Built finish_mask(const Layer& layer, const Rect& rect, std::uint64_t key,
                  const std::shared_ptr<Cell>& cell, std::uint64_t generation) {
  return cell->get_or_build([&]() -> Built {
    Built built = build(layer, rect);
    if (built) {
      std::optional<Surface> source;
      std::uint64_t bytes = held_bytes(*built);
      if (layer.mask) {
        source = layer.mask->surface;
        bytes = saturating_add(bytes, held_bytes(*source));
      }
      file_mask(key, cell.get(), generation, CacheEntry{std::move(source), 0, bytes, *built});
    }
    return built;
  });
}

bool file_mask(std::uint64_t key, const Cell* cell, std::uint64_t generation, CacheEntry entry) {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  if (entry.bytes > MAX_BYTES || c.generation != generation) return false;
  const auto building = c.pending.find(key);
  if (building == c.pending.end() || building->second.lock().get() != cell) return false;

  if (const auto old = c.entries.find(key); old != c.entries.end()) drop(c, old);
  while (!c.entries.empty() &&
         (c.entries.size() >= MAX_ENTRIES || c.bytes > MAX_BYTES - entry.bytes)) {
    const auto oldest = std::min_element(
        c.entries.begin(), c.entries.end(),
        [](const auto& a, const auto& b) { return a.second.last_used < b.second.last_used; });
    drop(c, oldest);
  }
  c.bytes = saturating_add(c.bytes, entry.bytes);
  c.tick = next_tick(c.tick);
  entry.last_used = c.tick;
  c.entries.insert_or_assign(key, std::move(entry));
  return true;
}

std::uint64_t cache_bytes() {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  return c.bytes;
}

std::uint64_t purge_cache() {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  const std::uint64_t released = c.bytes;
  c.entries.clear();
  c.bytes = 0;
  c.tick = 0;
  c.generation += 1;
  return released;
}

}  // namespace marblewick_compose::masks
