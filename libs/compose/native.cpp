// Native CMYK compositing: the ink stack, its band loop and the flattener.
#include "libs/compose/native.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "libs/base/parallel.hpp"
#include "libs/color/cmyk_space.hpp"
#include "libs/color/convert.hpp"
#include "libs/compose/adjust/brightness.hpp"
#include "libs/compose/adjust/modes.hpp"
#include "libs/compose/bounds.hpp"
#include "libs/compose/native_lab.hpp"
#include "libs/compose/native_walk.hpp"
#include "libs/compose/render_scope.hpp"
#include "libs/doc/document.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::native {

namespace {

namespace doc = marblewick_doc;
namespace adj = marblewick_doc::adjust;
using marblewick_color::ColorMode;
using marblewick_geom::Rect;
using marblewick_raster::Surface;
using native_walk::unit;

// Five floats per accumulated pixel: C, M, Y, K, alpha.
constexpr std::size_t ACC = 5;
constexpr std::size_t INKS = 4;

// The ink operation of an adjustment layer, or none for a kind that has no
// meaning on inks.
std::optional<InkOp> ink_op(const adjust::Adjustment& adjustment,
                            marblewick_color::SampleType depth) {
  if (const auto* bc = std::get_if<adj::BrightnessContrast>(&adjustment)) {
    const adjust::ToneTable table =
        adjust::ink_brightness_contrast_lut(bc->legacy, bc->brightness, bc->contrast);
    return ToneTablesOp{{table, table, table, table}};
  }
  const auto* levels = std::get_if<adj::Levels>(&adjustment);
  const auto* curves = std::get_if<adj::Curves>(&adjustment);
  if (levels != nullptr || curves != nullptr) {
    const adj::ToneSpace space = levels != nullptr ? levels->space : curves->space;
    if (space != adj::ToneSpace::Cmyk) return std::nullopt;
    return ToneTablesOp{adjust::tone_luts_depth(adjustment, depth)};
  }
  if (const auto* hs = std::get_if<adj::HueSaturation>(&adjustment)) {
    if (hs->colorize) return std::nullopt;
    return CmyOp{&adjustment};
  }
  if (std::holds_alternative<adj::ColorBalance>(adjustment)) return CmyOp{&adjustment};
  if (std::holds_alternative<adj::Invert>(adjustment) ||
      std::holds_alternative<adj::Posterize>(adjustment) ||
      std::holds_alternative<adj::Threshold>(adjustment)) {
    return StoredChannelsOp{&adjustment};
  }
  return std::nullopt;
}

bool all_zero(const std::vector<float>& samples) {
  return std::ranges::all_of(samples, [](float v) { return v == 0.0f; });
}

// Measures the content bounds of every raster item, once for all bands.
void measure(std::vector<Item>& items) {
  for (Item& item : items) {
    if (const auto* surface = std::get_if<const Surface*>(&item.source)) {
      item.content = bounds::content_bounds(**surface);
    }
  }
}

// Lays a raster item over the accumulator.
void lay_raster(const Item& item, const Surface& surface, const Rect& rect, std::size_t n,
                std::vector<float>& acc, std::vector<float>& samples, std::vector<float>& mask) {
  if (all_zero(surface.default_pixel())) {
    const Rect content = item.content ? *item.content : bounds::content_bounds(surface);
    if (content.intersect(rect).is_empty()) return;
  }
  const std::size_t spp = surface.format().samples();
  const bool has_alpha = surface.format().alpha;
  // Untiled cells are left unwritten when the default pixel is zero.
  samples.assign(n * spp, 0.0f);
  surface.read_samples_into(rect, samples);
  native_walk::mask_values(item.mask, rect, mask);
  const bool masked = item.mask != nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const float* src = &samples[i * spp];
    float a = item.opacity * (has_alpha ? src[spp - 1] : 1.0f);
    if (masked) a = a * unit(mask[i]);
    if (!(a > 0.0f)) continue;
    float* dst = &acc[i * ACC];
    const float r = (1.0f - a) * dst[INKS];
    const float out = a + r;
    if (a >= 1.0f) {
      for (std::size_t k = 0; k < INKS; ++k) dst[k] = src[k];
    } else {
      for (std::size_t k = 0; k < INKS; ++k) dst[k] = (a * src[k] + r * dst[k]) / out;
    }
    dst[INKS] = out;
  }
}

