#include "libs/compose/fill_content.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include "libs/base/num_cast.hpp"
#include "libs/compose/bounds.hpp"
#include "libs/compose/ctx.hpp"
#include "libs/compose/effect_maps.hpp"
#include "libs/compose/effects/fx_maps.hpp"
#include "libs/compose/gradient_fill.hpp"
#include "libs/compose/effects/reach.hpp"
#include "libs/compose/layer_bounds.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/shape_split.hpp"
#include "libs/compose/single_layer.hpp"
#include "libs/doc/document.hpp"
#include "libs/vector/compiled_shape.hpp"
#include "zelvo/zelvo-generators/integrations/compose.hpp"

namespace marblewick_compose {
namespace {

namespace doc = marblewick_doc;
using marblewick_base::saturating_cast;
using marblewick_geom::Rect;

// Both sides overlap on both axes.
bool overlaps(const Rect& a, const Rect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

std::int32_t doubled(std::int32_t n) {
  return n > std::numeric_limits<std::int32_t>::max() / 2 ? std::numeric_limits<std::int32_t>::max()
                                                          : n * 2;
}

}  // namespace

Rect fill_frame(const doc::Layer& layer, const Rect& canvas) {
  Rect frame = canvas;
  if (const auto* fill = std::get_if<doc::Fill>(&layer.content)) {
    if (std::holds_alternative<doc::Fill::Generator>(fill->value)) return frame;
    if (const auto* g = std::get_if<doc::Fill::Gradient>(&fill->value); g && !g->align) return frame;
  }
  if (layer.mask && layer.mask->enabled) {
    const float outside = layer.mask->surface.default_pixel().front();
    if (outside <= 0.0f) {
      const Rect b = bounds::content_bounds(layer.mask->surface).intersect(frame);
      if (!b.is_empty()) frame = b;
    }
  }
  if (layer.vector_mask && layer.vector_mask->enabled && !layer.vector_mask->path.inverted) {
    if (const auto cb = layer.vector_mask->path.control_bounds()) {
      const Rect v{saturating_cast<std::int32_t>(std::floor((*cb)[0])),
                   saturating_cast<std::int32_t>(std::floor((*cb)[1])),
                   saturating_cast<std::int32_t>(std::ceil((*cb)[2])),
                   saturating_cast<std::int32_t>(std::ceil((*cb)[3]))};
      const Rect narrowed = v.intersect(frame);
      if (!narrowed.is_empty()) frame = narrowed;
    }
  }
  return frame;
}

Buffer render_fill(const doc::Fill& fill, const Rect& rect, const Rect& frame,
                   pattern::PreparedPatterns& patterns, std::optional<float> levels) {
  return std::visit(
      [&](const auto& kind) -> Buffer {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, doc::Fill::Solid>) {
          const std::array<float, 3> rgb = kind.value.to_rgb();
          Buffer out = Buffer::transparent(rect);
          std::fill(out.pixels.begin(), out.pixels.end(), Pixel{rgb[0], rgb[1], rgb[2], kind.value.alpha});
          return out;
        } else if constexpr (std::is_same_v<T, doc::Fill::Gradient>) {
          return gradient_fill::render_quantized(fill, rect, frame, levels);
        } else if constexpr (std::is_same_v<T, doc::Fill::Pattern>) {
          const auto tile = patterns.get(kind.id, kind.name);
          if (!tile) return Buffer::transparent(rect);
          const pattern::Placement placement = pattern::Placement::new_(
              frame, kind.link, kind.phase.first, kind.phase.second, kind.scale, kind.angle);
          Buffer out;
          out.rect = rect;
          out.pixels = pattern::render(*tile, placement, rect);
          return out;
        } else {
          return generator::render(kind.params, frame, rect);
        }
      },
      fill.value);
}

Buffer render_fill_content(const doc::Layer& layer, const doc::Fill& fill, const Rect& rect,
                           std::span<const doc::pattern::Pattern> patterns,
                           marblewick_color::ColorMode mode) {
  pattern::PreparedPatterns prepared(patterns, pattern::display_mode(mode));
  return render_fill(fill, rect, fill_frame(layer, rect), prepared, std::nullopt);
}

std::optional<Rect> soft_shape_frame(const doc::vector::ShapeLayer& shape,
                                     const marblewick_color::PixelFormat& format,
                                     const Rect& clip) {
  doc::vector::ShapeLayer hard;
  hard.path = shape.path;
  hard.path.inverted = false;
  hard.fill = shape.fill;
  hard.stroke = shape.stroke;
  hard.density = 1.0f;
  hard.feather = 0.0f;
  const auto compiled = marblewick_vector::CompiledShape::new_(hard, clip, 0.01);
  if (!compiled.extent) return std::nullopt;
  Rect box = compiled.extent->intersect(clip);
  if (box.is_empty()) return std::nullopt;

  // The content of one strip, when it has any.
  auto content = [&](const Rect& strip) -> std::optional<Rect> {
    const Rect c = compiled.render(format, strip).content_bounds();
    if (!overlaps(c, strip)) return std::nullopt;
    return c;
  };
  // Strips from the top edge downward, each twice as thick as the last.
  {
    bool found = false;
    for (std::int32_t y = box.y0, n = 1; y < box.y1; n = doubled(n)) {
      const std::int32_t end = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{y} + n, box.y1));
      if (const auto c = content({box.x0, y, box.x1, end})) {
        box.y0 = std::max(c->y0, y);
        found = true;
        break;
      }
      y = end;
    }
    if (!found) return std::nullopt;
  }
  for (std::int32_t y = box.y1, n = 1; y > box.y0; n = doubled(n)) {
    const std::int32_t start = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{y} - n, box.y0));
    if (const auto c = content({box.x0, start, box.x1, y})) {
      box.y1 = std::min(c->y1, y);
      break;
    }
    y = start;
  }
  {
    bool found = false;
    for (std::int32_t x = box.x0, n = 1; x < box.x1; n = doubled(n)) {
      const std::int32_t end = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x} + n, box.x1));
      if (const auto c = content({x, box.y0, end, box.y1})) {
        box.x0 = std::max(c->x0, x);
        found = true;
        break;
      }
      x = end;
    }
    if (!found) return std::nullopt;
  }
  for (std::int32_t x = box.x1, n = 1; x > box.x0; n = doubled(n)) {
    const std::int32_t start = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{x} - n, box.x0));
    if (const auto c = content({start, box.y0, x, box.y1})) {
      box.x1 = std::min(c->x1, x);
      return box;
    }
    x = start;
  }
  return std::nullopt;
}

