// The shape split: the key, the lookup, rendering the two parts, fitting
// the stroke part to the shape's cached pixels and the cache's filing rules.

#include "libs/compose/shape_split.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "libs/base/num_cast.hpp"
#include "libs/base/num_text.hpp"
#include "libs/base/siphash.hpp"
#include "libs/compose/bounds.hpp"
#include "libs/compose/debug_text.hpp"
#include "libs/compose/key_hash.hpp"
#include "libs/vector/compiled_shape.hpp"
#include "libs/vector/coverage.hpp"

namespace marblewick_compose::shape_split {
namespace {

using marblewick_base::saturating_add;
using marblewick_doc::vector::ShapeLayer;
using marblewick_geom::Rect;
using marblewick_geom::TileCoord;
using marblewick_raster::Surface;
namespace kh = key_hash;

std::uint64_t tile_bytes(const Surface& s) {
  std::uint64_t total = 0;
  for (const auto& [pos, tile] : s.tiles()) total = saturating_add(total, tile->byte_len());
  return total;
}

std::uint64_t held_bytes(const Cache& c) {
  std::uint64_t total = 0;
  for (const auto& [k, entry] : c.entries) total = saturating_add(total, entry.bytes);
  return total;
}

bool all_zero(const Surface& s) {
  const std::vector<float> pixel = s.default_pixel();
  return std::all_of(pixel.begin(), pixel.end(), [](float v) { return v == 0.0f; });
}

// The shape rendered over the canvas as RGB with alpha at `depth`.
Surface render_part(const ShapeLayer& part, const Rect& canvas,
                    marblewick_color::SampleType depth) {
  const marblewick_vector::CompiledShape compiled =
      marblewick_vector::CompiledShape::new_(part, canvas, marblewick_vector::FILL_TOLERANCE);
  return compiled.render({marblewick_color::ColorMode::Rgb, depth, true}, canvas);
}

// Fits the stroke part to the cached pixels over the cells that can differ:
// where any of the three surfaces stores a tile when every default pixel is
// zero, otherwise every cell of the fitted area.
void fit_to_cache(const Surface& fill, Surface& stroke, const Surface& cache, const Rect& canvas,
                  bool float_samples) {
  const Rect area =
      bounds::content_bounds(cache).union_(bounds::content_bounds(stroke)).intersect(canvas);
  if (area.is_empty()) return;
  if (all_zero(fill) && all_zero(stroke) && all_zero(cache)) {
    std::set<TileCoord> cells;  // by column, then row
    for (const Surface* s : std::array<const Surface*, 3>{&fill, &stroke, &cache}) {
      for (const auto& [pos, tile] : s->tiles()) cells.insert(pos);
    }
    for (const TileCoord cell : cells) {
      const Rect work = cell.rect().intersect(area);
      if (!work.is_empty()) fit_stroke_rect(fill, stroke, cache, work, float_samples);
    }
    return;
  }
  for (const TileCoord cell : area.tiles()) {
    fit_stroke_rect(fill, stroke, cache, cell.rect().intersect(area), float_samples);
  }
}

}  // namespace

Cache& cache() {
  static Cache instance;
  return instance;
}

std::uint64_t key(const ShapeLayer& shape, const Rect& canvas, marblewick_color::SampleType depth) {
  marblewick_base::SipHasher13 h;
  kh::put_i32(h, canvas.x0);
  kh::put_i32(h, canvas.y0);
  kh::put_i32(h, canvas.x1);
  kh::put_i32(h, canvas.y1);
  kh::put_u64(h, static_cast<std::uint64_t>(depth));
  kh::put_text(h, debug_text(shape.path) + debug_text(shape.fill) + debug_text(shape.stroke) +
                      debug_text(shape.live));
  kh::put_f32(h, shape.density);
  kh::put_f32(h, shape.feather);
  if (shape.cache) {
    std::string text = debug_text(shape.cache->format());
    text += '[';
    for (const float sample : shape.cache->default_pixel()) {
      if (text.back() != '[') text += ',';
      text += marblewick_base::num_text::debug(sample);
    }
    text += ']';
    kh::put_text(h, text);
    for (const auto& [pos, tile] : shape.cache->tiles()) {
      kh::put_i32(h, pos.tx);
      kh::put_i32(h, pos.ty);
      kh::put_u64(h, tile.serial());
    }
  }
  return h.finish();
}

std::optional<Parts> split(const ShapeLayer& shape, const Rect& canvas,
                           marblewick_color::SampleType depth) {
  if (!shape.stroke) return std::nullopt;
  const std::uint64_t k = key(shape, canvas, depth);
  {
    Cache& c = cache();
    const std::lock_guard lock(c.mutex);
    c.clock += 1;
    if (const auto hit = c.entries.find(k); hit != c.entries.end()) {
      hit->second.last_used = c.clock;
      return hit->second.parts;
    }
  }

  ShapeLayer fill_only = shape;
  fill_only.cache.reset();
  fill_only.stroke.reset();
  ShapeLayer stroke_only = shape;
  stroke_only.cache.reset();
  stroke_only.fill.reset();
  Parts parts{render_part(fill_only, canvas, depth), render_part(stroke_only, canvas, depth)};
  if (shape.cache) {
    fit_to_cache(parts.first, parts.second, *shape.cache, canvas,
                 depth == marblewick_color::SampleType::F32);
  }

  const std::uint64_t bytes = saturating_add(tile_bytes(parts.first), tile_bytes(parts.second));
  file_entry(k, Entry{parts, 0, shape.cache, bytes});
  return parts;
}

void fit_stroke_rect(const Surface& fill, Surface& stroke, const Surface& cache, const Rect& rect,
                     bool float_samples) {
  if (rect.is_empty()) return;
  const auto n = static_cast<std::size_t>(rect.area());
  std::vector<std::array<float, 4>> f(n);
  std::vector<std::array<float, 4>> s(n);
  std::vector<std::array<float, 4>> c(n);
  fill.read_rgba_into(rect, f);
  stroke.read_rgba_into(rect, s);
  cache.read_rgba_into(rect, c);

  const auto limit = [&](float v) { return float_samples ? v : std::clamp(v, 0.0f, 1.0f); };
  std::vector<float> out(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    const float fa = f[i][3];
    const float sa = s[i][3];
    const float ca = c[i][3];
    std::array<float, 4> px = s[i];
    // An opaque fill hides the stroke's contribution: keep the stroke pixel.
    if (!(fa >= 0.999f)) {
      // The stroke alpha that gives alpha ca over the fill.
      const float o = std::clamp((ca - fa) / (1.0f - fa), 0.0f, 1.0f);
      if (!(sa > 0.0f)) {
        px = {c[i][0], c[i][1], c[i][2], o};
      } else if (o > 0.001f) {
        for (std::size_t ch = 0; ch < 3; ++ch) {
          px[ch] = limit((c[i][ch] * ca - f[i][ch] * fa * (1.0f - o)) / o);
        }
        px[3] = o;
      } else {
        px[3] = o;
      }
    }
    std::copy(px.begin(), px.end(), out.begin() + static_cast<std::ptrdiff_t>(i * 4));
  }
  stroke.write_region(rect, out);
}

void file_entry(std::uint64_t key, Entry entry) {
  // Mend: an entry too large to keep leaves the cache as it was, instead of
  // emptying it first.
  if (entry.bytes > MAX_BYTES) return;
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  while (!c.entries.empty() && (c.entries.size() >= MAX_ENTRIES ||
                                saturating_add(held_bytes(c), entry.bytes) > MAX_BYTES)) {
    const auto oldest = std::min_element(
        c.entries.begin(), c.entries.end(),
        [](const auto& a, const auto& b) { return a.second.last_used < b.second.last_used; });
    c.entries.erase(oldest);
  }
  entry.last_used = c.clock;
  c.entries.insert_or_assign(key, std::move(entry));
}

std::uint64_t purge_cache() {
  Cache& c = cache();
  const std::lock_guard lock(c.mutex);
  const std::uint64_t released = held_bytes(c);
  c.entries.clear();
  return released;
}

}  // namespace marblewick_compose::shape_split
