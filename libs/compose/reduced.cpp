#include "libs/compose/reduced.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "libs/base/parallel.hpp"
#include "libs/compose/ctx.hpp"
#include "libs/compose/layer_bounds.hpp"
#include "libs/compose/native.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/render.hpp"
#include "libs/compose/visible_layers.hpp"
#include "libs/doc/document.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose {
namespace {

namespace doc = marblewick_doc;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr std::int64_t STORAGE_TILE = 256;
constexpr std::int32_t RENDER_BAND = 256;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The cells of one axis: source extent `n` (W or H) onto `m` (w or h) cells.
struct Axis {
  std::uint64_t n = 0;
  std::uint64_t m = 0;
  std::uint64_t start(std::uint64_t j) const { return j * n / m; }
  std::uint64_t end(std::uint64_t j) const {
    return std::min(std::max((j + 1) * n / m, start(j) + 1), n);
  }
  // The cell of every source position.
  std::vector<std::uint32_t> map() const {
    std::vector<std::uint32_t> out(n);
    for (std::uint64_t j = 0; j < m; ++j) {
      for (std::uint64_t i = start(j); i < end(j); ++i) out[i] = static_cast<std::uint32_t>(j);
    }
    return out;
  }
};

using Sum = std::array<float, 4>;

void add_premultiplied(Sum& sum, const Pixel& p) {
  sum[0] += p[0] * p[3];
  sum[1] += p[1] * p[3];
  sum[2] += p[2] * p[3];
  sum[3] += p[3];
}

// Whether the whole call may take the flat-tile path, and the surfaces whose
// flat tiles decide it.
std::optional<std::vector<const Surface*>> flat_path_surfaces(const doc::Document& d) {
  if (d.mode == marblewick_color::ColorMode::Multichannel) return std::nullopt;
  std::vector<const doc::Layer*> layers;
  visible_layers::rec(d.layers, layers);
  std::vector<const Surface*> surfaces;
  for (const doc::Layer* layer : layers) {
    if (layer->effects.enabled && !layer->effects.items.empty()) return std::nullopt;
    if (layer->vector_mask || layer->video) return std::nullopt;
    if (layer->blend == marblewick_color::blend::BlendMode::Dissolve) return std::nullopt;
    if (layer->mask && !(layer->mask->feather == 0.0f)) return std::nullopt;
    if (const auto* raster = std::get_if<doc::Raster>(&layer->content)) {
      surfaces.push_back(&raster->surface);
    } else if (const auto* group = std::get_if<doc::Group>(&layer->content)) {
      if (group->artboard) return std::nullopt;
    } else if (const auto* a = std::get_if<doc::adjust::Adjustment>(&layer->content)) {
      if (const auto* lookup = std::get_if<doc::adjust::ColorLookup>(a); lookup && lookup->dither)
        return std::nullopt;
      if (const auto* map = std::get_if<doc::adjust::GradientMap>(a); map && map->dither)
        return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (layer->mask) surfaces.push_back(&layer->mask->surface);
  }
  return surfaces;
}

// One storage-tile column of the flat-tile path.
struct TileColumn {
  std::vector<std::pair<std::uint32_t, float>> runs;  // (output column − e, weight)
  std::int64_t need0 = 0, need1 = 0;  // needed source columns, relative to x0
  std::int64_t span0 = 0, span1 = 0;  // the tile column's own, clipped to 0..W
};

struct Part {
  std::optional<Sum> solid;  // premultiplied
  Buffer rendered;
};

// The per-call caches of the flat-tile path.
class FlatTiles {
 public:
  // The one pixel value filling the tile at `coord` of `surface` over its
  // whole block, or none.
  std::optional<std::string> uniform(const Surface& surface, const marblewick_geom::TileCoord& coord) {
    const auto found = surface.tiles().find(coord);
    if (found == surface.tiles().end()) {
      const auto bytes = surface.default_bytes();
      return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const std::uint64_t serial = found->second.serial();
    {
      std::lock_guard lock(mutex_);
      if (const auto cached = blocks_.find(serial); cached != blocks_.end()) return cached->second;
    }
    std::optional<std::string> value;
    {
      const auto lease = found->second->bytes();
      const auto bytes = lease.bytes();
      const std::size_t px = std::max<std::size_t>(surface.format().pixel_bytes(), 1);
      if (bytes.size() >= px) {
        value = std::string(reinterpret_cast<const char*>(bytes.data()), px);
        for (std::size_t at = px; at + px <= bytes.size(); at += px) {
          if (std::memcmp(bytes.data() + at, bytes.data(), px) != 0) {
            value.reset();
            break;
          }
        }
      }
    }
    std::lock_guard lock(mutex_);
    blocks_[serial] = value;
    return value;
  }

  std::optional<Pixel> solid(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto found = colours_.find(key);
    if (found == colours_.end()) return std::nullopt;
    return found->second;
  }
  void remember(const std::string& key, const Pixel& colour) {
    std::lock_guard lock(mutex_);
    colours_[key] = colour;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::optional<std::string>> blocks_;
  std::unordered_map<std::string, Pixel> colours_;
};

Rect to_doc(const Rect& source, std::int64_t c0, std::int64_t r0, std::int64_t c1, std::int64_t r1) {
  return {static_cast<std::int32_t>(source.x0 + c0), static_cast<std::int32_t>(source.y0 + r0),
          static_cast<std::int32_t>(source.x0 + c1), static_cast<std::int32_t>(source.y0 + r1)};
}

}  // namespace

Buffer render_reduced_in_bands(const doc::Document& d, const Rect& source, std::uint32_t w_asked,
                               std::uint32_t h_asked, const std::optional<Rect>& damage) {
  const std::uint64_t W = static_cast<std::uint64_t>(std::max<std::int64_t>(source.width(), 0));
  const std::uint64_t H = static_cast<std::uint64_t>(std::max<std::int64_t>(source.height(), 0));
  auto clamp_side = [](std::uint64_t asked, std::uint64_t extent) {
    const std::uint64_t side = asked == 0 ? 1 : std::min(asked, std::max<std::uint64_t>(extent, 1));
    return std::min<std::uint64_t>(side, std::numeric_limits<std::int32_t>::max());
  };
  const std::uint64_t w = clamp_side(w_asked, W);
  const std::uint64_t h = clamp_side(h_asked, H);
  if (W == 0 || H == 0) {
    if (damage) return Buffer::empty();
    return Buffer::transparent({0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)});
  }

  std::uint64_t e = 0, X = w, o = 0, Y = h;
  if (damage) {
    const Rect dr = damage->intersect(source);
    if (dr.is_empty()) return Buffer::empty();
    const std::uint64_t sx0 = static_cast<std::uint64_t>(std::int64_t{dr.x0} - source.x0);
    const std::uint64_t sx1 = static_cast<std::uint64_t>(std::int64_t{dr.x1} - source.x0);
    const std::uint64_t sy0 = static_cast<std::uint64_t>(std::int64_t{dr.y0} - source.y0);
    const std::uint64_t sy1 = static_cast<std::uint64_t>(std::int64_t{dr.y1} - source.y0);
    e = (w * (sx0 + 1) - 1) / W;
    X = (w * sx1 - 1) / W + 1;
    o = (h * (sy0 + 1) - 1) / H;
    Y = (h * sy1 - 1) / H + 1;
  }
  const Rect out_rect{static_cast<std::int32_t>(e), static_cast<std::int32_t>(o),
                      static_cast<std::int32_t>(X), static_cast<std::int32_t>(Y)};
  const Axis cols{W, w};
  const Axis rows{H, h};
  const std::int64_t nx0 = static_cast<std::int64_t>(W * e / w);
  const std::int64_t nx1 = static_cast<std::int64_t>(std::min(W, std::max(W * X / w, W * (X - 1) / w + 1)));
  const std::int64_t ny0 = static_cast<std::int64_t>(H * o / h);
  const std::int64_t ny1 = static_cast<std::int64_t>(std::min(H, std::max(H * Y / h, H * (Y - 1) / h + 1)));

  if (W == w && H == h) {
    Buffer full = render_tiled(d, to_doc(source, nx0, ny0, nx1, ny1), RENDER_BAND);
    full.rect = out_rect;
    return full;
  }

  const std::vector<std::uint32_t> col_map = cols.map();
  const std::vector<std::uint32_t> row_map = rows.map();
  const std::uint64_t out_w = X - e;
  const std::uint64_t out_h = Y - o;
  std::vector<Sum> acc(out_w * out_h, Sum{0, 0, 0, 0});

  const std::int64_t band_rows = native::flatten_band_rows(nx1 - nx0);

  pattern::PreparedPatterns patterns(d.patterns, pattern::display_mode(d.mode));
  const Ctx ctx = Ctx::for_doc(d, patterns);

  // Adds every source row of band [s, t) to the output rows it belongs to,
  // one task per output row; `add_row` adds one source row to one row of sums.
  auto accumulate = [&](std::int64_t s, std::int64_t t, auto&& add_row) {
    const std::int64_t l0 = row_map[static_cast<std::size_t>(s)];
    const std::int64_t l1 = row_map[static_cast<std::size_t>(t - 1)] + 1;
    marblewick_base::parallel_for_each(l1 - l0, [&](std::int64_t k) {
      const std::uint64_t l = static_cast<std::uint64_t>(l0 + k);
      if (l < o || l >= Y) return;
      Sum* sums = acc.data() + (l - o) * out_w;
      const std::int64_t r0 = std::max<std::int64_t>(static_cast<std::int64_t>(rows.start(l)), s);
      const std::int64_t r1 = std::min<std::int64_t>(static_cast<std::int64_t>(rows.end(l)), t);
      for (std::int64_t r = r0; r < r1; ++r) add_row(r, sums);
    });
  };
  auto saturating_next = [](std::int64_t a, std::int64_t b) {
    return std::min<std::int64_t>(a + b, std::numeric_limits<std::int32_t>::max());
  };

  if (const auto surfaces = flat_path_surfaces(d)) {
    std::vector<TileColumn> columns;
    const std::int64_t first_col =
        floor_div(source.x0 + nx0, STORAGE_TILE) * STORAGE_TILE - source.x0;
    for (std::int64_t c = first_col; c < nx1; c += STORAGE_TILE) {
      TileColumn tc;
      tc.span0 = std::max<std::int64_t>(c, 0);
      tc.span1 = std::min<std::int64_t>(c + STORAGE_TILE, static_cast<std::int64_t>(W));
      tc.need0 = std::max(c, nx0);
      tc.need1 = std::min(c + STORAGE_TILE, nx1);
      for (std::int64_t i = tc.need0; i < tc.need1; ++i) {
        const std::uint32_t j = col_map[static_cast<std::size_t>(i)] - static_cast<std::uint32_t>(e);
        if (!tc.runs.empty() && tc.runs.back().first == j) {
          tc.runs.back().second += 1.0f;
        } else {
          tc.runs.emplace_back(j, 1.0f);
        }
      }
      columns.push_back(std::move(tc));
    }
    FlatTiles flat;
    const std::int64_t first_band =
        floor_div(ny0 + source.y0, STORAGE_TILE) * STORAGE_TILE - source.y0;
    for (std::int64_t bs = first_band; bs < ny1; bs = saturating_next(bs, band_rows)) {
      const std::int64_t be = std::min(saturating_next(bs, band_rows), ny1);
      std::vector<std::int64_t> tile_rows;
      for (std::int64_t tr = bs; tr < be; tr += STORAGE_TILE) tile_rows.push_back(tr);
      const std::size_t ncols = columns.size();
      std::vector<Part> parts(tile_rows.size() * ncols);
      marblewick_base::parallel_for_each(static_cast<std::int64_t>(parts.size()), [&](std::int64_t k) {
        const std::int64_t tr = tile_rows[static_cast<std::size_t>(k) / ncols];
        const TileColumn& tc = columns[static_cast<std::size_t>(k) % ncols];
        const Rect tile = to_doc(source, tc.span0, std::max<std::int64_t>(tr, 0), tc.span1,
                                 std::min<std::int64_t>(tr + STORAGE_TILE, static_cast<std::int64_t>(H)));
        const Rect needed = to_doc(source, tc.need0, std::max(tr, ny0), tc.need1,
                                   std::min(tr + STORAGE_TILE, ny1));
        Part& part = parts[static_cast<std::size_t>(k)];
        std::string key;
        bool flat_here = true;
        for (const Surface* s : *surfaces) {
          std::optional<std::string> value;
          bool first = true;
          for (const marblewick_geom::TileCoord coord : tile.tiles()) {
            const std::optional<std::string> v = flat.uniform(*s, coord);
            if (!v || (!first && v != value)) {
              value.reset();
              flat_here = false;
              break;
            }
            value = v;
            first = false;
          }
          if (!flat_here) break;
          key += *value;
        }
        if (flat_here) {
          std::optional<Pixel> colour = flat.solid(key);
          if (!colour) {
            const Buffer one =
                render_tiled_with(d, {tile.x0, tile.y0, tile.x0 + 1, tile.y0 + 1}, RENDER_BAND, ctx);
            if (!one.pixels.empty()) {
              colour = one.pixels.front();
              flat.remember(key, *colour);
            }
          }
          if (colour) {
            const Pixel& c = *colour;
            part.solid = Sum{c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]};
            return;
          }
        }
        part.rendered = render_tiled_with(d, needed, RENDER_BAND, ctx);
      });
      accumulate(std::max(bs, ny0), be, [&](std::int64_t r, Sum* sums) {
        const std::size_t t = static_cast<std::size_t>((r - bs) / STORAGE_TILE);
        for (std::size_t k = 0; k < ncols; ++k) {
          const Part& part = parts[t * ncols + k];
          const TileColumn& tc = columns[k];
          if (part.solid) {
            for (const auto& [j, weight] : tc.runs) {
              for (int c = 0; c < 4; ++c) sums[j][c] += (*part.solid)[c] * weight;
            }
            continue;
          }
          const Buffer& b = part.rendered;
          const std::int64_t bw = b.width();
          const std::int64_t row = r + source.y0 - b.rect.y0;
          for (std::int64_t i = tc.need0; i < tc.need1; ++i) {
            const Pixel& p = b.pixels[static_cast<std::size_t>(row * bw + (i - tc.need0))];
            add_premultiplied(sums[col_map[static_cast<std::size_t>(i)] - e], p);
          }
        }
      });
    }
  } else {
    for (std::int64_t bs = ny0; bs < ny1; bs = saturating_next(bs, band_rows)) {
      const std::int64_t be = std::min(saturating_next(bs, band_rows), ny1);
      const Buffer band = render_tiled_with(d, to_doc(source, nx0, bs, nx1, be), RENDER_BAND, ctx);
      const std::int64_t bw = nx1 - nx0;
      accumulate(bs, be, [&](std::int64_t r, Sum* sums) {
        const Pixel* row = band.pixels.data() + (r - bs) * bw;
        for (std::int64_t i = nx0; i < nx1; ++i) {
          add_premultiplied(sums[col_map[static_cast<std::size_t>(i)] - e], row[i - nx0]);
        }
      });
    }
  }

  Buffer out;
  out.rect = out_rect;
  out.pixels.resize(acc.size());
  marblewick_base::parallel_for_each(static_cast<std::int64_t>(out_h), [&](std::int64_t k) {
    const std::uint64_t l = o + static_cast<std::uint64_t>(k);
    const std::uint64_t cell_h = rows.end(l) - rows.start(l);
    for (std::uint64_t jj = 0; jj < out_w; ++jj) {
      const std::uint64_t j = e + jj;
      const Sum& s = acc[static_cast<std::size_t>(k) * out_w + jj];
      const float n = static_cast<float>((cols.end(j) - cols.start(j)) * cell_h);
      out.pixels[static_cast<std::size_t>(k) * out_w + jj] =
          s[3] > 0.0f ? Pixel{s[0] / s[3], s[1] / s[3], s[2] / s[3], s[3] / n}
                      : Pixel{0.0f, 0.0f, 0.0f, 0.0f};
    }
  });
  return out;
}

Buffer render_reduced_damage(const doc::Document& d, std::uint32_t w, std::uint32_t h,
                             const Rect& damage) {
  return render_reduced_in_bands(d, canvas_of(d), w, h, damage);
}

}  // namespace marblewick_compose
