#include "zelvo/zelvo-tiled/integrations/zv_vector.hpp"

#include "libs/base/memory.hpp"
#include "libs/vector/compiled_shape.hpp"
#include "libs/vector/coverage.hpp"
#include "libs/vector/feather.hpp"
#include "libs/vector/flatten.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace marblewick_vector::zv_tiled {

namespace {

using marblewick_color::ColorMode;
using marblewick_color::PixelFormat;
using marblewick_color::SampleType;
using marblewick_doc::vector::ShapeLayer;
using marblewick_raster::Surface;
namespace interrupt = marblewick_raster::interrupt;

using Failure = std::unexpected<std::string>;

Failure fail(std::string_view inner) { return Failure(shape_geometry_message(inner)); }

// Sizes a buffer through `allocate` once `bytes` is admitted against
// available memory; a refusal or a failed allocation is the message.
template <class Allocate>
std::expected<void, std::string> reserve(std::uint64_t bytes, Allocate&& allocate) {
  if (!marblewick_base::fits_in_memory(bytes)) return fail(ALLOCATION_FAILED);
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    return fail(ALLOCATION_FAILED);
  } catch (const std::length_error&) {
    return fail(ALLOCATION_FAILED);
  }
  return {};
}

// Rows and lines done, reported as a fraction of all of them.
class Progress {
 public:
  Progress(const interrupt::ProgressSink& sink, std::uint64_t total) : sink_(sink), total_(total) {}
  void step() {
    ++done_;
    if (sink_ && total_ > 0)
      sink_(static_cast<float>(static_cast<double>(done_) / static_cast<double>(total_)));
  }

 private:
  const interrupt::ProgressSink& sink_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
};

// The feathered fill's coverage in a tiled grey float surface whose default
// pixel is the outside value: the region rendered row by row, then blurred
// row by row and column by column with the extended-box passes.
struct FeatherPlan {
  Rasterizer rasterizer;  // the path's fill
  Rect region;
  float outside = 0.0f;
  float radius = 0.0f;
  float density = 1.0f;
};

std::expected<void, std::string> build_feathered(const FeatherPlan& plan, Surface& coverage,
                                                 const interrupt::CancelCheck& cancel,
                                                 Progress& progress) {
  const Rect& region = plan.region;
  if (region.is_empty()) return {};
  for (std::int32_t y = region.y0; y < region.y1; ++y) {
    if (cancel()) return fail(CANCELLED);
    const Rect row{region.x0, y, region.x1, y + 1};
    std::vector<float> values = plan.rasterizer.render(row);
    if (plan.density < 1.0f) {
      for (float& c : values) c = apply_density(c, plan.density);
    }
    if (auto written = coverage.try_write_region(row, values); !written) {
      return fail(written.error().message());
    }
    progress.step();
  }

  const feather::Kernel kernel = feather::kernel(plan.radius);
  std::vector<float> copy;
  const auto longest = static_cast<std::size_t>(std::max(region.width(), region.height()));
  if (auto reserved =
          reserve(std::uint64_t{longest} * sizeof(float), [&] { copy.resize(longest); });
      !reserved) {
    return reserved;
  }
  // Rows, then columns: each line read, blurred and written back.
  const auto blur = [&](const Rect& line) -> std::expected<void, std::string> {
    if (cancel()) return fail(CANCELLED);
    auto values = coverage.try_read_region(line);
    if (!values) return fail(values.error().message());
    feather::blur_line(*values, copy, kernel);
    if (auto written = coverage.try_write_region(line, *values); !written) {
      return fail(written.error().message());
    }
    progress.step();
    return {};
  };
  for (std::int32_t y = region.y0; y < region.y1; ++y) {
    if (auto done = blur({region.x0, y, region.x1, y + 1}); !done) return done;
  }
  for (std::int32_t x = region.x0; x < region.x1; ++x) {
    if (auto done = blur({x, region.y0, x + 1, region.y1}); !done) return done;
  }
  return {};
}

}  // namespace

std::string shape_geometry_message(std::string_view inner) {
  std::string text;
  text.reserve(MESSAGE_PREFIX.size() + inner.size() + MESSAGE_SUFFIX.size());
  text.append(MESSAGE_PREFIX).append(inner).append(MESSAGE_SUFFIX);
  return text;
}

