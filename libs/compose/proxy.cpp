#include "libs/compose/proxy.hpp"

#include <algorithm>
#include <limits>
#include <variant>
#include <vector>

#include "libs/compose/effects/reach.hpp"
#include "libs/base/num_cast.hpp"
#include "libs/compose/layer_bounds.hpp"
#include "libs/compose/visible_layers.hpp"
#include "libs/doc/document.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::proxy {
namespace {

namespace doc = marblewick_doc;
using marblewick_geom::Rect;
using marblewick_raster::Surface;

constexpr std::int64_t MAX_FACTOR = 1048576;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}
constexpr auto sat = marblewick_base::saturating_narrow<std::int32_t, std::int64_t>;

void shrink(std::optional<Surface>& surface, std::uint32_t f) {
  if (surface) surface = downsample(*surface, f);
}

bool has_knot(const doc::vector::Path& path) {
  return std::any_of(path.subpaths.begin(), path.subpaths.end(),
                     [](const doc::vector::Subpath& s) { return !s.knots.empty(); });
}

}  // namespace

Surface downsample(const Surface& surface, std::uint32_t factor) {
  if (factor <= 1) return surface;
  const std::int64_t m = std::min<std::int64_t>(factor, MAX_FACTOR);
  Surface out = Surface::with_default(surface.format(), surface.default_pixel());
  const Rect b = surface.content_bounds();
  if (b.is_empty()) return out;
  const std::int64_t dx0 = floor_div(b.x0, m);
  const std::int64_t dx1 = ceil_div(b.x1, m);
  const std::int64_t dy0 = floor_div(b.y0, m);
  const std::int64_t dy1 = ceil_div(b.y1, m);
  const std::size_t px = surface.format().pixel_bytes();
  const auto width = static_cast<std::size_t>(dx1 - dx0);
  std::vector<std::uint8_t> row(width * px);
  for (std::int64_t y = dy0; y < dy1; ++y) {
    const std::int32_t sy = sat(y * m);
    const Rect source{sat(dx0 * m), sy, sat(dx1 * m), sat(std::int64_t{sy} + 1)};
    const std::vector<std::uint8_t> bytes = surface.to_interleaved(source);
    for (std::size_t x = 0; x < width; ++x) {
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(x * static_cast<std::size_t>(m) * px), px,
                  row.begin() + static_cast<std::ptrdiff_t>(x * px));
    }
    out.write_interleaved({static_cast<std::int32_t>(dx0), static_cast<std::int32_t>(y),
                           static_cast<std::int32_t>(dx1), static_cast<std::int32_t>(y + 1)},
                          row);
  }
  return out;
}

void shrink_layer(doc::Layer& layer, std::uint32_t f) {
  if (layer.mask) layer.mask->surface = downsample(layer.mask->surface, f);
  if (layer.fill_cache) {
    layer.fill_cache = doc::FillCache{layer.fill_cache->fill, downsample(layer.fill_cache->surface, f)};
  }
  std::visit(
      [&](auto& content) {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, doc::Raster>) {
          content.surface = downsample(content.surface, f);
        } else if constexpr (std::is_same_v<T, doc::Group>) {
          if (content.artboard) {
            Rect& r = content.artboard->rect;
            r = {sat(ceil_div(r.x0, f)), sat(ceil_div(r.y0, f)), sat(ceil_div(r.x1, f)),
                 sat(ceil_div(r.y1, f))};
          }
          for (doc::Layer& child : content.children) shrink_layer(child, f);
        } else if constexpr (std::is_same_v<T, doc::TextLayer> || std::is_same_v<T, doc::vector::ShapeLayer>) {
          shrink(content.cache, f);
        } else if constexpr (std::is_same_v<T, doc::SmartObject>) {
          shrink(content.cache, f);
          if (content.filter_mask) content.filter_mask->surface = downsample(content.filter_mask->surface, f);
          const double scale = 1.0 / f;
          for (double& v : content.transform.m) v *= scale;
          if (content.perspective) {
            for (std::size_t i = 0; i < 6; ++i) (*content.perspective)[i] *= scale;
          }
        }
      },
      layer.content);
}

doc::Document proxy_document(const doc::Document& source, std::uint32_t f) {
  doc::Document d = source;
  if (f < 2) return d;
  d.width = d.width / f + (d.width % f != 0 ? 1 : 0);
  d.height = d.height / f + (d.height % f != 0 ? 1 : 0);
  for (doc::Layer& layer : d.layers) shrink_layer(layer, f);
  for (doc::AlphaChannel& channel : d.channels) channel.surface = downsample(channel.surface, f);
  shrink(d.selection, f);
  if (d.quick_mask) d.quick_mask->surface = downsample(d.quick_mask->surface, f);
  return d;
}

bool proxy_faithful(const doc::Document& d) {
  for (const doc::Layer* layer : visible_layers::visible_layers(d.layers)) {
    if (effects::has_effects(*layer)) return false;
    if (layer->vector_mask && layer->vector_mask->enabled && has_knot(layer->vector_mask->path))
      return false;
  }
  return true;
}

}  // namespace marblewick_compose::proxy
