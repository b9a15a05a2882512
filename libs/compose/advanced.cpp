#include "libs/compose/advanced.hpp"

#include <algorithm>
#include <variant>

#include "libs/compose/pixel_mix.hpp"
#include "libs/doc/document.hpp"
#include "libs/raster/surface.hpp"

namespace marblewick_compose::advanced {

namespace {

using marblewick_doc::Layer;
using marblewick_doc::advanced::AdvancedBlending;
using marblewick_doc::advanced::Knockout;

bool hides_pixel_mask(const Layer& layer) {
  return layer.advanced.layer_mask_hides_effects && layer.mask.has_value() &&
         layer.mask->enabled;
}

bool hides_vector_mask(const Layer& layer) {
  return layer.advanced.vector_mask_hides_effects && layer.vector_mask.has_value() &&
         layer.vector_mask->enabled;
}

// An enabled effect exists and a mask set to hide effects is in force.
bool masks_hide_effects(const Layer& layer) {
  return layer.effects.draws() && (hides_pixel_mask(layer) || hides_vector_mask(layer));
}

bool is_adjustment(const Layer& layer) {
  return std::holds_alternative<marblewick_doc::adjust::Adjustment>(layer.content);
}

}  // namespace

bool advanced_active(const Layer& layer, std::span<const Layer> clipped) {
  const AdvancedBlending& a = layer.advanced;
  if (a == AdvancedBlending{}) return false;
  if (a.knockout != Knockout::None) return true;
  if (!a.blend_clipped && !is_adjustment(layer) &&
      std::ranges::any_of(clipped, [](const Layer& l) { return l.visible; })) {
    return true;
  }
  if (!layer.effects.draws()) return false;
  return a.blend_interior || !a.transparency_shapes || hides_pixel_mask(layer) ||
         hides_vector_mask(layer);
}

EffectsSource::EffectsSource(const Layer& layer) : original_(&layer) {
  if (!masks_hide_effects(layer)) return;
  copy_.emplace(layer);
  if (layer.advanced.layer_mask_hides_effects) copy_->mask.reset();
  if (layer.advanced.vector_mask_hides_effects) copy_->vector_mask.reset();
}

std::optional<std::vector<float>> hiding_mask(const Layer& layer,
                                              const marblewick_geom::Rect& rect,
                                              MaskValues mask_vals) {
  if (!masks_hide_effects(layer)) return std::nullopt;
  // A stand-in carrying the hiding masks alone; its id keys the mask caches
  // as the layer's own.
  Layer carrier(layer.id, layer.name,
                marblewick_doc::Raster{marblewick_raster::Surface::new_(
                    {marblewick_color::ColorMode::Rgb, marblewick_color::SampleType::U8, true})});
  if (layer.advanced.layer_mask_hides_effects) carrier.mask = layer.mask;
  if (layer.advanced.vector_mask_hides_effects) carrier.vector_mask = layer.vector_mask;
  return mask_vals(carrier, rect);
}

std::vector<float> knockout_shape(const Layer& layer, const marblewick_geom::Rect& rect,
                                  ContentRenderer render_content, MaskValues mask_vals) {
  if (layer.advanced.transparency_shapes) {
    if (std::optional<Buffer> content = render_content(layer, rect)) {
      std::vector<float> alpha(content->pixels.size());
      for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = content->pixels[i][3];
      recycle_buffer(std::move(*content));
      return alpha;
    }
  }
  if (std::optional<std::vector<float>> mask = mask_vals(layer, rect)) return std::move(*mask);
  return std::vector<float>(rect.area(), 1.0f);
}

Buffer deep_target(const marblewick_doc::Document* doc, const marblewick_geom::Rect& rect,
                   InkImage inks, LayerStep composite_layer) {
  if (doc == nullptr) return Buffer::transparent(rect);
  Buffer target = doc->mode == marblewick_color::ColorMode::Multichannel
                      ? inks(*doc, rect)
                      : Buffer::transparent(rect);
  if (doc->layers.empty()) return target;
  const Layer& bottom = doc->layers.front();
  const bool background = bottom.visible && bottom.locks.transparency && bottom.locks.position &&
                          !bottom.clipped &&
                          std::holds_alternative<marblewick_doc::Raster>(bottom.content);
  if (background) composite_layer(bottom, target);
  return target;
}

void knockout(Buffer& buffer, const Buffer& target, std::span<const float> shape, float opacity,
              marblewick_base::FunctionRef<void(Buffer&)> blend, bool within_clip) {
  const std::size_t n = buffer.pixels.size();
  if (shape.size() != n || target.pixels.size() < n) {
    blend(buffer);
    return;
  }
  const bool partial = opacity < 1.0f;
  std::vector<Pixel> before;  // S: what the knockout is given back toward
  if (partial) before = buffer.pixels;
  for (std::size_t i = 0; i < n; ++i) {
    const float s = shape[i];
    if (!(s > 0.0f)) continue;
    const float t = buffer.pixels[i][3];
    Pixel out = premix_clamped(buffer.pixels[i], target.pixels[i], std::min(s, 1.0f));
    if (within_clip) out[3] = std::min(out[3], t);  // a knockout never grows the group
    buffer.pixels[i] = out;
  }
  if (!partial) {
    blend(buffer);
    return;
  }
  const std::vector<Pixel> knocked = buffer.pixels;
  blend(buffer);
  // Give the knockout back in proportion to the transparency of the layer.
  const float k = 1.0f - std::clamp(opacity, 0.0f, 1.0f);
  for (std::size_t i = 0; i < n; ++i) {
    if (!(shape[i] > 0.0f)) continue;
    buffer.pixels[i] = presum(buffer.pixels[i], before[i], knocked[i], k);
  }
}

void composite_clipped(std::span<const Layer> clipped, Buffer& buffer, LayerStep composite_atop,
                       ContentRenderer render_content, MaskValues mask_vals) {
  const bool knocks_out = std::ranges::any_of(clipped, [](const Layer& l) {
    return l.visible && l.advanced.knockout != Knockout::None;
  });
  if (!knocks_out) {
    for (const Layer& layer : clipped) {
      if (layer.visible) composite_atop(layer, buffer);
    }
    return;
  }
  const Buffer base = buffer;  // the clipping base alone: every knockout's target
  for (const Layer& layer : clipped) {
    if (!layer.visible) continue;
    if (layer.advanced.knockout == Knockout::None) {
      composite_atop(layer, buffer);
      continue;
    }
    const std::vector<float> shape = knockout_shape(layer, buffer.rect, render_content, mask_vals);
    knockout(buffer, base, shape, layer.opacity,
             [&](Buffer& b) { composite_atop(layer, b); }, true);
  }
}

}  // namespace marblewick_compose::advanced
