// Pattern tiles: conversion to the document's look, premultiplied storage,
// bilinear wrap-around sampling, placement on the canvas, and the per-render
// cache whose slots are each built once.

#include "libs/compose/pattern.hpp"

#include "libs/base/memory.hpp"
#include "libs/base/num_cast.hpp"
#include "libs/base/once_cell.hpp"
#include "libs/raster/pixel.hpp"

#include <cmath>
#include <new>
#include <numbers>
#include <stdexcept>

namespace marblewick_compose::pattern {
namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::pattern::Pattern;

// Width × height in 64 bits: 65,536 × 65,537 must not wrap to a small count.
std::uint64_t pixel_count(const Pattern& p) {
  return std::uint64_t{p.width} * std::uint64_t{p.height};
}

bool renderable(const Pattern& p) {
  return p.width != 0 && p.height != 0 && pixel_count(p) <= MAX_PATTERN_PIXELS;
}

// A pixel seen through `mode` and back, for the modes that change its look.
std::array<float, 4> through_mode(ColorMode mode, std::array<float, 4> px) {
  const auto [r, g, b, a] = px;
  switch (mode) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone: {
      const float grey[2] = {marblewick_raster::luma(r, g, b), a};
      return marblewick_raster::to_rgba(PixelFormat{ColorMode::Grayscale, SampleType::F32, true},
                                        grey);
    }
    case ColorMode::Cmyk: {
      const std::array<float, 4> ink = marblewick_color::convert::rgb_to_cmyk({r, g, b});
      const float samples[5] = {ink[0], ink[1], ink[2], ink[3], a};
      return marblewick_raster::to_rgba(PixelFormat{ColorMode::Cmyk, SampleType::F32, true},
                                        samples);
    }
    default: return px;
  }
}

std::shared_ptr<const Tile> build_tile(const Pattern& pattern, ColorMode mode) {
  std::vector<std::array<float, 4>> pixels = pattern_rgba(pattern, mode);
  if (pixels.empty()) return nullptr;
  for (auto& px : pixels) {
    px[0] *= px[3];
    px[1] *= px[3];
    px[2] *= px[3];
  }
  auto tile = std::make_shared<Tile>();
  tile->width = pattern.width;
  tile->height = pattern.height;
  tile->pixels = std::move(pixels);
  return tile;
}

// The non-negative remainder of i by n (n ≥ 1).
std::int64_t wrap(std::int64_t i, std::int64_t n) {
  const std::int64_t r = i % n;
  return r < 0 ? r + n : r;
}

}  // namespace

std::vector<std::array<float, 4>> pattern_rgba(const Pattern& pattern, ColorMode mode) {
  if (!renderable(pattern)) return {};
  const std::uint64_t count = pixel_count(pattern);
  // Up to a gigabyte for the largest pattern: ask the system first.
  if (!marblewick_base::fits_in_memory(count * sizeof(std::array<float, 4>))) return {};
  std::vector<std::array<float, 4>> pixels;
  try {
    pixels.resize(count);
  } catch (const std::bad_alloc&) {
    return {};
  } catch (const std::length_error&) {
    return {};
  }
  // The pattern's tile rectangle; width and height are at most 2^26 here.
  const marblewick_geom::Rect rect{0, 0, static_cast<std::int32_t>(pattern.width),
                                   static_cast<std::int32_t>(pattern.height)};
  pattern.surface.read_rgba_into(rect, pixels);

  const bool changes_look = mode == ColorMode::Bitmap || mode == ColorMode::Grayscale ||
                            mode == ColorMode::Cmyk || mode == ColorMode::Duotone;
  if (changes_look && pattern.surface.format().mode != mode) {
    for (auto& px : pixels) px = through_mode(mode, px);
  }
  return pixels;
}

std::shared_ptr<const Tile> Tile::new_(const Pattern& pattern) {
  return build_tile(pattern, ColorMode::Rgb);
}