std::expected<Surface, std::string> try_render_shape_tiled(
    const ShapeLayer& shape, const PixelFormat& format, const Rect& rect,
    const interrupt::CancelCheck& cancel, const interrupt::ProgressSink& progress) {
  if (cancel()) return fail(CANCELLED);
  if (auto valid = flatten::validate_shape(shape.path, shape.stroke); !valid) {
    return fail(valid.error());
  }

  // The unfeathered compile supplies the paints, the stroke, the extent and
  // the coverage of unfeathered fills.
  ShapeLayer unfeathered = shape;
  unfeathered.feather = 0.0f;
  unfeathered.cache.reset();
  const CompiledShape compiled = CompiledShape::new_(unfeathered, rect, FILL_TOLERANCE);

  std::optional<FeatherPlan> feathered;
  if (shape.fill && std::isfinite(shape.feather) && shape.feather > 0.0f) {
    FeatherPlan plan;
    plan.rasterizer = fill_rasterizer(shape.path, FILL_TOLERANCE);
    plan.radius = std::min(shape.feather, MAX_FEATHER);
    plan.density = std::isfinite(shape.density) ? std::clamp(shape.density, 0.0f, 1.0f) : 1.0f;
    plan.outside = feather_outside(plan.rasterizer, rect, plan.density);
    plan.region = feather_region(shape.path.control_bounds(), plan.radius, rect);
    feathered = std::move(plan);
  }

  // The rows to render.
  std::optional<Rect> area;
  if (feathered && feathered->outside > 0.0f) {
    area = rect;
  } else if (feathered) {
    const Rect region = feathered->region;
    area =
        compiled.extent && !compiled.extent->is_empty() ? region.union_(*compiled.extent) : region;
  } else {
    area = compiled.extent;
  }
  if (area) area = area->intersect(rect);

  const std::uint64_t region_lines =
      feathered ? static_cast<std::uint64_t>(feathered->region.area() > 0
                                                 ? 2 * feathered->region.height() +
                                                       feathered->region.width()
                                                 : 0)
                : 0;
  const std::uint64_t area_rows =
      area && !area->is_empty() ? static_cast<std::uint64_t>(area->height()) : 0;
  Progress done(progress, region_lines + area_rows);

  const PixelFormat grey{ColorMode::Grayscale, SampleType::F32, false};
  const float outside = feathered ? feathered->outside : 0.0f;
  Surface coverage = Surface::with_default(grey, std::span<const float>(&outside, 1));
  if (feathered) {
    if (auto built = build_feathered(*feathered, coverage, cancel, done); !built) {
      return std::unexpected(built.error());
    }
  }

  Surface out = Surface::new_(format);
  if (!area || area->is_empty()) return out;

  const auto width = static_cast<std::size_t>(area->width());
  const std::size_t spp = format.samples();
  std::vector<Rgba> pixels;
  std::vector<float> samples;
  if (auto reserved = reserve(std::uint64_t{width} * sizeof(Rgba), [&] { pixels.resize(width); });
      !reserved) {
    return std::unexpected(reserved.error());
  }
  if (auto reserved =
          reserve(std::uint64_t{width} * spp * sizeof(float), [&] { samples.resize(width * spp); });
      !reserved) {
    return std::unexpected(reserved.error());
  }

  for (std::int32_t y = area->y0; y < area->y1; ++y) {
    if (cancel()) return fail(CANCELLED);
    const Rect row{area->x0, y, area->x1, y + 1};
    std::fill(pixels.begin(), pixels.end(), Rgba{0.0f, 0.0f, 0.0f, 0.0f});
    if (compiled.fill) {
      std::vector<float> cover;
      if (feathered) {
        cover.assign(width, feathered->outside);
        const Rect inside = row.intersect(feathered->region);
        if (!inside.is_empty()) {
          auto values = coverage.try_read_region(inside);
          if (!values) return fail(values.error().message());
          std::copy(values->begin(), values->end(),
                    cover.begin() + static_cast<std::ptrdiff_t>(inside.x0 - row.x0));
        }
      } else {
        cover = compiled.fill->coverage.render(row);
      }
      compiled.paint_fill(row, cover, pixels);
    }
    compiled.paint_stroke(row, pixels);
    rgba_to_samples(format, pixels, samples);

    // Tile-column pieces with a visible pixel.
    constexpr std::int64_t T = marblewick_geom::TILE_SIZE;
    const std::int64_t first = std::int64_t{row.x0} >> marblewick_geom::TILE_SHIFT;
    const std::int64_t last = (std::int64_t{row.x1} - 1) >> marblewick_geom::TILE_SHIFT;
    for (std::int64_t j = first; j <= last; ++j) {
      const std::int64_t x0 = std::max<std::int64_t>(row.x0, j * T);
      const std::int64_t x1 = std::min<std::int64_t>(row.x1, (j + 1) * T);
      const std::span<const float> piece = std::span<const float>(samples).subspan(
          static_cast<std::size_t>(x0 - row.x0) * spp, static_cast<std::size_t>(x1 - x0) * spp);
      if (!has_visible_pixel(format, piece)) continue;
      const Rect piece_rect{static_cast<std::int32_t>(x0), y, static_cast<std::int32_t>(x1), y + 1};
      if (auto written = out.try_write_region(piece_rect, piece); !written) {
        return fail(written.error().message());
      }
    }
    done.step();
  }
  return out;
}

}  // namespace marblewick_vector::zv_tiled
