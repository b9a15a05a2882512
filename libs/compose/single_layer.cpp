#include "libs/compose/single_layer.hpp"

#include <variant>

#include "libs/compose/ctx.hpp"
#include "libs/compose/fill_content.hpp"
#include "libs/compose/gradient_fill.hpp"
#include "libs/compose/pattern.hpp"
#include "libs/compose/render_scope.hpp"
#include "libs/compose/stack.hpp"
#include "libs/doc/document.hpp"

namespace marblewick_compose {
namespace {

void collect_tones(std::span<const marblewick_doc::Layer> layers, std::size_t depth,
                   std::vector<const marblewick_doc::adjust::Adjustment*>& out) {
  namespace adj = marblewick_doc::adjust;
  for (const marblewick_doc::Layer& layer : layers) {
    if (out.size() >= MAX_PREPARED_TONES) return;
    if (!layer.visible) continue;
    if (const auto* a = std::get_if<adj::Adjustment>(&layer.content)) {
      if (std::holds_alternative<adj::Levels>(*a) || std::holds_alternative<adj::Curves>(*a)) {
        out.push_back(a);
      }
    } else if (const auto* g = std::get_if<marblewick_doc::Group>(&layer.content)) {
      if (depth < 64) collect_tones(g->children, depth + 1, out);
    }
  }
}

// Oversized renders give the empty buffer.
constexpr std::uint64_t MAX_RENDER_PIXELS = 1073741824;

std::optional<Buffer> fill_content(const marblewick_doc::Layer& layer,
                                   const marblewick_doc::Fill& fill,
                                   const marblewick_geom::Rect& rect, const Ctx& ctx) {
  if (layer.fill_cache && layer.fill_cache->fill == fill) {
    return surface_to_buffer(layer.fill_cache->surface, rect);
  }
  const marblewick_geom::Rect frame = fill_frame(layer, ctx.canvas);
  if (ctx.mode == marblewick_color::ColorMode::Cmyk) {
    const bool solid = std::holds_alternative<marblewick_doc::Fill::Solid>(fill.value);
    const marblewick_geom::Rect target = solid ? marblewick_geom::Rect{0, 0, 1, 1} : rect;
    if (const auto cmyk = gradient_fill::render_cmyk_fill(fill, target, frame, ctx.depth)) {
      if (!solid) return surface_to_buffer(*cmyk, rect);
      const Buffer one = surface_to_buffer(*cmyk, target);
      Buffer out = Buffer::transparent(rect);
      std::fill(out.pixels.begin(), out.pixels.end(), one.pixels.front());
      return out;
    }
  }
  std::optional<float> levels;
  if (ctx.depth == marblewick_color::SampleType::U8) levels = 255.0f;
  if (ctx.depth == marblewick_color::SampleType::U16) levels = 32768.0f;
  return render_fill(fill, rect, frame, *ctx.patterns, levels);
}

}  // namespace

Buffer render_layer(const marblewick_doc::Layer& layer, const marblewick_geom::Rect& rect) {
  if (rect.area() > MAX_RENDER_PIXELS) return Buffer::empty();
  Buffer out = Buffer::transparent(rect);
  pattern::PreparedPatterns patterns({}, marblewick_color::ColorMode::Rgb);
  const Ctx ctx = Ctx::standalone(layer, rect, patterns);
  composite_stack_at(std::span(&layer, 1), out, ctx, true, false);
  return out;
}

Buffer render_layer_in(const marblewick_doc::Document& doc, const marblewick_doc::Layer& layer,
                       const marblewick_geom::Rect& rect) {
  if (rect.is_empty()) return Buffer::transparent(rect);
  if (rect.area() > MAX_RENDER_PIXELS) return Buffer::empty();
  pattern::PreparedPatterns patterns(doc.patterns, pattern::display_mode(doc.mode));
  const Ctx ctx = Ctx::for_doc(doc, patterns);
  const RenderScope scope(doc);
  Buffer out = Buffer::transparent(rect);
  composite_stack_at(std::span(&layer, 1), out, ctx, true, false);
  return out;
}

std::optional<Buffer> render_content(const marblewick_doc::Layer& layer,
                                     const marblewick_geom::Rect& rect, const Ctx& ctx) {
  namespace doc = marblewick_doc;
  std::optional<Buffer> content;
  if (const auto* group = std::get_if<doc::Group>(&layer.content)) {
    content = Buffer::transparent(rect);
    composite_stack_at(group->children, *content, ctx, false, true);
  } else if (std::holds_alternative<doc::adjust::Adjustment>(layer.content)) {
    return std::nullopt;
  } else if (const auto* fill = std::get_if<doc::Fill>(&layer.content)) {
    content = fill_content(layer, *fill, rect, ctx);
  } else if (const marblewick_raster::Surface* surface = layer.surface()) {
    content = scratch_buffer(rect);
    surface->read_rgba_into(rect, content->pixels);
  } else {
    content = Buffer::transparent(rect);
  }
  if (const auto m = mask_vals(layer, rect, ctx)) {
    for (std::size_t i = 0; i < content->pixels.size(); ++i) content->pixels[i][3] *= (*m)[i];
  }
  return content;
}

std::vector<const marblewick_doc::adjust::Adjustment*> prepare_tones(
    std::span<const marblewick_doc::Layer> layers, std::size_t depth) {
  std::vector<const marblewick_doc::adjust::Adjustment*> out;
  collect_tones(layers, depth, out);
  return out;
}

}  // namespace marblewick_compose