std::optional<Rect> stroke_frame(const doc::Document& d, const doc::Layer& layer,
                                 const doc::effects::StrokeFx& stroke) {
  if (!std::holds_alternative<doc::effects::GradientPaint>(stroke.paint) || !effects::has_effects(layer))
    return std::nullopt;
  pattern::PreparedPatterns patterns(d.patterns, pattern::display_mode(d.mode));
  const Ctx ctx = Ctx::for_doc(d, patterns);
  const auto maps = effect_maps::effect_maps(layer, canvas_of(d), ctx);
  using doc::effects::StrokePosition;
  const float distance = stroke.position == StrokePosition::Outside  ? stroke.size
                         : stroke.position == StrokePosition::Center ? stroke.size * 0.5f
                                                                     : 0.0f;
  for (const effects::OutlineFrame& frame : maps->stroke_frames) {
    // The same 32-bit pattern: +0 for Inside, never -0.
    if (std::memcmp(&frame.distance, &distance, sizeof distance) == 0) return frame.rect;
  }
  return std::nullopt;
}

std::optional<SplitParts> split_parts(const doc::Layer& layer, const Rect& rect, const Ctx& ctx) {
  const auto* shape = std::get_if<doc::vector::ShapeLayer>(&layer.content);
  if (shape == nullptr || !shape->stroke) return std::nullopt;
  const auto parts = shape_split::split(*shape, ctx.canvas, ctx.depth);
  if (!parts) return std::nullopt;
  return SplitParts{surface_to_buffer(parts->first, rect), surface_to_buffer(parts->second, rect),
                    mask_vals(layer, rect, ctx)};
}

}  // namespace marblewick_compose
