#include "libs/compose/layer_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <variant>

#include "libs/base/num_cast.hpp"
#include "libs/compose/bounds.hpp"
#include "libs/compose/change_bounds.hpp"
#include "libs/compose/effects/reach.hpp"
#include "libs/doc/document.hpp"

namespace marblewick_compose {
namespace {

using marblewick_base::saturating_cast;
using marblewick_doc::Layer;
using marblewick_geom::Rect;
namespace doc = marblewick_doc;

constexpr Rect EMPTY{};

// Each edge moved out by m, saturating, whether or not the rectangle is empty.
Rect grow_any(const Rect& r, std::int64_t m) {
  constexpr auto sat = marblewick_base::saturating_narrow<std::int32_t, std::int64_t>;
  return {sat(r.x0 - m), sat(r.y0 - m), sat(r.x1 + m), sat(r.y1 + m)};
}

Rect grown(const Rect& r, std::int64_t m) { return r.is_empty() ? r : grow_any(r, m); }

std::int32_t floor_px(double v) { return saturating_cast<std::int32_t>(std::floor(v)); }
std::int32_t ceil_px(double v) { return saturating_cast<std::int32_t>(std::ceil(v)); }

// Control bounds with every coordinate rounded down.
std::optional<Rect> floored_rect(const doc::vector::Path& path) {
  auto b = path.control_bounds();
  if (!b) return std::nullopt;
  return Rect{floor_px((*b)[0]), floor_px((*b)[1]), floor_px((*b)[2]), floor_px((*b)[3])};
}

// Control bounds rounded outwards.
std::optional<Rect> outer_rect(const doc::vector::Path& path) {
  auto b = path.control_bounds();
  if (!b) return std::nullopt;
  return Rect{floor_px((*b)[0]), floor_px((*b)[1]), ceil_px((*b)[2]), ceil_px((*b)[3])};
}

bool positive_finite(float v) { return std::isfinite(v) && v > 0.0f; }
bool thin_density(float d) { return std::isfinite(d) && d < 1.0f; }

const doc::Group* group_of(const Layer& layer) { return std::get_if<doc::Group>(&layer.content); }
bool plain_group(const Layer& layer) {
  const doc::Group* g = group_of(layer);
  return g != nullptr && !g->artboard;
}
bool is_adjustment(const Layer& layer) {
  return std::holds_alternative<doc::adjust::Adjustment>(layer.content);
}

std::int32_t margin_of(const Layer& layer) {
  return effects::has_effects(layer) ? effects::margin(layer) : 0;
}

// Effects or knockout fill the transparency of a layer whose transparency
// does not shape it.
bool fills_transparency(const Layer& layer) {
  return !layer.advanced.transparency_shapes &&
         (layer.advanced.knockout != doc::advanced::Knockout::None || effects::has_effects(layer));
}

// The rendered pixels standing for a layer: a raster's surface, the cache of
// text, shape and smart-object layers; none for the other kinds.
const marblewick_raster::Surface* pixels_of(const Layer& layer) { return layer.surface(); }

bool surface_transparent_outside(const marblewick_raster::Surface& s) {
  const auto& format = s.format();
  if (!format.alpha) return false;
  const std::vector<float> px = s.default_pixel();
  const float alpha = px.back();
  return !std::isnan(alpha) && alpha <= 0.0f;
}

Rect union_all(std::span<const Layer> layers, auto&& per_child) {
  Rect r = EMPTY;
  for (const Layer& child : layers) {
    if (child.visible) r = r.union_(per_child(child));
  }
  return r;
}

}  // namespace

Rect canvas_of(const doc::Document& d) {
  constexpr std::uint32_t max_side = 2147483647u;
  return {0, 0, static_cast<std::int32_t>(std::min(d.width, max_side)),
          static_cast<std::int32_t>(std::min(d.height, max_side))};
}

std::optional<Rect> shape_bounds(const doc::vector::ShapeLayer& shape) {
  const bool stroked = shape.stroke && shape.stroke->width > 0.0f && shape.stroke->opacity > 0.0f;
  if (!shape.fill && !stroked) return std::nullopt;
  const std::optional<Rect> outer = outer_rect(shape.path);
  if (!outer) return std::nullopt;
  const std::int32_t c =
      shape.stroke && shape.stroke->opacity > 0.0f ? ceil_px(shape.stroke->width) : 0;
  const Rect r = grow_any(*outer, c);
  if (r.is_empty()) return std::nullopt;
  if (!shape.fill) return r;
  // A fill that shows outside its path reaches everywhere: a thin fill, and
  // an inverted path, which covers everything outside it.
  if (thin_density(shape.density) || shape.path.inverted) return UNBOUNDED_RECT;
  if (positive_finite(shape.feather)) {
    const std::int32_t pad = ceil_px(3.0 * std::min(double{shape.feather}, 1000.0));
    Rect feather = grow_any(*outer, 2);
    if (!feather.is_empty()) feather = grow_any(feather, std::int64_t{pad} + 2);
    return feather.is_empty() ? r : r.union_(feather);
  }
  return r;
}

const doc::vector::Path* effect_outline(const Layer& layer) {
  const auto* shape = std::get_if<doc::vector::ShapeLayer>(&layer.content);
  if (shape == nullptr) return nullptr;
  if (shape->stroke && shape->stroke->width > 0.0f &&
      shape->stroke->align != doc::vector::StrokeAlign::Inside)
    return nullptr;
  if (!shape->fill) return nullptr;
  const auto& subpaths = shape->path.subpaths;
  if (std::none_of(subpaths.begin(), subpaths.end(),
                   [](const auto& s) { return !s.knots.empty(); }))
    return nullptr;
  if (shape->path.inverted || thin_density(shape->density) || positive_finite(shape->feather))
    return nullptr;
  return &shape->path;
}

Rect effects_frame(const Layer& layer, const Rect& canvas) {
  if (const std::optional<Rect> p = paint_bounds(layer)) return *p;
  return layer_bounds(layer, canvas);
}

std::optional<Rect> paint_bounds(const Layer& layer) {
  const auto* shape = std::get_if<doc::vector::ShapeLayer>(&layer.content);
  if (shape == nullptr) return std::nullopt;
  const std::optional<Rect> r = floored_rect(shape->path);
  if (!r || r->is_empty()) return std::nullopt;
  return r;
}

Rect layer_bounds(const Layer& layer, const Rect& canvas) {
  if (fills_transparency(layer)) return canvas;
  return std::visit(
      [&](const auto& content) -> Rect {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, doc::Group>) {
          if (content.artboard) return content.artboard->rect;
          return union_all(content.children,
                           [&](const Layer& child) { return layer_bounds(child, canvas); });
        } else if constexpr (std::is_same_v<T, doc::adjust::Adjustment>) {
          return EMPTY;
        } else if constexpr (std::is_same_v<T, doc::Fill>) {
          return canvas;
        } else if constexpr (std::is_same_v<T, doc::vector::ShapeLayer>) {
          const Rect c = content.cache ? bounds::content_bounds(*content.cache) : EMPTY;
          Rect r = c;
          if (const std::optional<Rect> s = shape_bounds(content)) {
            const Rect clipped = s->intersect(canvas);
            if (!clipped.is_empty()) r = r.union_(clipped);
          }
          if (effect_outline(layer) != nullptr && effects::has_effects(layer)) {
            const std::optional<Rect> path = floored_rect(content.path);
            if (path && !path->is_empty()) r = r.union_(*path);
          }
          return r;
        } else {
          const marblewick_raster::Surface* s = pixels_of(layer);
          return s != nullptr ? bounds::content_bounds(*s) : EMPTY;
        }
      },
      layer.content);
}

