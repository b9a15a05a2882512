#include "libs/vector/compiled_shape.hpp"

#include "libs/base/num_cast.hpp"
#include "libs/raster/allocation_error.hpp"
#include "libs/raster/pixel.hpp"
#include "libs/vector/feather.hpp"
#include "libs/vector/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace marblewick_vector {

namespace {

using marblewick_base::saturating_cast;
using marblewick_doc::vector::StrokeAlign;

std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// floor and ceil as saturating 32-bit integers, NaN giving 0, with an offset
// added in 64 bits.
std::int32_t floor_i32(double v, std::int64_t add = 0) {
  return clamp_i32(saturating_cast<std::int64_t>(std::floor(v)) + add);
}
std::int32_t ceil_i32(double v, std::int64_t add = 0) {
  return clamp_i32(saturating_cast<std::int64_t>(std::ceil(v)) + add);
}

// The pixels a rasterizer's accepted edges can touch; none when it has no
// edges or is inverted (inversion covers the whole plane).
std::optional<Rect> raster_extent(const Rasterizer& rasterizer) {
  if (rasterizer.inverted() || !rasterizer.bounds()) return std::nullopt;
  const raster::Bounds& b = *rasterizer.bounds();
  const Rect r{floor_i32(b.x0), floor_i32(b.y0), ceil_i32(b.x1, 1), ceil_i32(b.y1, 1)};
  if (r.is_empty()) return std::nullopt;
  return r;
}

// A present, non-empty extent or nothing.
std::optional<Rect> union_extent(const std::optional<Rect>& a, const std::optional<Rect>& b) {
  const bool has_a = a && !a->is_empty();
  const bool has_b = b && !b->is_empty();
  if (has_a && has_b) return a->union_(*b);
  if (has_a) return a;
  if (has_b) return b;
  return std::nullopt;
}

float density_of(float density) {
  return std::isfinite(density) ? std::clamp(density, 0.0f, 1.0f) : 1.0f;
}

// The coverage of a feathered fill, or Dense when its buffer is refused.
FillCoverage feathered(const ShapeLayer& shape, const Rasterizer& rasterizer, const Rect& area,
                       float density, float radius) {
  const float outside = feather_outside(rasterizer, area, density);
  const Rect region = feather_region(shape.path.control_bounds(), radius, area);
  if (region.is_empty()) return {FillCoverage::Feathered{{}, region, outside}};

  std::vector<float> values;
  const std::uint64_t count = region.area();
  const auto reserved = marblewick_raster::try_allocate(
      count * sizeof(float), [&] { values.resize(static_cast<std::size_t>(count)); });
  if (!reserved) return {FillCoverage::Dense{rasterizer, density}};
  rasterizer.render_into(region, values);
  if (density < 1.0f) {
    for (float& c : values) c = apply_density(c, density);
  }
  feather::gaussian(values, static_cast<std::size_t>(region.width()),
                    static_cast<std::size_t>(region.height()), radius);
  return {FillCoverage::Feathered{std::move(values), region, outside}};
}

std::optional<Rect> fill_extent(const FillCoverage& coverage) {
  if (const auto* plain = std::get_if<FillCoverage::Plain>(&coverage.value)) {
    return raster_extent(plain->rasterizer);
  }
  if (const auto* dense = std::get_if<FillCoverage::Dense>(&coverage.value)) {
    if (dense->density < 1.0f) return UNBOUNDED_EXTENT;
    return raster_extent(dense->rasterizer);
  }
  const auto& soft = std::get<FillCoverage::Feathered>(coverage.value);
  if (soft.outside > 0.0f) return UNBOUNDED_EXTENT;
  if (soft.rect.is_empty()) return std::nullopt;
  return soft.rect;
}

bool fully_closed(const marblewick_doc::vector::Path& path) {
  return std::all_of(path.subpaths.begin(), path.subpaths.end(),
                     [](const auto& subpath) { return subpath.closed; });
}

stroke::StrokeGeometry stroke_geometry(const marblewick_doc::vector::ShapeStroke& s) {
  const double width = std::max(double{s.width}, 0.0);
  stroke::StrokeGeometry g;
  g.dashes.reserve(s.dashes.size());
  for (float d : s.dashes) g.dashes.push_back(double{d} * width);
  g.width = width;
  g.miter_limit = std::max(double{s.miter_limit}, 1.0);
  g.dash_offset = double{s.dash_offset} * width;
  g.cap = s.cap;
  g.join = s.join;
  return g;
}

}  // namespace

