// Generator fills: tile walks over the generator library's tile renderer,
// reached through the hook table until that renderer is installed.

#include "zelvo/zelvo-generators/integrations/compose.hpp"

#include "libs/base/memory.hpp"
#include "libs/base/panic.hpp"
#include "libs/compose/buffer.hpp"
#include "libs/raster/pixel.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace marblewick_compose::generator {
namespace {

using marblewick_geom::Rect;
using zelvo_generators::Parameters;
using zelvo_generators::RenderError;

constexpr std::string_view kCancelled = "generator rendering cancelled";

std::atomic<RenderTileFn>& render_tile_hook() {
  static std::atomic<RenderTileFn> hook{nullptr};
  return hook;
}

std::expected<Pixels, RenderError> render_tile(const Parameters& params, const Rect& bounds,
                                               const Rect& tile,
                                               const std::atomic<bool>& cancel) {
  const RenderTileFn hook = render_tile_hook().load(std::memory_order_acquire);
  if (hook == nullptr) {
    return std::unexpected(RenderError::invalid_parameters("generator rendering is not built yet"));
  }
  auto pixels = hook(params, bounds, tile, cancel);
  if (pixels && pixels->size() != tile.area()) {
    MW_PANIC("generator tile hook returned a pixel list that does not match its tile");
  }
  return pixels;
}

// body(tile) for the tiles of at most TILE_SIDE × TILE_SIDE covering
// `area`, row of tiles by row of tiles from the top-left corner; stops at
// the first failure and passes it on. Coordinates step in 64 bits, so the
// walk ends at the area's edge without passing the 32-bit limit.
template <class Body>
std::expected<void, std::string> walk_tiles(const Rect& area, Body&& body) {
  if (area.is_empty()) return {};
  for (std::int64_t y = area.y0; y < area.y1; y += TILE_SIDE) {
    for (std::int64_t x = area.x0; x < area.x1; x += TILE_SIDE) {
      const Rect tile{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                      static_cast<std::int32_t>(std::min<std::int64_t>(x + TILE_SIDE, area.x1)),
                      static_cast<std::int32_t>(std::min<std::int64_t>(y + TILE_SIDE, area.y1))};
      if (auto step = body(tile); !step) return step;
    }
  }
  return {};
}

bool fits_one_call(const Rect& rect) {
  return rect.width() <= MAX_CALL_SIDE && rect.height() <= MAX_CALL_SIDE &&
         rect.area() <= MAX_CALL_PIXELS;
}

// A zeroed list of `count` pixels, or nothing when memory refuses it.
std::optional<Pixels> zeroed_pixels(std::uint64_t count) {
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(Pixels::value_type)) {
    return std::nullopt;
  }
  if (!marblewick_base::fits_in_memory(count * sizeof(Pixels::value_type))) return std::nullopt;
  try {
    return Pixels(count);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

}  // namespace

Hooks install_hooks(const Hooks& hooks) {
  return {render_tile_hook().exchange(hooks.render_tile, std::memory_order_acq_rel)};
}

Hooks installed_hooks() { return {render_tile_hook().load(std::memory_order_acquire)}; }

std::expected<Pixels, std::string> render_cancel(const Parameters& params, const Rect& bounds,
                                                 const Rect& rect,
                                                 const std::atomic<bool>& cancel) {
  if (auto valid = params.validate(); !valid) return std::unexpected(std::move(valid.error()));
  if (cancel.load(std::memory_order_acquire)) return std::unexpected(std::string(kCancelled));
  if (rect.is_empty()) return Pixels{};

  const Rect inside = rect.intersect(bounds);
  if (inside == rect && fits_one_call(rect)) {
    auto pixels = render_tile(params, bounds, rect, cancel);
    if (!pixels) return std::unexpected(pixels.error().message());
    return std::move(*pixels);
  }

  std::optional<Pixels> out = zeroed_pixels(rect.area());
  if (!out) return std::unexpected(std::string("not enough memory for generator region"));
  const auto width = static_cast<std::size_t>(rect.width());
  auto walked = walk_tiles(inside, [&](const Rect& tile) -> std::expected<void, std::string> {
    auto pixels = render_tile(params, bounds, tile, cancel);
    if (!pixels) return std::unexpected(pixels.error().message());
    const auto tile_width = static_cast<std::size_t>(tile.width());
    for (std::int64_t row = 0; row < tile.height(); ++row) {
      const auto src = pixels->begin() + static_cast<std::ptrdiff_t>(row * tile.width());
      const std::size_t dst = static_cast<std::size_t>(tile.y0 - rect.y0 + row) * width +
                              static_cast<std::size_t>(tile.x0 - rect.x0);
      std::copy(src, src + static_cast<std::ptrdiff_t>(tile_width), out->begin() + dst);
    }
    return {};
  });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return std::move(*out);
}

Buffer render(const Parameters& params, const Rect& bounds, const Rect& rect) {
  static const std::atomic<bool> never{false};
  auto pixels = render_cancel(params, bounds, rect, never);
  if (!pixels || pixels->size() != rect.area()) return Buffer::transparent(rect);
  return Buffer{rect, std::move(*pixels)};
}

std::expected<marblewick_raster::Surface, std::string> surface(
    const Parameters& params, const Rect& bounds, const marblewick_color::PixelFormat& format,
    const std::atomic<bool>& cancel) {
  if (auto valid = params.validate(); !valid) return std::unexpected(std::move(valid.error()));
  const auto cancelled = [&] { return cancel.load(std::memory_order_acquire); };
  if (cancelled()) return std::unexpected(std::string(kCancelled));

  marblewick_raster::Surface out = marblewick_raster::Surface::new_(format);
  const std::size_t per_pixel = format.samples();
  auto walked = walk_tiles(bounds, [&](const Rect& tile) -> std::expected<void, std::string> {
    if (cancelled()) return std::unexpected(std::string(kCancelled));
    auto pixels = render_cancel(params, bounds, tile, cancel);
    if (!pixels) return std::unexpected(std::move(pixels.error()));
    std::vector<float> samples;
    try {
      samples.resize(pixels->size() * per_pixel);
    } catch (const std::bad_alloc&) {
      return std::unexpected(std::string("not enough memory for a generator tile"));
    }
    marblewick_raster::from_rgba_pixels(
        format, pixels->size(),
        std::span<const float>(pixels->data()->data(), pixels->size() * 4), samples);
    if (auto written = out.try_write_region(tile, samples); !written) {
      return std::unexpected(written.error().message());
    }
    return {};
  });
  if (!walked) return std::unexpected(std::move(walked.error()));
  if (cancelled()) return std::unexpected(std::string(kCancelled));
  out.prune();
  return out;
}

}  // namespace marblewick_compose::generator