bool transparent_outside(const Layer& layer) {
  if (is_adjustment(layer) || std::holds_alternative<doc::Fill>(layer.content)) return true;
  if (const doc::Group* g = group_of(layer)) {
    return std::all_of(g->children.begin(), g->children.end(), [](const Layer& child) {
      return !child.visible || transparent_outside(child);
    });
  }
  const marblewick_raster::Surface* s = pixels_of(layer);
  if (s == nullptr) return !std::holds_alternative<doc::Raster>(layer.content);
  return surface_transparent_outside(*s);
}

std::optional<Rect> composite_bounds(const Layer& layer, const Rect& canvas) {
  if (!transparent_outside(layer)) return std::nullopt;
  Rect b;
  if (plain_group(layer)) {
    b = EMPTY;
    for (const Layer& child : group_of(layer)->children) {
      if (!child.visible) continue;
      const std::optional<Rect> r = composite_bounds(child, canvas);
      if (!r) return std::nullopt;
      b = b.union_(*r);
    }
  } else if (is_adjustment(layer)) {
    return EMPTY;
  } else {
    b = layer_bounds(layer, canvas);
  }
  if (b.is_empty()) return EMPTY;
  const Rect r = grow_any(b, margin_of(layer)).intersect(canvas);
  return r.is_empty() ? EMPTY : r;
}

Rect effect_source_bounds(const Layer& layer, const Rect& canvas) {
  if (!plain_group(layer) || fills_transparency(layer)) return layer_bounds(layer, canvas);
  return union_all(group_of(layer)->children, [&](const Layer& child) {
    return grown(effect_source_bounds(child, canvas), margin_of(child));
  });
}

