// Native Lab compositing: the Lab stack, its band loop and the flattener.
#include "libs/compose/native_lab.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "libs/base/parallel.hpp"
#include "libs/color/convert.hpp"
#include "libs/compose/bounds.hpp"
#include "libs/compose/native.hpp"
#include "libs/compose/native_walk.hpp"
#include "libs/doc/document.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::native_lab {

namespace {

namespace doc = marblewick_doc;
using marblewick_color::ColorMode;
using marblewick_color::SampleType;
using marblewick_geom::Rect;
using marblewick_raster::Surface;
using native_walk::unit;

// Four floats per accumulated pixel: stored L, a, b, alpha.
constexpr std::size_t ACC = 4;
constexpr std::size_t LAB = 3;

// Whether an item over nothing but untiled cells can be skipped: its default
// pixel is transparent. A surface without alpha is opaque everywhere.
bool default_transparent(const Surface& surface) {
  if (!surface.format().alpha) return false;
  return surface.default_pixel().back() <= 0.0f;
}

// Measures the content bounds of every raster item, once for all bands.
void measure(std::vector<Item>& items) {
  for (Item& item : items) {
    if (const auto* surface = std::get_if<const Surface*>(&item.source)) {
      item.content = bounds::content_bounds(**surface);
    }
  }
}

// Lays a raster item over the accumulator (Normal at full strength, on
// stored values; never rounded).
void lay_raster(const Item& item, const Surface& surface, const Rect& rect, std::size_t n,
                std::vector<float>& result, std::vector<float>& samples,
                std::vector<float>& mask) {
  if (default_transparent(surface)) {
    const Rect content = item.content ? *item.content : bounds::content_bounds(surface);
    if (content.intersect(rect).is_empty()) return;
  }
  const marblewick_color::PixelFormat& format = surface.format();
  const std::size_t spp = format.samples();
  const std::size_t colours = std::min(marblewick_color::channels(format.mode), LAB);
  const bool has_alpha = format.alpha && spp >= 4;
  // Untiled cells are left unwritten when the default pixel is zero.
  samples.assign(n * spp, 0.0f);
  surface.read_samples_into(rect, samples);
  native_walk::mask_values(item.mask, rect, mask);
  const bool masked = item.mask != nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const float* src = &samples[i * spp];
    const float source_alpha = has_alpha ? src[spp - 1] * item.opacity : item.opacity;
    const float m = (masked ? unit(mask[i]) : 1.0f) * source_alpha;
    if (!(m > 0.0f)) continue;
    float* dst = &result[i * ACC];
    const float r = (1.0f - m) * dst[LAB];
    const float out = m + r;
    if (m >= 1.0f) {
      for (std::size_t k = 0; k < colours; ++k) dst[k] = src[k];
    } else {
      for (std::size_t k = 0; k < colours; ++k) dst[k] = (src[k] * m + dst[k] * r) / out;
    }
    dst[LAB] = out;
  }
}

// Mixes an operation item into the accumulator, rounding each mixed value
// to the stack's levels when it quantises.
void run_operation(const Item& item, const adjust::LabOp& op, const LabStack& stack,
                   const Rect& rect, std::size_t n, std::vector<float>& result,
                   std::vector<float>& mask) {
  native_walk::mask_values(item.mask, rect, mask);
  const bool masked = item.mask != nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    float* dst = &result[i * ACC];
    if (!(dst[LAB] > 0.0f)) continue;
    const float m = (masked ? unit(mask[i]) : 1.0f) * item.opacity;
    if (!(m > 0.0f)) continue;
    std::array<float, 3> lab{dst[0], dst[1], dst[2]};
    op(lab);
    for (std::size_t k = 0; k < LAB; ++k) {
      float v = dst[k] + (lab[k] - dst[k]) * m;
      if (stack.quantise) v = std::floor(v * stack.levels + 0.5f) / stack.levels;
      dst[k] = v;
    }
  }
}

// The Lab chunk loop's conversion: every pixel with alpha above 0 from
// stored Lab to sRGB, into `out` (the chunk's pixels).
void lab_to_rgba(const std::vector<float>& result, std::span<Pixel> out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float* px = &result[i * ACC];
    const float alpha = px[LAB];
    if (!(alpha > 0.0f)) continue;
    const auto [r, g, b] = marblewick_color::convert::lab_to_srgb(
        {100.0f * px[0], 255.0f * px[1] - 128.0f, 255.0f * px[2] - 128.0f});
    out[i] = {r, g, b, alpha};
  }
}

// The flattener's samples of one band: Lab laid over white with
// `onto_white`, else as accumulated (transparent pixels all zero).
void lab_to_samples(const std::vector<float>& result, std::size_t n, bool has_alpha,
                    bool onto_white, std::vector<float>& data) {
  const std::size_t spp = LAB + (has_alpha ? 1 : 0);
  data.assign(n * spp, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const float* px = &result[i * ACC];
    float* dst = &data[i * spp];
    const float w = px[LAB];
    if (onto_white) {
      const float paper = 1.0f - w;
      dst[0] = px[0] * w + paper;
      dst[1] = px[1] * w + paper * NEUTRAL_AB;
      dst[2] = px[2] * w + paper * NEUTRAL_AB;
      if (has_alpha) dst[LAB] = 1.0f;
      continue;
    }
    if (w <= 0.0f) continue;
    for (std::size_t k = 0; k < LAB; ++k) dst[k] = px[k];
    if (has_alpha) dst[LAB] = w;
  }
}

}  // namespace