// Runs an adjustment item on the accumulator's inks; `work` receives the
// adjusted inks of every pixel before they are mixed in.
void run_adjustment(const Item& item, const InkOp& op, marblewick_color::SampleType depth,
                    const Rect& rect, std::size_t n, std::vector<float>& acc,
                    std::vector<float>& work, std::vector<float>& mask) {
  native_walk::mask_values(item.mask, rect, mask);
  work.resize(n * INKS);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < INKS; ++k) work[i * INKS + k] = acc[i * ACC + k];
  }
  if (const auto* tones = std::get_if<ToneTablesOp>(&op)) {
    // The tables read 1 - ink and give 1 - the new ink.
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t k = 0; k < INKS; ++k) {
        float& ink = work[i * INKS + k];
        ink = 1.0f - adjust::lookup(tones->tables[k], 1.0f - ink);
      }
    }
  } else if (const auto* cmy = std::get_if<CmyOp>(&op)) {
    adjust::apply_cmy(*cmy->adjustment, work, n, depth);
  } else {
    const adjust::Adjustment& adjustment = *std::get<StoredChannelsOp>(op).adjustment;
    for (std::size_t i = 0; i < n; ++i) {
      adjust::stored_channels(adjustment, ColorMode::Cmyk, depth,
                              std::span<float>(&work[i * INKS], INKS), INKS);
    }
  }
  const bool masked = item.mask != nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    float* dst = &acc[i * ACC];
    if (!(dst[INKS] > 0.0f)) continue;
    const float t = (masked ? unit(mask[i]) : 1.0f) * item.opacity;
    if (!(t > 0.0f)) continue;
    for (std::size_t k = 0; k < INKS; ++k) dst[k] = dst[k] + (work[i * INKS + k] - dst[k]) * t;
  }
}

// The CMYK chunk loop's conversion: every pixel with alpha above 0 to sRGB
// through the thread's active CMYK space, into `out` (the chunk's pixels).
void inks_to_rgba(const std::vector<float>& acc, std::span<Pixel> out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float* px = &acc[i * ACC];
    const float alpha = px[INKS];
    if (!(alpha > 0.0f)) continue;
    const auto [r, g, b] = marblewick_color::convert::cmyk_to_rgb({px[0], px[1], px[2], px[3]});
    out[i] = {r, g, b, alpha};
  }
}

// The flattener's samples of one band: inks (scaled by coverage over white)
// and alpha when the format has it.
void inks_to_samples(const std::vector<float>& acc, std::size_t n, bool has_alpha,
                     bool onto_white, std::vector<float>& data) {
  const std::size_t spp = INKS + (has_alpha ? 1 : 0);
  data.resize(n * spp);
  for (std::size_t i = 0; i < n; ++i) {
    const float* px = &acc[i * ACC];
    float* dst = &data[i * spp];
    const float alpha = px[INKS];
    const float cover = alpha < 1.0f ? alpha : 1.0f;
    for (std::size_t k = 0; k < INKS; ++k) dst[k] = onto_white ? px[k] * cover : px[k];
    if (has_alpha) dst[INKS] = onto_white ? 1.0f : alpha;
  }
}

}  // namespace

bool collect(std::span<const doc::Layer> layers, marblewick_color::SampleType depth,
             bool adjustments_allowed, std::vector<Item>& items, std::int32_t level) {
  return native_walk::walk(
      layers, adjustments_allowed, level, [&](const doc::Layer& layer, bool allowed) {
        if (!native_lab::simple(layer)) return false;
        if (const auto* raster = std::get_if<doc::Raster>(&layer.content)) {
          if (raster->surface.format().mode != ColorMode::Cmyk) return false;
          items.push_back(Item{&raster->surface, native_walk::enabled_mask(layer),
                               native_walk::item_opacity(layer), std::nullopt});
          return true;
        }
        if (!allowed) return false;
        const auto& adjustment = std::get<adjust::Adjustment>(layer.content);
        std::optional<InkOp> op = ink_op(adjustment, depth);
        if (!op) return false;
        items.push_back(Item{std::move(*op), native_walk::enabled_mask(layer),
                             native_walk::item_opacity(layer), std::nullopt});
        return true;
      });
}