std::optional<Rect> shapeless_stroke_bounds(const Layer& layer) {
  const auto& adv = layer.advanced;
  if (adv.transparency_shapes || adv.knockout != doc::advanced::Knockout::None ||
      adv.blend_interior || layer.clipped || !layer.blend_if.is_default())
    return std::nullopt;
  if ((layer.mask && layer.mask->enabled) || (layer.vector_mask && layer.vector_mask->enabled))
    return std::nullopt;
  if (!transparent_outside(layer) || !effects::maps_are_local(layer.effects.items))
    return std::nullopt;
  if (!effects::has_effects(layer)) return std::nullopt;
  for (const doc::effects::Effect& e : layer.effects.items) {
    if (doc::effects::enabled(e) && !std::holds_alternative<doc::effects::StrokeEffect>(e))
      return std::nullopt;
  }
  const bool pixel_content = std::holds_alternative<doc::Raster>(layer.content) ||
                             std::holds_alternative<doc::TextLayer>(layer.content) ||
                             std::holds_alternative<doc::vector::ShapeLayer>(layer.content) ||
                             std::holds_alternative<doc::SmartObject>(layer.content);
  if (!pixel_content) return std::nullopt;
  const marblewick_raster::Surface* s = pixels_of(layer);
  Rect frame = s != nullptr ? bounds::content_bounds(*s) : EMPTY;
  if (effect_outline(layer) != nullptr) {
    if (const std::optional<Rect> p = paint_bounds(layer)) frame = frame.union_(*p);
  }
  return frame;
}

bool empty_in(const Layer& layer, const Rect& rect) {
  if (effects::has_effects(layer)) {
    std::optional<Rect> source = shapeless_stroke_bounds(layer);
    if (!source) source = effect_source_bounds(layer, UNBOUNDED_RECT);
    if (!transparent_outside(layer)) return false;
    const Rect s = grow_any(*source, margin_of(layer));
    const bool overlap_x = s.x0 < rect.x1 && rect.x0 < s.x1;
    const bool overlap_y = s.y0 < rect.y1 && rect.y0 < s.y1;
    return !(overlap_x && overlap_y);
  }
  if (group_of(layer) != nullptr || is_adjustment(layer) ||
      std::holds_alternative<doc::Fill>(layer.content))
    return false;
  const marblewick_raster::Surface* s = pixels_of(layer);
  if (s == nullptr) return true;
  return !s->has_tiles_in(rect) && surface_transparent_outside(*s);
}

namespace {

// What a change of the layer can touch in its document.
Rect reach(const Layer& layer, const Rect& canvas) {
  if (is_adjustment(layer) || change_bounds::reaches_below(layer)) return canvas;
  return composite_bounds(layer, canvas).value_or(canvas);
}

const Layer* find_by_id(std::span<const Layer> layers, doc::LayerId id) {
  for (const Layer& l : layers) {
    if (l.id == id) return &l;
    if (const doc::Group* g = group_of(l)) {
      if (const Layer* found = find_by_id(g->children, id)) return found;
    }
  }
  return nullptr;
}

void add_relayout(std::span<const Layer> layers, const doc::Document& before,
                  const Rect& before_canvas, const Rect& after_canvas, Rect& damage) {
  for (const Layer& l : layers) {
    if (l.visible && effects::spans_frame(l.effects)) {
      if (const Layer* b = find_by_id(before.layers, l.id)) {
        if (effects_frame(*b, before_canvas) != effects_frame(l, after_canvas)) {
          damage = damage.union_(reach(*b, before_canvas));
          damage = damage.union_(reach(l, after_canvas));
        }
      }
    }
    if (const doc::Group* g = group_of(l)) {
      add_relayout(g->children, before, before_canvas, after_canvas, damage);
    }
  }
}

bool opaque_fill(const doc::Fill& fill) {
  if (const auto* solid = std::get_if<doc::Fill::Solid>(&fill.value)) return solid->value.alpha >= 1.0f;
  if (const auto* g = std::get_if<doc::Fill::Gradient>(&fill.value)) {
    if (g->stops.empty()) return false;
    for (const auto& [position, color] : g->stops) {
      if (!(color.alpha >= 1.0f)) return false;
    }
    for (const auto& [position, opacity] : g->opacity_stops) {
      if (!(opacity >= 1.0f)) return false;
    }
    return true;
  }
  return false;
}

}  // namespace

Rect relayout_damage(const doc::Document& before, const doc::Document& after) {
  Rect damage = EMPTY;
  add_relayout(after.layers, before, canvas_of(before), canvas_of(after), damage);
  return damage;
}

bool occludes_below(const Layer& layer, marblewick_color::ColorMode mode) {
  const auto* fill = std::get_if<doc::Fill>(&layer.content);
  if (fill == nullptr || !opaque_fill(*fill)) return false;
  if (layer.fill_cache && layer.fill_cache->fill == *fill) return false;
  if (!layer.visible || layer.clipped || layer.blend != marblewick_color::blend::BlendMode::Normal)
    return false;
  if (!(layer.opacity >= 1.0f) || !(layer.fill_opacity >= 1.0f)) return false;
  if ((layer.mask && layer.mask->enabled) || (layer.vector_mask && layer.vector_mask->enabled))
    return false;
  if (effects::has_effects(layer) || layer.excluded_channels != 0) return false;
  using marblewick_color::ColorMode;
  const bool blend_if_counts =
      mode == ColorMode::Grayscale || mode == ColorMode::Rgb || mode == ColorMode::Duotone;
  return !blend_if_counts || layer.blend_if.is_default();
}

}  // namespace marblewick_compose