bool simple(const doc::Layer& layer) {
  using marblewick_color::blend::BlendMode;
  if (layer.blend != BlendMode::Normal || layer.clipped) return false;
  if (layer.mask && layer.mask->enabled) {
    const float feather = layer.mask->feather < 0.0f ? 0.0f : layer.mask->feather;
    if (std::isfinite(feather) && feather > 0.0f) return false;
  }
  if (layer.vector_mask && layer.vector_mask->enabled) return false;
  if (layer.effects.draws()) return false;
  if (layer.excluded_channels != 0) return false;
  if (!layer.blend_if.is_default()) return false;
  if (layer.advanced != doc::advanced::AdvancedBlending{}) return false;
  return !layer.video.has_value();
}

bool collect(std::span<const doc::Layer> layers, SampleType depth, bool adjustments_allowed,
             std::vector<Item>& items, std::int32_t level) {
  return native_walk::walk(
      layers, adjustments_allowed, level, [&](const doc::Layer& layer, bool allowed) {
        if (!simple(layer)) return false;
        if (const auto* raster = std::get_if<doc::Raster>(&layer.content)) {
          if (raster->surface.format().mode != ColorMode::Lab) return false;
          items.push_back(Item{&raster->surface, native_walk::enabled_mask(layer),
                               native_walk::item_opacity(layer), std::nullopt});
          return true;
        }
        if (!allowed) return false;
        std::optional<adjust::LabOp> op =
            adjust::lab_stored_op(std::get<adjust::Adjustment>(layer.content), depth);
        if (!op) return false;
        items.push_back(Item{std::move(*op), native_walk::enabled_mask(layer),
                             native_walk::item_opacity(layer), std::nullopt});
        return true;
      });
}

LabStack LabStack::for_depth(std::vector<Item> items, SampleType depth) {
  LabStack stack;
  stack.items = std::move(items);
  stack.quantise = depth != SampleType::F32;
  stack.levels = depth == SampleType::U8 ? 255.0f : depth == SampleType::U16 ? 32768.0f : 0.0f;
  return stack;
}

void LabStack::composite(const Rect& rect, std::vector<float>& result, std::vector<float>& samples,
                         std::vector<float>& mask) const {
  const std::size_t n = static_cast<std::size_t>(rect.area());
  result.resize(n * ACC);
  for (std::size_t i = 0; i < n; ++i) {
    result[i * ACC] = 0.0f;
    result[i * ACC + 1] = NEUTRAL_AB;
    result[i * ACC + 2] = NEUTRAL_AB;
    result[i * ACC + 3] = 0.0f;
  }
  if (n == 0) return;
  for (const Item& item : items) {
    if (!(item.opacity > 0.0f)) continue;
    if (const auto* surface = std::get_if<const Surface*>(&item.source)) {
      lay_raster(item, **surface, rect, n, result, samples, mask);
    } else {
      run_operation(item, std::get<adjust::LabOp>(item.source), *this, rect, n, result, mask);
    }
  }
}

std::optional<Buffer> render_lab(const doc::Document& document, const Rect& rect,
                                 std::int32_t band_rows) {
  if (document.mode != ColorMode::Lab) return std::nullopt;
  std::vector<Item> items;
  if (!collect(document.layers, document.depth, true, items, 0)) return std::nullopt;
  if (std::ranges::none_of(items, [](const Item& item) { return item.is_operation(); }))
    return std::nullopt;
  measure(items);
  const LabStack stack = LabStack::for_depth(std::move(items), document.depth);
  Buffer out = Buffer::transparent(rect);
  if (rect.is_empty()) return out;
  const std::int64_t width = rect.width();
  marblewick_base::parallel_bands(
      rect.y0, rect.y1, std::max<std::int64_t>(band_rows, 1),
      [&](std::int64_t, std::int64_t y_lo, std::int64_t y_hi) {
        const Rect chunk{rect.x0, static_cast<std::int32_t>(y_lo), rect.x1,
                         static_cast<std::int32_t>(y_hi)};
        std::vector<float> result, samples, mask;
        stack.composite(chunk, result, samples, mask);
        lab_to_rgba(result, std::span<Pixel>(out.pixels.data() + (y_lo - rect.y0) * width,
                                             static_cast<std::size_t>((y_hi - y_lo) * width)));
      });
  return out;
}

std::optional<Surface> flatten_lab(const doc::Document& document, const Rect& rect,
                                   const marblewick_color::PixelFormat& format, bool onto_white) {
  if (format.mode != ColorMode::Lab || document.mode != ColorMode::Lab) return std::nullopt;
  std::vector<Item> items;
  if (!collect(document.layers, document.depth, true, items, 0)) return std::nullopt;
  measure(items);
  const LabStack stack = LabStack::for_depth(std::move(items), document.depth);
  Surface out = Surface::new_(format);
  if (rect.is_empty()) return out;
  const std::int64_t rows = native::flatten_band_rows(rect.width());
  std::vector<float> result, samples, mask, data;
  for (std::int64_t y = rect.y0; y < rect.y1; y += rows) {
    const Rect band{rect.x0, static_cast<std::int32_t>(y), rect.x1,
                    static_cast<std::int32_t>(std::min<std::int64_t>(y + rows, rect.y1))};
    stack.composite(band, result, samples, mask);
    lab_to_samples(result, static_cast<std::size_t>(band.area()), format.alpha, onto_white, data);
    out.write_region(band, data);
  }
  out.prune();
  return out;
}

}  // namespace marblewick_compose::native_lab