std::array<float, 4> Tile::sample(double u, double v) const {
  const double fu = std::floor(u - 0.5);
  const double fv = std::floor(v - 0.5);
  const double fx = (u - 0.5) - fu;
  const double fy = (v - 0.5) - fv;
  const std::int64_t w = width;
  const std::int64_t h = height;
  const std::int64_t x0 = wrap(marblewick_base::saturating_cast<std::int64_t>(fu), w);
  const std::int64_t y0 = wrap(marblewick_base::saturating_cast<std::int64_t>(fv), h);
  const std::int64_t x1 = x0 + 1 == w ? 0 : x0 + 1;
  const std::int64_t y1 = y0 + 1 == h ? 0 : y0 + 1;

  const struct {
    std::int64_t x, y;
    double weight;
  } taps[4] = {
      {x0, y0, (1.0 - fx) * (1.0 - fy)},
      {x1, y0, fx * (1.0 - fy)},
      {x0, y1, (1.0 - fx) * fy},
      {x1, y1, fx * fy},
  };
  double sum[4] = {0.0, 0.0, 0.0, 0.0};
  for (const auto& tap : taps) {
    if (tap.weight == 0.0) continue;
    const std::array<float, 4>& px = pixels[static_cast<std::size_t>(tap.y * w + tap.x)];
    for (int k = 0; k < 4; ++k) sum[k] += static_cast<double>(px[k]) * tap.weight;
  }
  if (!(sum[3] > 0.0)) return {0.0f, 0.0f, 0.0f, 0.0f};
  return {static_cast<float>(sum[0] / sum[3]), static_cast<float>(sum[1] / sum[3]),
          static_cast<float>(sum[2] / sum[3]), static_cast<float>(std::fmin(sum[3], 1.0))};
}

Placement Placement::new_(const marblewick_geom::Rect& frame, bool link, float phase_x,
                          float phase_y, float scale, float angle) {
  Placement p;
  p.origin_x = phase_x;
  p.origin_y = phase_y;
  if (link && !frame.is_empty()) {
    p.origin_x += frame.x0;
    p.origin_y += frame.y0;
  }
  const double theta = static_cast<double>(angle) * std::numbers::pi / 180.0;
  p.cos = std::cos(theta);
  p.sin = std::sin(theta);
  p.inverse_scale = std::isfinite(scale) && scale > 0.001f ? 1.0 / static_cast<double>(scale) : 1.0;
  return p;
}

std::array<double, 2> Placement::map(std::int32_t x, std::int32_t y) const {
  const double dx = x + 0.5 - origin_x;
  const double dy = y + 0.5 - origin_y;
  return {(cos * dx - sin * dy) * inverse_scale, (sin * dx + cos * dy) * inverse_scale};
}

std::vector<std::array<float, 4>> render(const Tile& tile, const Placement& placement,
                                         const marblewick_geom::Rect& target) {
  std::vector<std::array<float, 4>> out(target.area());
  std::size_t i = 0;
  for (std::int64_t y = target.y0; y < target.y1; ++y) {
    for (std::int64_t x = target.x0; x < target.x1; ++x) {
      const auto [u, v] =
          placement.map(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
      out[i++] = tile.sample(u, v);
    }
  }
  return out;
}

ColorMode display_mode(ColorMode mode) {
  switch (mode) {
    case ColorMode::Bitmap:
    case ColorMode::Duotone: return ColorMode::Grayscale;
    case ColorMode::Indexed:
    case ColorMode::Multichannel: return ColorMode::Rgb;
    default: return mode;
  }
}

PreparedPatterns::PreparedPatterns(std::span<const Pattern> patterns, ColorMode mode,
                                   std::uint64_t budget)
    : patterns_(patterns), mode_(mode), budget_(budget) {}

PreparedPatterns::~PreparedPatterns() = default;

std::uint64_t PreparedPatterns::charged() const {
  std::lock_guard lock(mutex_);
  return charged_;
}

std::shared_ptr<const Tile> PreparedPatterns::get(std::string_view id,
                                                  std::string_view name) const {
  const Pattern* pattern = marblewick_doc::pattern::find(patterns_, id, name);
  if (pattern == nullptr || !renderable(*pattern)) return nullptr;
  const std::uint64_t bytes = pixel_count(*pattern) * 16;

  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(mutex_);
    if (auto it = slots_.find(pattern); it != slots_.end()) {
      slot = it->second;
    } else if (slots_.size() < MAX_CACHED_PATTERNS && budget_ - charged_ >= bytes) {
      slot = std::make_shared<Slot>();
      slots_.emplace(pattern, slot);
      charged_ += bytes;
    }
  }
  // Built outside the lock; callers of the same slot wait for one build.
  if (slot) return slot->get_or_build([&] { return build_tile(*pattern, mode_); });
  if (pixel_count(*pattern) > MAX_UNCACHED_PIXELS) return nullptr;
  return build_tile(*pattern, mode_);
}

}  // namespace marblewick_compose::pattern