float feather_outside(const Rasterizer& rasterizer, const Rect& area, float density) {
  const std::int32_t x = clamp_i32(std::int64_t{area.x0} - 1000000);
  const std::int32_t y = clamp_i32(std::int64_t{area.y0} - 1000000);
  const std::vector<float> pixel = rasterizer.render({x, y, x + 1, y + 1});
  if (pixel.empty()) return 0.0f;
  return density < 1.0f ? apply_density(pixel[0], density) : pixel[0];
}

Rect feather_region(const std::optional<marblewick_doc::vector::ControlBounds>& bounds,
                    float radius, const Rect& area) {
  if (!bounds) return {0, 0, 0, 0};
  const auto num = [](double v) { return std::isnan(v) ? 0.0 : v; };
  Rect region{floor_i32(num((*bounds)[0]), -2), floor_i32(num((*bounds)[1]), -2),
              ceil_i32(num((*bounds)[2]), 2), ceil_i32(num((*bounds)[3]), 2)};
  if (!region.is_empty()) {
    region = region.grow(saturating_cast<std::int32_t>(std::ceil(3.0 * double{radius})) + 2);
  }
  region = region.intersect(area);
  if (region.is_empty()) return {0, 0, 0, 0};
  return region;
}

CompiledShape CompiledShape::new_(const ShapeLayer& shape, const Rect& rect, double tolerance) {
  const auto& path = shape.path;
  const Box bounds = path.control_bounds().value_or(Box{0.0, 0.0, 0.0, 0.0});
  const Box area{static_cast<double>(rect.x0), static_cast<double>(rect.y0),
                 static_cast<double>(rect.x1), static_cast<double>(rect.y1)};
  Rasterizer fill_raster = fill_rasterizer(path, tolerance);

  CompiledShape out;
  std::optional<Rect> extent_of_fill;
  if (shape.fill) {
    const float d = density_of(shape.density);
    const bool feathers = std::isfinite(shape.feather) && shape.feather > 0.0f;
    FillCoverage coverage;
    if (feathers) {
      coverage = feathered(shape, fill_raster, rect, d, std::min(shape.feather, MAX_FEATHER));
    } else if (d < 1.0f) {
      coverage = {FillCoverage::Dense{fill_raster, d}};
    } else {
      coverage = {FillCoverage::Plain{fill_raster}};
    }
    extent_of_fill = fill_extent(coverage);
    out.fill = Fill{std::move(coverage), Paint::from_fill(*shape.fill, bounds, area)};
  }

  std::optional<Rect> extent_of_stroke;
  if (shape.stroke && shape.stroke->width > 0.0f && shape.stroke->opacity > 0.0f) {
    const auto& s = *shape.stroke;
    stroke::StrokeGeometry geometry = stroke_geometry(s);
    if (fully_closed(path) && s.align != StrokeAlign::Center) {
      // Twice the width, clipped to one side of the path.
      geometry.width *= 2.0;
      out.stroke_clip = StrokeClip{fill_raster, s.align == StrokeAlign::Inside};
    }
    Rasterizer outline = stroke_rasterizer(path, geometry, tolerance);
    extent_of_stroke = raster_extent(outline);
    out.stroke = Stroke{std::move(outline), Paint::from_fill(s.paint, bounds, area),
                        std::min(1.0f, s.opacity)};
  }

  out.extent = union_extent(extent_of_fill, extent_of_stroke);
  if (shape.fill && path.inverted) out.extent = UNBOUNDED_EXTENT;
  return out;
}

void CompiledShape::paint_fill(const Rect& rect, std::span<const float> coverage,
                               std::span<Rgba> pixels) const {
  if (!fill || rect.is_empty()) return;
  const std::int64_t w = rect.width();
  std::size_t i = 0;
  for (std::int64_t y = rect.y0; y < rect.y1; ++y) {
    for (std::int64_t x = rect.x0; x < rect.x0 + w; ++x, ++i) {
      const float c = coverage[i];
      if (!(c > 0.0f)) continue;
      Rgba color = fill->paint.at(static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5);
      color[3] *= c;
      pixels[i] = color;
    }
  }
}