std::optional<InkStack> InkStack::new_(const doc::Document& document) {
  if (document.mode != ColorMode::Cmyk) return std::nullopt;
  InkStack stack;
  stack.depth = document.depth;
  if (!collect(document.layers, document.depth, true, stack.items, 0)) return std::nullopt;
  return stack;
}

bool InkStack::has_adjustment() const {
  return std::ranges::any_of(items, [](const Item& item) { return item.is_adjustment(); });
}

void InkStack::composite(const Rect& rect, std::vector<float>& acc, std::vector<float>& samples,
                         std::vector<float>& mask) const {
  const std::size_t n = static_cast<std::size_t>(rect.area());
  acc.assign(n * ACC, 0.0f);
  if (n == 0) return;
  for (const Item& item : items) {
    if (!(item.opacity > 0.0f)) continue;
    if (const auto* surface = std::get_if<const Surface*>(&item.source)) {
      lay_raster(item, **surface, rect, n, acc, samples, mask);
    } else {
      run_adjustment(item, std::get<InkOp>(item.source), depth, rect, n, acc, samples, mask);
    }
  }
}

std::optional<Buffer> render_cmyk(const doc::Document& document, const Rect& rect,
                                  std::int32_t band_rows) {
  std::optional<InkStack> stack = InkStack::new_(document);
  if (!stack || !stack->has_adjustment()) return std::nullopt;
  measure(stack->items);
  const marblewick_color::convert::CmykSpaceHandle space = cmyk_space_of(document);
  Buffer out = Buffer::transparent(rect);
  if (rect.is_empty()) return out;
  const std::int64_t width = rect.width();
  marblewick_base::parallel_bands(
      rect.y0, rect.y1, std::max<std::int64_t>(band_rows, 1),
      [&](std::int64_t, std::int64_t y_lo, std::int64_t y_hi) {
        const Rect chunk{rect.x0, static_cast<std::int32_t>(y_lo), rect.x1,
                         static_cast<std::int32_t>(y_hi)};
        std::vector<float> acc, samples, mask;
        stack->composite(chunk, acc, samples, mask);
        const std::span<Pixel> pixels(out.pixels.data() + (y_lo - rect.y0) * width,
                                      static_cast<std::size_t>((y_hi - y_lo) * width));
        // Without a space of its own the document converts through the
        // default chain, whatever space the thread had.
        marblewick_color::convert::with_cmyk_space(space, [&] { inks_to_rgba(acc, pixels); });
      });
  return out;
}

std::optional<Surface> flatten_cmyk(const doc::Document& document, const Rect& rect,
                                    const marblewick_color::PixelFormat& format, bool onto_white) {
  if (format.mode != ColorMode::Cmyk) return std::nullopt;
  std::optional<InkStack> stack = InkStack::new_(document);
  if (!stack) return std::nullopt;
  measure(stack->items);
  Surface out = Surface::new_(format);
  if (rect.is_empty()) return out;
  const std::int64_t rows = flatten_band_rows(rect.width());
  std::vector<float> acc, samples, mask, data;
  for (std::int64_t y = rect.y0; y < rect.y1; y += rows) {
    const Rect band{rect.x0, static_cast<std::int32_t>(y), rect.x1,
                    static_cast<std::int32_t>(std::min<std::int64_t>(y + rows, rect.y1))};
    stack->composite(band, acc, samples, mask);
    inks_to_samples(acc, static_cast<std::size_t>(band.area()), format.alpha, onto_white, data);
    out.write_region(band, data);
  }
  out.prune();
  return out;
}

std::int64_t flatten_band_rows(std::int64_t width) {
  constexpr std::int64_t BAND_PIXELS = 8388608;
  constexpr std::int64_t TILE_ROWS = 256;
  const std::int64_t w = std::max<std::int64_t>(width, 1);
  if (w > BAND_PIXELS) return TILE_ROWS;
  return (BAND_PIXELS / w + TILE_ROWS - 1) / TILE_ROWS * TILE_ROWS;
}

}  // namespace marblewick_compose::native
