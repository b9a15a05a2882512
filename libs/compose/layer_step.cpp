#include "libs/compose/layer_step.hpp"

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "libs/compose/advanced.hpp"
#include "libs/compose/blend_if.hpp"
#include "libs/compose/ctx.hpp"
#include "libs/compose/effect_maps.hpp"
#include "libs/compose/effects/composite.hpp"
#include "libs/compose/fill_content.hpp"
#include "libs/compose/effects/reach.hpp"
#include "libs/compose/layer_bounds.hpp"
#include "libs/compose/pixel_mix.hpp"
#include "libs/compose/psblend.hpp"
#include "libs/compose/single_layer.hpp"
#include "libs/compose/span.hpp"
#include "libs/compose/stack.hpp"
#include "libs/doc/document.hpp"

namespace marblewick_compose {
namespace {

namespace doc = marblewick_doc;
using doc::Layer;
using doc::advanced::Knockout;
using marblewick_color::blend::BlendMode;
using marblewick_geom::Rect;

bool is_adjustment(const Layer& layer) {
  return std::holds_alternative<doc::adjust::Adjustment>(layer.content);
}

bool any_visible(std::span<const Layer> layers) {
  return std::any_of(layers.begin(), layers.end(), [](const Layer& l) { return l.visible; });
}

float strength_of(const Layer& layer) { return layer.opacity * layer.fill_opacity; }

float text_gamma_of(const Layer& layer) {
  return std::holds_alternative<doc::TextLayer>(layer.content)
             ? psblend::TEXT_GAMMA_SETTING.load(std::memory_order_relaxed)
             : 1.0f;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A pass-through group composites its children straight onto the backdrop;
// below full fill, or with visible clipped layers over an adjustment child,
// it is composited as an isolated group instead.
bool is_pass_through(const Layer& layer, std::span<const Layer> clipped) {
  const auto* group = std::get_if<doc::Group>(&layer.content);
  if (group == nullptr || layer.blend != BlendMode::PassThrough || !(layer.fill_opacity >= 1.0f))
    return false;
  if (any_visible(clipped) &&
      std::any_of(group->children.begin(), group->children.end(),
                  [](const Layer& c) { return c.visible && is_adjustment(c); }))
    return false;
  return true;
}

// The deep-knockout backdrop, or transparency in an isolated stack.
Buffer deep_or_transparent(const Buffer& dst, const Ctx& ctx, bool isolated) {
  return isolated ? Buffer::transparent(dst.rect) : deep_knockout_target(ctx, dst.rect);
}

// Each destination row as a span, with its document position.
template <class F>
void for_rows(Buffer& buffer, F&& f) {
  const std::int64_t width = buffer.width();
  for (std::int64_t row = 0; row < buffer.height(); ++row) {
    f(std::span<Pixel>(buffer.pixels.data() + row * width, static_cast<std::size_t>(width)),
      static_cast<std::int32_t>(buffer.rect.y0 + row), row * width);
  }
}

// Blends `src` onto `dst` (same rectangle) row by row with Normal at `strength`.
void blend_normal(Buffer& dst, const Buffer& src, float strength) {
  for_rows(dst, [&](std::span<Pixel> row, std::int32_t y, std::int64_t start) {
    blend_span_g(row, std::span<const Pixel>(src.pixels.data() + start, row.size()), dst.rect.x0,
                 y, strength, 1.0f, BlendMode::Normal);
  });
}

// The adjusted copy mixed back into the destination's colours by k per pixel
// (only where k > 0); alpha never changes.
void mix_adjusted(Buffer& dst, const Buffer& adjusted, BlendMode mode, float strength,
                  const std::optional<std::vector<float>>& mask, bool only_positive) {
  const psblend::Flags flags = psblend::current_flags();
  const std::int64_t width = dst.width();
  for (std::size_t i = 0; i < dst.pixels.size(); ++i) {
    const float k = mask ? strength * (*mask)[i] : strength;
    if (only_positive && !(k > 0.0f)) continue;
    Pixel& d = dst.pixels[i];
    const Pixel& a = adjusted.pixels[i];
    if (mode == BlendMode::Dissolve) {
      const auto x = static_cast<std::int32_t>(dst.rect.x0 + static_cast<std::int64_t>(i) % width);
      const auto y = static_cast<std::int32_t>(dst.rect.y0 + static_cast<std::int64_t>(i) / width);
      if (dissolve_noise(x, y) < k) d = {a[0], a[1], a[2], d[3]};
    } else if (mode == BlendMode::Normal) {
      d = mix_colour(d, {a[0], a[1], a[2]}, k);
    } else {
      const psblend::Rgb bl = psblend::blend_rgb(mode, {d[0], d[1], d[2]}, {a[0], a[1], a[2]}, flags);
      d = mix_colour(d, bl, k);
    }
  }
}

// Channel restriction and blend-if of a layer: the copy of the destination
// taken before the layer is drawn, and the restriction afterwards.
struct Restrictions {
  std::optional<ChannelWeights> weights;
  bool blend_if = false;
  std::optional<Buffer> before;

  Restrictions(const Layer& layer, const Buffer& dst, const Ctx& ctx)
      : weights(channel_weights(layer, ctx.mode)), blend_if(blend_if_active(layer, ctx.mode)) {
    if (weights || blend_if) before = dst;
  }

  void apply(const Layer& layer, Buffer& dst, const Ctx& ctx) const {
    if (weights) restrict_channels(dst.pixels, before->pixels, *weights);
    if (blend_if) apply_blend_if(layer, *before, dst, ctx);
  }
};

// A layer drawn with its live effects, hidden where its effect-hiding masks
// say so.
void draw_with_effects(const Layer& layer, std::span<const Layer> clipped, Buffer& dst,
                       const Ctx& ctx) {
  const advanced::EffectsSource source = advanced::effects_source(layer);
  const Layer& fx = source.layer();
  const std::optional<std::vector<float>> hiding = advanced::hiding_mask(layer, dst.rect, ctx);
  std::optional<Buffer> before;
  if (hiding) before = dst;

  std::optional<SplitParts> parts = split_parts(fx, dst.rect, ctx);
  std::optional<Buffer> content;
  if (parts) {
    content = std::move(parts->fill);
  } else {
    content = render_content(fx, dst.rect, ctx);
  }
  if (content) {
    advanced::composite_clipped(clipped, *content, ctx);
    const auto maps = effect_maps::effect_maps(fx, dst.rect, ctx);
    effects::StrokePart stroke;
    if (parts) stroke = effects::StrokePart{&parts->stroke, parts->mask ? &*parts->mask : nullptr};
    effects::composite_with_effects_prepared(fx, *content, dst, *maps, effects_frame(fx, ctx.canvas),
                                             *ctx.patterns, parts ? &stroke : nullptr);
  }
  if (hiding) {
    for (std::size_t i = 0; i < dst.pixels.size(); ++i) {
      const float h = (*hiding)[i];
      if (h < 1.0f) dst.pixels[i] = premix_clamped(before->pixels[i], dst.pixels[i], std::max(h, 0.0f));
    }
  }
}

void composite_pass_through(const Layer& layer, std::span<const Layer> clipped, Buffer& dst,
                            const Ctx& ctx, bool isolated) {
  const float s = strength_of(layer);
  const bool needs_mix = s < 1.0f || layer.mask.has_value() || layer.vector_mask.has_value();
  const bool clipped_shows = any_visible(clipped);
  std::optional<Buffer> backdrop;
  if (needs_mix || clipped_shows) backdrop = dst;
  composite_stack_at(std::get<doc::Group>(layer.content).children, dst, ctx, false, isolated);
  if (needs_mix) {
    const std::optional<std::vector<float>> m = mask_vals(layer, dst.rect, ctx);
    for (std::size_t i = 0; i < dst.pixels.size(); ++i) {
      const float k = m ? s * (*m)[i] : s;
      Pixel& d = dst.pixels[i];
      const Pixel& b = backdrop->pixels[i];
      const float wa = k * d[3];
      const float wb = (1.0f - k) * b[3];
      const float a = wa + wb;
      if (a <= 0.0f) {
        d = {0.0f, 0.0f, 0.0f, 0.0f};
        continue;
      }
      d = {(d[0] * wa + b[0] * wb) / a, (d[1] * wa + b[1] * wb) / a, (d[2] * wa + b[2] * wb) / a,
           a};
    }
  }
  if (clipped_shows) {
    std::optional<Buffer> own = render_content(layer, dst.rect, ctx);
    if (!own) return;
    Buffer with_clipped = *own;
    advanced::composite_clipped(clipped, with_clipped, ctx);
    Buffer plain = *backdrop;
    blend_normal(plain, *own, s);
    blend_normal(*backdrop, with_clipped, s);
    // The clipped layers add what they change over the group's own pixels.
    for (std::size_t i = 0; i < dst.pixels.size(); ++i) {
      dst.pixels[i] = presum(dst.pixels[i], backdrop->pixels[i], plain.pixels[i], 1.0f);
    }
  }
}

void composite_adjustment(const Layer& layer, std::span<const Layer> clipped, Buffer& dst,
                          const Ctx& ctx) {
  const float s = strength_of(layer);
  const std::optional<std::vector<float>> m = mask_vals(layer, dst.rect, ctx);
  if (m && std::all_of(m->begin(), m->end(), [&](float v) { return !(v * s > 0.0f); })) return;
  Buffer adjusted = scratch_buffer(dst.rect);
  std::copy(dst.pixels.begin(), dst.pixels.end(), adjusted.pixels.begin());
  ctx.apply_adjustment(std::get<doc::adjust::Adjustment>(layer.content), adjusted);
  advanced::composite_clipped(clipped, adjusted, ctx);
  mix_adjusted(dst, adjusted, layer.blend, s, m, true);
  recycle_buffer(std::move(adjusted));
}

void composite_pixels(const Layer& layer, std::span<const Layer> clipped, Buffer& dst,
                      const Ctx& ctx) {
  const float s = strength_of(layer);
  const float gamma = text_gamma_of(layer);
  const bool clipped_shows = any_visible(clipped);
  if (clipped_shows) {
    if (std::optional<SplitParts> parts = split_parts(layer, dst.rect, ctx)) {
      advanced::composite_clipped(clipped, parts->fill, ctx);
      const psblend::Flags flags = psblend::current_flags();
      for (std::size_t i = 0; i < parts->fill.pixels.size(); ++i) {
        Pixel p = psblend::composite(BlendMode::Normal, parts->fill.pixels[i],
                                     parts->stroke.pixels[i], 1.0f, flags);
        if (parts->mask) p[3] *= (*parts->mask)[i];
        parts->fill.pixels[i] = p;
      }
      blend_into_fill(dst, parts->fill.pixels, layer.blend, layer.opacity, layer.fill_opacity, 1.0f);
      return;
    }
  }
  const marblewick_raster::Surface* source = layer.surface();
  if (source != nullptr && layer.blend == BlendMode::Normal && s >= 1.0f && !clipped_shows &&
      !layer.mask && !layer.vector_mask && gamma == 1.0f && !psblend::LAB_MIX().get() &&
      std::all_of(dst.pixels.begin(), dst.pixels.end(), [](const Pixel& p) { return p[3] <= 0.0f; })) {
    // Nothing below and nothing on top: the layer's pixels are the result.
    source->read_rgba_into(dst.rect, dst.pixels);
    for (Pixel& p : dst.pixels) {
      if (p[3] <= 0.0f) p = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return;
  }
  if (!clipped.empty() || source == nullptr) {
    std::optional<Buffer> content = render_content(layer, dst.rect, ctx);
    if (!content) return;
    advanced::composite_clipped(clipped, *content, ctx);
    blend_into_fill(dst, content->pixels, layer.blend, layer.opacity, layer.fill_opacity, gamma);
    recycle_buffer(std::move(*content));
    return;
  }
  // One stored row at a time, blended in place.
  const std::optional<std::vector<float>> m = mask_vals(layer, dst.rect, ctx);
  const std::int64_t width = dst.width();
  if (width <= 0) return;
  std::vector<Pixel> row(static_cast<std::size_t>(width));
  const bool special = layer.fill_opacity < 1.0f && psblend::fill_is_special(layer.blend);
  const psblend::Flags flags = psblend::current_flags();
  for_rows(dst, [&](std::span<Pixel> dst_row, std::int32_t y, std::int64_t start) {
    source->read_rgba_into({dst.rect.x0, y, dst.rect.x1, y + 1}, row);
    if (m) {
      for (std::size_t x = 0; x < row.size(); ++x) row[x][3] *= (*m)[start + x];
    }
    if (special) {
      for (std::size_t x = 0; x < row.size(); ++x) {
        if (row[x][3] > 0.0f)
          dst_row[x] = psblend::composite_fill(layer.blend, dst_row[x], row[x], layer.opacity,
                                               layer.fill_opacity, gamma, flags);
      }
    } else {
      blend_span_g(dst_row, row, dst.rect.x0, y, s, gamma, layer.blend);
    }
  });
}

}  // namespace

void composite_layer(const Layer& layer, std::span<const Layer> clipped, Buffer& dst,
                     const Ctx& ctx, const Buffer* knockout, bool top_level, bool isolated) {
  if (!layer.advanced.blend_clipped && !is_adjustment(layer) && any_visible(clipped)) {
    // Each clipped layer blends with everything below, limited to the base's
    // coverage.
    std::optional<Buffer> shallow_backdrop;
    if (std::any_of(clipped.begin(), clipped.end(), [](const Layer& c) {
          return c.visible && c.advanced.knockout == Knockout::Shallow;
        })) {
      shallow_backdrop = dst;
    }
    composite_layer(layer, {}, dst, ctx, knockout, top_level, isolated);
    const float o = clamp01(layer.opacity);
    std::vector<float> coverage(dst.pixels.size(), 0.0f);
    if (std::optional<Buffer> content = render_content(layer, dst.rect, ctx)) {
      for (std::size_t i = 0; i < coverage.size(); ++i) coverage[i] = content->pixels[i][3] * o;
    }
    for (const Layer& c : clipped) {
      if (!c.visible) continue;
      const Buffer before = dst;
      std::optional<Buffer> target;
      if (c.advanced.knockout == Knockout::Shallow) {
        target = shallow_backdrop;
      } else if (c.advanced.knockout == Knockout::Deep) {
        target = deep_or_transparent(dst, ctx, isolated);
      }
      composite_layer(c, {}, dst, ctx, target ? &*target : nullptr, top_level, isolated);
      for (std::size_t i = 0; i < dst.pixels.size(); ++i) {
        const float x = coverage[i];
        if (x < 1.0f) dst.pixels[i] = premix_clamped(before.pixels[i], dst.pixels[i], std::max(x, 0.0f));
      }
    }
    return;
  }

  const Restrictions restrictions(layer, dst, ctx);
  auto draw = [&] {
    const auto* group = std::get_if<doc::Group>(&layer.content);
    if (group != nullptr && group->artboard) {
      composite_artboard(layer, *group->artboard, clipped, dst, ctx, isolated);
    } else {
      composite_layer_plain(layer, clipped, dst, ctx, isolated);
    }
  };
  if (knockout != nullptr) {
    const std::vector<float> shape = advanced::knockout_shape(layer, dst.rect, ctx);
    if (knockout->rect == dst.rect) {
      advanced::knockout(dst, *knockout, shape, layer.opacity, [&](Buffer&) { draw(); });
    } else {
      draw();
    }
  } else {
    draw();
  }
  restrictions.apply(layer, dst, ctx);
}

void composite_layer_plain(const Layer& layer, std::span<const Layer> clipped, Buffer& dst,
                           const Ctx& ctx, bool isolated) {
  if ((clipped.empty() || !shapeless_stroke_bounds(layer)) && empty_in(layer, dst.rect)) return;
  if (is_pass_through(layer, clipped)) {
    if (effects::has_effects(layer)) {
      draw_with_effects(layer, clipped, dst, ctx);
    } else {
      composite_pass_through(layer, clipped, dst, ctx, isolated);
    }
  } else if (is_adjustment(layer)) {
    composite_adjustment(layer, clipped, dst, ctx);
  } else if (effects::has_effects(layer)) {
    draw_with_effects(layer, clipped, dst, ctx);
  } else {
    composite_pixels(layer, clipped, dst, ctx);
  }
}

void composite_atop(const Layer& layer, Buffer& base, const Ctx& ctx) {
  const Restrictions restrictions(layer, base, ctx);
  const float s = strength_of(layer);
  if (is_adjustment(layer)) {
    Buffer adjusted = base;
    ctx.apply_adjustment(std::get<doc::adjust::Adjustment>(layer.content), adjusted);
    const std::optional<std::vector<float>> m = mask_vals(layer, base.rect, ctx);
    mix_adjusted(base, adjusted, layer.blend, s, m, false);
  } else if (effects::has_effects(layer)) {
    Buffer work = base;
    for (Pixel& p : work.pixels) p[3] = 1.0f;
    draw_with_effects(layer, {}, work, ctx);
    for (std::size_t i = 0; i < base.pixels.size(); ++i) {
      Pixel& b = base.pixels[i];
      if (b[3] > 0.0f) b = {work.pixels[i][0], work.pixels[i][1], work.pixels[i][2], b[3]};
    }
  } else if (std::optional<Buffer> content = render_content(layer, base.rect, ctx)) {
    const float gamma = text_gamma_of(layer);
    const psblend::Flags flags = psblend::current_flags();
    const std::int64_t width = base.width();
    for (std::size_t i = 0; i < base.pixels.size(); ++i) {
      Pixel& b = base.pixels[i];
      if (!(b[3] > 0.0f)) continue;
      const Pixel& c = content->pixels[i];
      if (layer.blend == BlendMode::Dissolve) {
        const auto x = static_cast<std::int32_t>(base.rect.x0 + static_cast<std::int64_t>(i) % width);
        const auto y = static_cast<std::int32_t>(base.rect.y0 + static_cast<std::int64_t>(i) / width);
        if (dissolve_noise(x, y) < c[3] * s) b = {c[0], c[1], c[2], b[3]};
      } else {
        const Pixel r = psblend::composite_gamma(layer.blend, {b[0], b[1], b[2], 1.0f}, c, s, gamma,
                                                 flags);
        b = {r[0], r[1], r[2], b[3]};
      }
    }
  }
  restrictions.apply(layer, base, ctx);
}

}  // namespace marblewick_compose