void CompiledShape::paint_stroke(const Rect& rect, std::span<Rgba> pixels) const {
  if (!stroke || rect.is_empty()) return;
  std::vector<float> coverage = stroke->rasterizer.render(rect);
  if (stroke_clip) {
    const std::vector<float> clip = stroke_clip->rasterizer.render(rect);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
      coverage[i] *= stroke_clip->inside ? clip[i] : 1.0f - clip[i];
    }
  }
  const std::int64_t w = rect.width();
  std::size_t i = 0;
  for (std::int64_t y = rect.y0; y < rect.y1; ++y) {
    for (std::int64_t x = rect.x0; x < rect.x0 + w; ++x, ++i) {
      const float c = coverage[i];
      if (!(c > 0.0f)) continue;
      const Rgba s = stroke->paint.at(static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5);
      const float weight = c * s[3] * stroke->opacity;
      Rgba& p = pixels[i];
      const float a = p[3];
      const float alpha = a * (1.0f - weight) + weight;
      if (alpha > 0.0f) {
        for (std::size_t k = 0; k < 3; ++k) {
          p[k] = ((1.0f - weight) * a * p[k] + weight * s[k]) / alpha;
        }
      }
      p[3] = alpha;
    }
  }
}

std::vector<Rgba> CompiledShape::render_rgba(const Rect& rect) const {
  std::vector<Rgba> pixels(static_cast<std::size_t>(rect.area()), Rgba{0.0f, 0.0f, 0.0f, 0.0f});
  if (pixels.empty()) return pixels;
  if (fill) paint_fill(rect, fill->coverage.render(rect), pixels);
  paint_stroke(rect, pixels);
  return pixels;
}

void rgba_to_samples(const PixelFormat& format, std::span<const Rgba> pixels,
                     std::span<float> samples) {
  const std::size_t spp = format.samples();
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::span<float> out = samples.subspan(i * spp, spp);
    if (pixels[i][3] > 0.0f) {
      marblewick_raster::from_rgba_into(format, pixels[i], out);
    } else {
      std::fill(out.begin(), out.end(), 0.0f);
    }
  }
}

bool has_visible_pixel(const PixelFormat& format, std::span<const float> samples) {
  const std::size_t spp = format.samples();
  if (format.alpha) {
    for (std::size_t i = spp - 1; i < samples.size(); i += spp) {
      if (samples[i] > 0.0f) return true;
    }
    return false;
  }
  return std::any_of(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
}

BandResult rgba_pieces(const PixelFormat& format, const Rect& rect, std::span<const Rgba> pixels) {
  BandResult pieces;
  if (rect.is_empty()) return pieces;
  const std::size_t spp = format.samples();
  const std::int64_t width = rect.width();
  constexpr std::int64_t T = marblewick_geom::TILE_SIZE;
  // Tile columns are aligned to multiples of 256, also left of 0.
  const std::int64_t first = std::int64_t{rect.x0} >> marblewick_geom::TILE_SHIFT;
  const std::int64_t last = (std::int64_t{rect.x1} - 1) >> marblewick_geom::TILE_SHIFT;
  for (std::int64_t j = first; j <= last; ++j) {
    const std::int64_t px0 = std::max<std::int64_t>(rect.x0, j * T);
    const std::int64_t px1 = std::min<std::int64_t>(rect.x1, (j + 1) * T);
    const auto pw = static_cast<std::size_t>(px1 - px0);
    BandPiece piece{
        {static_cast<std::int32_t>(px0), rect.y0, static_cast<std::int32_t>(px1), rect.y1},
        std::vector<float>(pw * static_cast<std::size_t>(rect.height()) * spp)};
    for (std::int64_t row = 0; row < rect.height(); ++row) {
      const auto from = static_cast<std::size_t>(row * width + (px0 - rect.x0));
      rgba_to_samples(format, pixels.subspan(from, pw),
                      std::span<float>(piece.samples)
                          .subspan(static_cast<std::size_t>(row) * pw * spp, pw * spp));
    }
    if (has_visible_pixel(format, piece.samples)) pieces.push_back(std::move(piece));
  }
  return pieces;
}

marblewick_raster::Surface CompiledShape::render(const PixelFormat& format,
                                                 const Rect& rect) const {
  marblewick_raster::Surface surface = marblewick_raster::Surface::new_(format);
  if (!extent) return surface;
  const Rect area = rect.intersect(*extent);
  if (area.is_empty()) return surface;
  render_bands(surface, area,
               [&](const Rect& band) { return rgba_pieces(format, band, render_rgba(band)); });
  return surface;
}

marblewick_raster::Surface render_shape(const ShapeLayer& shape, const PixelFormat& format,
                                        const Rect& rect) {
  return CompiledShape::new_(shape, rect, FILL_TOLERANCE).render(format, rect);
}

}  // namespace marblewick_vector
